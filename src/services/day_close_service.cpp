#include "services/day_close_service.h"

#include "models/sale_payment.h"
#include "models/store_error.h"
#include "services/database_service.h"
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
    QString date;
    bool reopened = false;
};

std::optional<LastClose> lastCloseOf(StoreConnection &db)
{
    const Rows rows = db.rawQuery(u"SELECT c.id, c.close_date, EXISTS (SELECT 1 FROM day_close_reopenings r "
                                  "WHERE r.close_id = c.id) AS reopened FROM day_closes c"_s +
                                  LastFirst + u" LIMIT 1"_s);
    if (rows.isEmpty())
        return std::nullopt;
    const Row &row = rows.first();
    return LastClose{row.toInt(u"id"_s), row.toText(u"close_date"_s), row.toInt(u"reopened"_s) != 0};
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
    if (QString refusal = businessDateRefusal(date); !refusal.isEmpty())
        return refusal;
    const std::optional<LastClose> last = lastCloseOf(db);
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
    return figures(DatabaseService::instance().db(), date);
}

DayCloseFigures DayCloseService::figures(StoreConnection &db, const QString &date, std::optional<qint64> closeId)
{
    DayCloseFigures f;
    f.date = date;
    // The close before, or the day's own close when it was reopened and is closed again.
    const Rows before =
        closeId ? db.rawQuery(
                      u"SELECT id, opening_float FROM day_closes WHERE close_date < ? OR (close_date = ? AND id < ?) "
                      "ORDER BY close_date DESC, id DESC LIMIT 1"_s,
                      {date, date, *closeId})
                : db.rawQuery(u"SELECT id, opening_float FROM day_closes WHERE close_date <= ? "
                              "ORDER BY close_date DESC, id DESC LIMIT 1"_s,
                              {date});
    if (!before.isEmpty()) {
        f.floatFromClose = before.first().toInt(u"id"_s);
        f.openingFloat = before.first().toReal(u"opening_float"_s);
    }

    std::array<qint64, PaymentModeCount> sold{};
    const auto at = [](const Row &row) {
        return static_cast<std::size_t>(paymentModeFromKey(row.toText(u"mode"_s)).value_or(PaymentMode::Cash));
    };
    QSet<QString> paidTransactions;
    db.forEachRow(u"SELECT transaction_id, mode, amount FROM sale_payments WHERE payment_date = ?"_s, {date},
                  [&](const Row &row) {
                      sold[at(row)] += toPaise(row.toReal(u"amount"_s));
                      paidTransactions.insert(row.toText(u"transaction_id"_s));
                  });
    // A sale recorded before payments were kept was paid in cash: its total, made as the sale
    // service makes it (the sum of its lines, each rounded to paise), counts as cash.
    QHash<QString, qint64> unpaid;
    db.forEachRow(u"SELECT COALESCE(transaction_id, receipt_number) AS transaction_id, quantity, sale_price_per_unit, "
                  "amount_paise, round_off_paise FROM sales WHERE sale_date = ?"_s,
                  {date}, [&](const Row &row) {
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
    db.forEachRow(u"SELECT mode, amount FROM buyer_payments WHERE payment_date = ?"_s, {date}, [&](const Row &row) {
        received[at(row)] += toPaise(row.toReal(u"amount"_s));
        ++f.payments;
    });
    f.cashReceived = fromPaise(received[std::size_t(PaymentMode::Cash)]);
    f.upiReceived = fromPaise(received[std::size_t(PaymentMode::Upi)]);
    f.cardReceived = fromPaise(received[std::size_t(PaymentMode::Card)]);

    // Refunds count on the day they are paid out, whatever the day of the sale they return.
    std::array<qint64, PaymentModeCount> refunded{};
    db.forEachRow(u"SELECT mode, amount_paise FROM sale_return_refunds WHERE refund_date = ?"_s, {date},
                  [&](const Row &row) { refunded[at(row)] += row.toInt(u"amount_paise"_s); });
    f.cashRefundsPaise = refunded[std::size_t(PaymentMode::Cash)];
    f.upiRefundsPaise = refunded[std::size_t(PaymentMode::Upi)];
    f.cardRefundsPaise = refunded[std::size_t(PaymentMode::Card)];
    f.creditRefundsPaise = refunded[std::size_t(PaymentMode::Credit)];
    f.returns = db.scalar(u"SELECT COUNT(*) FROM sale_returns WHERE return_date = ?"_s, {date}).toLongLong();
    db.forEachRow(u"SELECT direction, amount_paise FROM cash_movements WHERE movement_date = ?"_s, {date},
                  [&](const Row &row) {
                      (row.toText(u"direction"_s) == u"in" ? f.cashInPaise : f.cashOutPaise) +=
                          row.toInt(u"amount_paise"_s);
                      ++f.cashMovements;
                  });
    return f;
}

QString DayCloseService::dayToClose(const QString &today)
{
    auto &db = DatabaseService::instance().db();
    const std::optional<LastClose> lastClose = lastCloseOf(db);
    if (!lastClose)
        return today;
    // A reopened day is closed again before any later one.
    if (lastClose->reopened)
        return lastClose->date;
    const QString &last = lastClose->date;
    // The first day after the last close with a sale or a payment received; the date indexes
    // give it at once.
    QString first;
    for (const QString &sql : {u"SELECT MIN(sale_date) FROM sales WHERE sale_date > ? AND sale_date <= ?"_s,
                               u"SELECT MIN(payment_date) FROM buyer_payments WHERE payment_date > ? "
                               "AND payment_date <= ?"_s,
                               u"SELECT MIN(return_date) FROM sale_returns WHERE return_date > ? AND return_date <= ?"_s,
                               u"SELECT MIN(movement_date) FROM cash_movements WHERE movement_date > ? "
                               "AND movement_date <= ?"_s}) {
        const QString day = db.scalar(sql, {last, today}).toString();
        if (!day.isEmpty() && (first.isEmpty() || day < first))
            first = day;
    }
    return first.isEmpty() ? today : first;
}

std::optional<DayClose> DayCloseService::lastClose()
{
    const Rows rows = DatabaseService::instance().db().rawQuery(CloseColumns + LastFirst + u" LIMIT 1"_s);
    if (rows.isEmpty())
        return std::nullopt;
    return DayClose::fromMap(rows.first());
}

DayClose DayCloseService::closeDay(const QString &date, std::optional<double> openingFloat, double countedCash,
                                   qint64 closedBy, const QString &today)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &t) {
        const QDate day = QDate::fromString(date, Qt::ISODate);
        if (!day.isValid() || day.toString(Qt::ISODate) != date)
            throw StoreError::ruleBroken(u"Choose the day to close"_s);
        requireBusinessDate(date);
        if (date > today)
            throw StoreError::ruleBroken(u"%1 has not ended yet"_s.arg(formatDate(date)));
        if (const std::optional<LastClose> last = lastCloseOf(t)) {
            if (last->date > date)
                throw StoreError::ruleBroken(u"Days are closed in order: %1 was closed as %2"_s.arg(
                    formatDate(last->date), closeNumber(last->id)));
            if (last->reopened && last->date < date)
                throw StoreError::ruleBroken(
                    u"%1 was reopened: close it again before %2"_s.arg(formatDate(last->date), formatDate(date)));
        }
        ensureOpen(t, date);
        DayCloseFigures f = figures(date);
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
        c.id = t.insert(u"day_closes"_s, {
                                             {u"close_date"_s, c.closeDate},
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
        // Only while no later day is closed: a later close counted a drawer that followed it.
        if (const std::optional<LastClose> last = lastCloseOf(t); last && last->id != close.id)
            throw StoreError::ruleBroken(u"Only the last close can be reopened: %1 was closed later as %2"_s.arg(
                formatDate(last->date), closeNumber(last->id)));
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
