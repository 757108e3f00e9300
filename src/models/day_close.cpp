#include "models/day_close.h"

#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QCollator>
#include <QDateTime>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

double DayCloseFigures::totalSales() const
{
    return fromPaise(toPaise(cashSales) + toPaise(upiSales) + toPaise(cardSales) + toPaise(creditSales));
}

double DayCloseFigures::totalReceived() const
{
    return fromPaise(toPaise(cashReceived) + toPaise(upiReceived) + toPaise(cardReceived));
}

double DayCloseFigures::expectedCash() const
{
    return expectedCashWith(openingFloat);
}

double DayCloseFigures::expectedCashWith(double openingFloatGiven) const
{
    return fromPaise(toPaise(openingFloatGiven) + toPaise(cashSales) + toPaise(cashReceived) - cashRefundsPaise
                     - cashOutPaise + cashInPaise);
}

QString DayCloseFigures::refundsText() const
{
    QStringList parts;
    const std::pair<QString, qint64> modes[] = {{u"cash"_s, cashRefundsPaise},
                                                {u"UPI"_s, upiRefundsPaise},
                                                {u"card"_s, cardRefundsPaise},
                                                {u"credit"_s, creditRefundsPaise}};
    for (const auto &[mode, paise] : modes)
        if (paise != 0)
            parts << mode + u' ' + formatCurrency(fromPaise(paise));
    return parts.isEmpty() ? QString() : u"Refunds: "_s + parts.join(u", "_s);
}

QString DayClose::number() const
{
    return closeNumber(serial ? serial : id);
}

QString DayClose::reopenedText() const
{
    if (!reopening)
        return {};
    return u"Reopened by %1 at %2"_s.arg(reopening->reopenedByName.isEmpty() ? u"—"_s : reopening->reopenedByName,
                                         formatDateTime(reopening->reopenedAt));
}

double DayClose::difference() const
{
    return fromPaise(toPaise(countedCash) - toPaise(expectedCash));
}

DayClose DayClose::of(const DayCloseFigures &f)
{
    DayClose c;
    c.closeDate = f.date;
    c.counter = f.counter;
    c.openingFloat = f.openingFloat;
    c.cashSales = f.cashSales;
    c.upiSales = f.upiSales;
    c.cardSales = f.cardSales;
    c.creditSales = f.creditSales;
    c.cashReceived = f.cashReceived;
    c.upiReceived = f.upiReceived;
    c.cardReceived = f.cardReceived;
    c.expectedCash = f.expectedCash();
    c.cashRefundsPaise = f.cashRefundsPaise;
    c.upiRefundsPaise = f.upiRefundsPaise;
    c.cardRefundsPaise = f.cardRefundsPaise;
    c.creditRefundsPaise = f.creditRefundsPaise;
    c.cashInPaise = f.cashInPaise;
    c.cashOutPaise = f.cashOutPaise;
    return c;
}

DayClose DayClose::fromMap(const Row &r)
{
    DayClose c;
    c.id = r.toInt(u"id"_s);
    c.serial = r.isNull(u"close_number"_s) ? c.id : r.toInt(u"close_number"_s);
    c.closeDate = r.toText(u"close_date"_s);
    c.counter = r.toText(u"counter"_s);
    c.openingFloat = r.toReal(u"opening_float"_s);
    c.cashSales = r.toReal(u"cash_sales"_s);
    c.upiSales = r.toReal(u"upi_sales"_s);
    c.cardSales = r.toReal(u"card_sales"_s);
    c.creditSales = r.toReal(u"credit_sales"_s);
    c.cashReceived = r.toReal(u"cash_received"_s);
    c.upiReceived = r.toReal(u"upi_received"_s);
    c.cardReceived = r.toReal(u"card_received"_s);
    c.expectedCash = r.toReal(u"expected_cash"_s);
    c.countedCash = r.toReal(u"counted_cash"_s);
    c.cashRefundsPaise = r.toInt(u"cash_refunds_paise"_s);
    c.upiRefundsPaise = r.toInt(u"upi_refunds_paise"_s);
    c.cardRefundsPaise = r.toInt(u"card_refunds_paise"_s);
    c.creditRefundsPaise = r.toInt(u"credit_refunds_paise"_s);
    c.cashInPaise = r.toInt(u"cash_in_paise"_s);
    c.cashOutPaise = r.toInt(u"cash_out_paise"_s);
    c.closedBy = r.toInt(u"closed_by"_s);
    c.closedByName = r.toText(u"closed_by_name"_s);
    c.closedAt = r.toText(u"closed_at"_s);
    if (!r.isNull(u"reopened_at"_s))
        c.reopening = DayCloseReopening{r.toInt(u"reopened_by"_s), r.toText(u"reopened_by_name"_s),
                                        r.toText(u"reopened_at"_s), r.toText(u"reopen_reason"_s)};
    return c;
}

QString closeNumber(qint64 id)
{
    return u"Z-"_s + QString::number(id);
}

QString counterNameError(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return u"Enter the counter's name"_s;
    if (trimmed.size() > 30)
        return u"A counter's name is at most 30 characters"_s;
    return {};
}

DayClose ShopClose::total() const
{
    DayClose sum;
    sum.closeDate = date;
    qint64 money[10]{};
    for (const DayClose &c : closes) {
        const double figures[10] = {c.openingFloat, c.cashSales,   c.upiSales,     c.cardSales,    c.creditSales,
                                    c.cashReceived, c.upiReceived, c.cardReceived, c.expectedCash, c.countedCash};
        for (int i = 0; i < 10; ++i)
            money[i] += toPaise(figures[i]);
        sum.cashRefundsPaise += c.cashRefundsPaise;
        sum.upiRefundsPaise += c.upiRefundsPaise;
        sum.cardRefundsPaise += c.cardRefundsPaise;
        sum.creditRefundsPaise += c.creditRefundsPaise;
        sum.cashInPaise += c.cashInPaise;
        sum.cashOutPaise += c.cashOutPaise;
    }
    double *const into[10] = {&sum.openingFloat, &sum.cashSales,    &sum.upiSales,    &sum.cardSales,
                              &sum.creditSales,  &sum.cashReceived, &sum.upiReceived, &sum.cardReceived,
                              &sum.expectedCash, &sum.countedCash};
    for (int i = 0; i < 10; ++i)
        *into[i] = fromPaise(money[i]);
    return sum;
}

ShopClose ShopClose::of(const QString &date, const QList<DayClose> &closesOfDay)
{
    ShopClose shop;
    shop.date = date;
    for (const DayClose &c : closesOfDay)
        if (c.closeDate == date && !c.reopening)
            shop.closes.append(c);
    // "Counter 2" before "Counter 10".
    QCollator byName;
    byName.setNumericMode(true);
    byName.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(shop.closes.begin(), shop.closes.end(), [&](const DayClose &a, const DayClose &b) {
        const int order = byName.compare(a.counter, b.counter);
        return order != 0 ? order < 0 : a.id < b.id;
    });
    return shop;
}

QString cashDifferenceText(double expected, double counted, MoneyText form)
{
    const qint64 paise = toPaise(counted) - toPaise(expected);
    if (paise == 0)
        return u"Balanced"_s;
    const double amount = fromPaise(paise < 0 ? -paise : paise);
    return (paise < 0 ? u"Short "_s : u"Over "_s) +
           (form == MoneyText::Screen ? formatCurrency(amount) : formatCurrencyPdf(amount));
}

QString dayClosedMessage(const QString &date)
{
    return u"%1 is closed"_s.arg(formatDate(date));
}

QString closedDayReason(const QString &date, const QString &lastCloseDate, bool lastReopened)
{
    if (lastCloseDate.isEmpty() || date > lastCloseDate)
        return {};
    if (date < lastCloseDate)
        return beforeLastCloseMessage(date, lastCloseDate);
    return lastReopened ? QString() : dayClosedMessage(date);
}

QString beforeLastCloseMessage(const QString &date, const QString &lastCloseDate)
{
    return u"%1 is before the last close, %2"_s.arg(formatDate(date), formatDate(lastCloseDate));
}

QString formatDateTime(const QString &timestamp)
{
    const QDateTime at = QDateTime::fromString(timestamp, Qt::ISODateWithMs);
    return at.isValid() ? formatDate(timestamp) + u", "_s + at.toString(u"HH:mm"_s) : formatDate(timestamp);
}
