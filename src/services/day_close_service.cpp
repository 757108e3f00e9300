#include "services/day_close_service.h"

#include "models/sale_payment.h"
#include "models/store_error.h"
#include "services/database_service.h"
#include "services/number_series.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
const QString CloseColumns = u"SELECT c.*, u.display_name AS closed_by_name, r.reopened_by, r.reopened_at, "
                             "r.reason AS reopen_reason, ru.display_name AS reopened_by_name FROM day_closes c "
                             "LEFT JOIN users u ON u.id = c.closed_by "
                             "LEFT JOIN day_close_reopenings r ON r.close_id = c.id "
                             "LEFT JOIN users ru ON ru.id = r.reopened_by"_s;
// The last close is the one of the latest day; a day closed again after a reopening has the
// higher id.
const QString LastFirst = u" ORDER BY c.close_date DESC, c.id DESC"_s;

struct LastClose
{
    qint64 id = 0;
    qint64 number = 0;
    QString date;
    bool reopened = false;
};

// The last close of one counter: each counter closes its own drawer, day by day.
std::optional<LastClose> lastCloseOf(StoreConnection &db, const QString &counter)
{
    const Rows rows = db.rawQuery(u"SELECT c.id, COALESCE(c.close_number, c.id) AS number, c.close_date, "
                                  "EXISTS (SELECT 1 FROM day_close_reopenings r "
                                  "WHERE r.close_id = c.id) AS reopened FROM day_closes c WHERE c.counter = ?"_s +
                                      LastFirst + u" LIMIT 1"_s,
                                  {counter});
    if (rows.isEmpty())
        return std::nullopt;
    const Row &row = rows.first();
    return LastClose{row.toInt(u"id"_s), row.toInt(u"number"_s), row.toText(u"close_date"_s),
                     row.toInt(u"reopened"_s) != 0};
}

// A usable amount of money entered at the close: a number, not below zero.
void requireAmount(double amount, const QString &what)
{
    if (const QString error = moneyFigureError(amount, u"The "_s + what, MoneyFigure::ZeroOrMore); !error.isEmpty())
        throw StoreError::ruleBroken(error);
}
} // namespace

DayCloseService &DayCloseService::instance()
{
    static DayCloseService service;
    return service;
}

QString DayCloseService::closedReason(StoreConnection &db, const QString &date)
{
    return closedReason(db, date, DatabaseService::instance().counter());
}

QString DayCloseService::closedReason(StoreConnection &db, const QString &date, const QString &counter)
{
    if (QString refusal = businessDateRefusal(date); !refusal.isEmpty())
        return refusal;
    const std::optional<LastClose> last = lastCloseOf(db, counter);
    return last ? closedDayReason(date, last->date, last->reopened) : QString();
}

void DayCloseService::ensureOpen(StoreConnection &db, const QString &date)
{
    if (const QString refusal = closedReason(db, date); !refusal.isEmpty())
        throw StoreError::ruleBroken(refusal);
}

bool DayCloseService::isClosed(const QString &date)
{
    return !closedReason(DatabaseService::instance().db(), date).isEmpty();
}

DayCloseFigures DayCloseService::figures(const QString &date)
{
    return figures(DatabaseService::instance().db(), date, DatabaseService::instance().counter());
}

DayCloseFigures DayCloseService::figures(StoreConnection &db, const QString &date, const QString &counter,
                                         std::optional<qint64> closeId)
{
    DayCloseFigures f;
    f.date = date;
    f.counter = counter;
    // The counter's close before, or the day's own close when it was reopened and is closed again.
    const Rows before =
        closeId ? db.rawQuery(u"SELECT id, COALESCE(close_number, id) AS number, opening_float FROM day_closes "
                              "WHERE counter = ? AND (close_date < ? OR "
                              "(close_date = ? AND id < ?)) ORDER BY close_date DESC, id DESC LIMIT 1"_s,
                              {counter, date, date, *closeId})
                : db.rawQuery(u"SELECT id, COALESCE(close_number, id) AS number, opening_float FROM day_closes "
                              "WHERE counter = ? AND close_date <= ? "
                              "ORDER BY close_date DESC, id DESC LIMIT 1"_s,
                              {counter, date});
    if (!before.isEmpty()) {
        f.floatFromClose = before.first().toInt(u"id"_s);
        f.floatFromNumber = before.first().toInt(u"number"_s);
        f.openingFloat = before.first().toReal(u"opening_float"_s);
    }

    std::array<qint64, PaymentModeCount> sold{};
    const auto at = [](const Row &row) {
        return static_cast<std::size_t>(paymentModeFromKey(row.toText(u"mode"_s)).value_or(PaymentMode::Cash));
    };
    QSet<QString> paidTransactions;
    // A sale's payments are its counter's: the counter is kept on its lines.
    db.forEachRow(u"SELECT p.transaction_id, p.mode, p.amount FROM sale_payments p WHERE p.payment_date = ? AND "
                  "EXISTS (SELECT 1 FROM sales s WHERE s.transaction_id = p.transaction_id AND s.counter = ?)"_s,
                  {date, counter}, [&](const Row &row) {
                      sold[at(row)] += toPaise(row.toReal(u"amount"_s));
                      paidTransactions.insert(row.toText(u"transaction_id"_s));
                  });
    // A sale recorded before payments were kept was paid in cash: its total, made as the sale
    // service makes it (the sum of its lines, each rounded to paise), counts as cash.
    QHash<QString, qint64> unpaid;
    db.forEachRow(u"SELECT COALESCE(transaction_id, receipt_number) AS transaction_id, quantity, sale_price_per_unit, "
                  "amount_paise, round_off_paise FROM sales WHERE sale_date = ? AND counter = ?"_s,
                  {date, counter}, [&](const Row &row) {
                      const QString txn = row.toText(u"transaction_id"_s);
                      if (!paidTransactions.contains(txn))
                          unpaid[txn] +=
                              row.isNull(u"amount_paise"_s)
                                  ? lineAmountPaise(row.toReal(u"quantity"_s), row.toReal(u"sale_price_per_unit"_s))
                                  : row.toInt(u"amount_paise"_s) + row.toInt(u"round_off_paise"_s);
                  });
    for (const qint64 total : std::as_const(unpaid))
        sold[std::size_t(PaymentMode::Cash)] += total;
    f.transactions = paidTransactions.size() + unpaid.size();
    f.cashSales = fromPaise(sold[std::size_t(PaymentMode::Cash)]);
    f.upiSales = fromPaise(sold[std::size_t(PaymentMode::Upi)]);
    f.cardSales = fromPaise(sold[std::size_t(PaymentMode::Card)]);
    f.creditSales = fromPaise(sold[std::size_t(PaymentMode::Credit)]);

    std::array<qint64, PaymentModeCount> received{};
    db.forEachRow(u"SELECT mode, amount FROM buyer_payments WHERE payment_date = ? AND counter = ?"_s, {date, counter},
                  [&](const Row &row) {
                      received[at(row)] += toPaise(row.toReal(u"amount"_s));
                      ++f.payments;
                  });
    f.cashReceived = fromPaise(received[std::size_t(PaymentMode::Cash)]);
    f.upiReceived = fromPaise(received[std::size_t(PaymentMode::Upi)]);
    f.cardReceived = fromPaise(received[std::size_t(PaymentMode::Card)]);

    // Refunds count on the day they are paid out, whatever the day of the sale they return.
    std::array<qint64, PaymentModeCount> refunded{};
    db.forEachRow(u"SELECT f.mode, f.amount_paise FROM sale_return_refunds f JOIN sale_returns r ON r.id = f.return_id "
                  "WHERE f.refund_date = ? AND r.counter = ?"_s,
                  {date, counter}, [&](const Row &row) { refunded[at(row)] += row.toInt(u"amount_paise"_s); });
    f.cashRefundsPaise = refunded[std::size_t(PaymentMode::Cash)];
    f.upiRefundsPaise = refunded[std::size_t(PaymentMode::Upi)];
    f.cardRefundsPaise = refunded[std::size_t(PaymentMode::Card)];
    f.creditRefundsPaise = refunded[std::size_t(PaymentMode::Credit)];
    f.returns = db.scalar(u"SELECT COUNT(*) FROM sale_returns WHERE return_date = ? AND counter = ?"_s, {date, counter})
                    .toLongLong();
    db.forEachRow(u"SELECT direction, amount_paise FROM cash_movements WHERE movement_date = ? AND counter = ?"_s,
                  {date, counter}, [&](const Row &row) {
                      (row.toText(u"direction"_s) == u"in" ? f.cashInPaise : f.cashOutPaise) +=
                          row.toInt(u"amount_paise"_s);
                      ++f.cashMovements;
                  });
    return f;
}

QString DayCloseService::dayToClose(const QString &today)
{
    auto &db = DatabaseService::instance().db();
    const QString counter = DatabaseService::instance().counter();
    const std::optional<LastClose> lastClose = lastCloseOf(db, counter);
    if (!lastClose)
        return today;
    // A reopened day is closed again before any later one.
    if (lastClose->reopened)
        return lastClose->date;
    const QString &last = lastClose->date;
    // The first day after the counter's last close with a sale or a payment received there; the
    // date indexes give the days after the close at once.
    QString first;
    for (const QString &sql :
         {u"SELECT MIN(sale_date) FROM sales WHERE sale_date > ? AND sale_date <= ? AND counter = ?"_s,
          u"SELECT MIN(payment_date) FROM buyer_payments WHERE payment_date > ? AND payment_date <= ? "
          "AND counter = ?"_s,
          u"SELECT MIN(return_date) FROM sale_returns WHERE return_date > ? AND return_date <= ? AND counter = ?"_s,
          u"SELECT MIN(movement_date) FROM cash_movements WHERE movement_date > ? AND movement_date <= ? "
          "AND counter = ?"_s}) {
        const QString day = db.scalar(sql, {last, today, counter}).toString();
        if (!day.isEmpty() && (first.isEmpty() || day < first))
            first = day;
    }
    return first.isEmpty() ? today : first;
}

std::optional<DayClose> DayCloseService::lastClose()
{
    const Rows rows = DatabaseService::instance().db().rawQuery(
        CloseColumns + u" WHERE c.counter = ?"_s + LastFirst + u" LIMIT 1"_s, {DatabaseService::instance().counter()});
    if (rows.isEmpty())
        return std::nullopt;
    return DayClose::fromMap(rows.first());
}

DayClose DayCloseService::closeDay(const QString &date, std::optional<double> openingFloat, double countedCash,
                                   qint64 closedBy, const QString &today)
{
    auto &db = DatabaseService::instance().db();
    const QString counter = DatabaseService::instance().counter();
    return db.transaction([&](StoreConnection &t) {
        const QDate day = QDate::fromString(date, Qt::ISODate);
        if (!day.isValid() || day.toString(Qt::ISODate) != date)
            throw StoreError::ruleBroken(u"Choose the day to close"_s);
        requireBusinessDate(date);
        if (date > today)
            throw StoreError::ruleBroken(u"%1 has not ended yet"_s.arg(formatDate(date)));
        if (const std::optional<LastClose> last = lastCloseOf(t, counter)) {
            if (last->date > date)
                throw StoreError::ruleBroken(u"Days are closed in order: %1 was closed as %2"_s.arg(
                    formatDate(last->date), closeNumber(last->number)));
            if (last->reopened && last->date < date)
                throw StoreError::ruleBroken(
                    u"%1 was reopened: close it again before %2"_s.arg(formatDate(last->date), formatDate(date)));
        }
        if (const QString refusal = closedReason(t, date, counter); !refusal.isEmpty())
            throw StoreError::ruleBroken(refusal);
        DayCloseFigures f = figures(t, date, counter);
        if (f.floatFromClose) {
            // Carried over: whatever was given is not taken.
        } else if (!openingFloat) {
            throw StoreError::ruleBroken(u"Enter the opening float"_s);
        } else {
            requireAmount(*openingFloat, u"opening float"_s);
            f.openingFloat = fromPaise(toPaise(*openingFloat));
        }
        requireAmount(countedCash, u"cash counted"_s);
        DayClose c = DayClose::of(f);
        c.countedCash = fromPaise(toPaise(countedCash));
        c.closedBy = closedBy;
        c.closedAt = nowTimestamp();
        c.closedByName = t.scalar(u"SELECT display_name FROM users WHERE id = ?"_s, {closedBy}).toString();
        // The next of the shop's closes, whichever counter: given back should the close fail.
        const QString series = QString::fromUtf16(NumberSeries::DayClose);
        c.serial = NumberSeries::next(t, series, QString());
        // Never two closes under one number: a series behind the closes (written around it, or
        // never kept) takes up after the highest of them.
        if (t.scalar(u"SELECT 1 FROM day_closes WHERE COALESCE(close_number, id) = ? LIMIT 1"_s, {c.serial}).isValid())
            c.serial = NumberSeries::resume(
                t, series, QString(),
                t.scalar(u"SELECT MAX(COALESCE(close_number, id)) FROM day_closes"_s).toLongLong());
        c.id = t.insert(u"day_closes"_s, {
                                             {u"close_date"_s, c.closeDate},
                                             {u"counter"_s, c.counter},
                                             {u"close_number"_s, c.serial},
                                             {u"opening_float"_s, c.openingFloat},
                                             {u"cash_sales"_s, c.cashSales},
                                             {u"upi_sales"_s, c.upiSales},
                                             {u"card_sales"_s, c.cardSales},
                                             {u"credit_sales"_s, c.creditSales},
                                             {u"cash_received"_s, c.cashReceived},
                                             {u"upi_received"_s, c.upiReceived},
                                             {u"card_received"_s, c.cardReceived},
                                             {u"expected_cash"_s, c.expectedCash},
                                             {u"counted_cash"_s, c.countedCash},
                                             {u"cash_refunds_paise"_s, c.cashRefundsPaise},
                                             {u"upi_refunds_paise"_s, c.upiRefundsPaise},
                                             {u"card_refunds_paise"_s, c.cardRefundsPaise},
                                             {u"credit_refunds_paise"_s, c.creditRefundsPaise},
                                             {u"cash_in_paise"_s, c.cashInPaise},
                                             {u"cash_out_paise"_s, c.cashOutPaise},
                                             {u"closed_by"_s, c.closedBy},
                                             {u"closed_at"_s, c.closedAt},
                                         });
        return c;
    });
}

DayClose DayCloseService::reopenClose(qint64 closeId, const QString &reason, qint64 reopenedBy)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &t) {
        const QString why = reason.trimmed();
        if (why.isEmpty())
            throw StoreError::ruleBroken(u"Give the reason for reopening the day"_s);
        const Rows rows = t.rawQuery(CloseColumns + u" WHERE c.id = ?"_s, {closeId});
        if (rows.isEmpty())
            throw StoreError::ruleBroken(u"This close no longer exists"_s);
        DayClose close = DayClose::fromMap(rows.first());
        if (close.reopening)
            throw StoreError::ruleBroken(u"%1 is already reopened"_s.arg(close.number()));
        // Only while the counter has closed no later day: a later close counted a drawer that
        // followed it.
        if (const std::optional<LastClose> last = lastCloseOf(t, close.counter); last && last->id != close.id)
            throw StoreError::ruleBroken(u"Only the last close can be reopened: %1 was closed later as %2"_s.arg(
                formatDate(last->date), closeNumber(last->number)));
        DayCloseReopening reopening{reopenedBy, {}, nowTimestamp(), why};
        reopening.reopenedByName = t.scalar(u"SELECT display_name FROM users WHERE id = ?"_s, {reopenedBy}).toString();
        t.insert(u"day_close_reopenings"_s, {
                                                {u"close_id"_s, close.id},
                                                {u"reopened_by"_s, reopenedBy},
                                                {u"reopened_at"_s, reopening.reopenedAt},
                                                {u"reason"_s, why},
                                            });
        close.reopening = reopening;
        return close;
    });
}

ShopClose DayCloseService::shopClose(const QString &date)
{
    QList<DayClose> closes;
    DatabaseService::instance().db().forEachRow(CloseColumns + u" WHERE c.close_date = ? ORDER BY c.id"_s, {date},
                                                [&](const Row &row) { closes.append(DayClose::fromMap(row)); });
    return ShopClose::of(date, closes);
}

QList<DayClose> DayCloseService::getCloses(int limit, const std::optional<ListCursor> &after)
{
    QList<DayClose> closes;
    QVariantList args;
    const QString sql = CloseColumns + u" WHERE "_s + pageAfter(after, u"c.close_date, c.id"_s, args) +
                        u" ORDER BY c.close_date DESC, c.id DESC LIMIT ?"_s;
    args << limit;
    DatabaseService::instance().db().forEachRow(sql, args,
                                                [&](const Row &row) { closes.append(DayClose::fromMap(row)); });
    return closes;
}
