#include "services/account_service.h"

#include "services/database_service.h"
#include "services/day_close_service.h"
#include "utils/date_utils.h"
#include "utils/money.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Amounts are summed as whole paise, so that a balance agrees with its entries to the paisa.
const QString Paise = paiseSql(u"amount"_s);

Buyer buyerOf(StoreConnection &db, qint64 buyerId)
{
    const Rows rows = db.query(u"buyers"_s, u"id = ?"_s, {buyerId});
    if (rows.isEmpty())
        throw StoreError(u"This buyer no longer exists."_s);
    return Buyer::fromMap(rows.first());
}

AccountEntry paymentEntry(const Row &r)
{
    AccountEntry e;
    e.kind = AccountEntry::Payment;
    e.id = r.toInt(u"id"_s);
    e.date = r.toText(u"payment_date"_s);
    e.createdAt = r.toText(u"created_at"_s);
    e.reference = r.toText(u"note"_s);
    e.mode = paymentModeFromKey(r.toText(u"mode"_s)).value_or(PaymentMode::Cash);
    e.paise = r.toInt(u"paise"_s);
    e.reversesId = r.toOptionalInt(u"reverses_id"_s);
    e.receivedByName = r.toText(u"received_by_name"_s);
    return e;
}

const QString PaymentColumns =
    u"SELECT p.id, p.payment_date, p.created_at, p.note, p.mode, p.reverses_id, "_s + paiseSql(u"p.amount"_s) +
    u" AS paise, u.display_name AS received_by_name FROM buyer_payments p LEFT JOIN users u ON u.id = p.received_by "_s;

AccountEntry readPayment(StoreConnection &db, qint64 id)
{
    const Rows rows = db.rawQuery(PaymentColumns + u"WHERE p.id = ?"_s, {id});
    if (rows.isEmpty())
        throw StoreError::ruleBroken(u"This payment no longer exists"_s);
    return paymentEntry(rows.first());
}

} // namespace

AccountService &AccountService::instance()
{
    static AccountService service;
    return service;
}

BuyerAccount AccountService::getAccount(qint64 buyerId)
{
    auto &db = DatabaseService::instance().db();
    const Buyer buyer = buyerOf(db, buyerId);
    QList<AccountEntry> entries;
    db.forEachRow(u"SELECT id, transaction_id, payment_date, created_at, "_s + Paise
                      + u" AS paise FROM sale_payments WHERE buyer_id = ? AND mode = 'credit'"_s,
                  {buyerId}, [&](const Row &r) {
                      AccountEntry e;
                      e.kind = AccountEntry::CreditSale;
                      e.id = r.toInt(u"id"_s);
                      e.date = r.toText(u"payment_date"_s);
                      e.createdAt = r.toText(u"created_at"_s);
                      e.reference = r.toText(u"transaction_id"_s);
                      e.paise = r.toInt(u"paise"_s);
                      entries.append(e);
                  });
    db.forEachRow(PaymentColumns + u"WHERE p.buyer_id = ?"_s, {buyerId},
                  [&](const Row &r) { entries.append(paymentEntry(r)); });
    db.forEachRow(u"SELECT f.id, f.refund_date, r.created_at, r.return_number, r.transaction_id, f.amount_paise "
                  "FROM sale_return_refunds f JOIN sale_returns r ON r.id = f.return_id "
                  "WHERE f.buyer_id = ? AND f.mode = 'credit'"_s,
                  {buyerId}, [&](const Row &r) {
                      AccountEntry e;
                      e.kind = AccountEntry::Return;
                      e.id = r.toInt(u"id"_s);
                      e.date = r.toText(u"refund_date"_s);
                      e.createdAt = r.toText(u"created_at"_s);
                      e.reference = r.toText(u"return_number"_s) + u" of "_s + r.toText(u"transaction_id"_s);
                      e.paise = r.toInt(u"amount_paise"_s);
                      entries.append(e);
                  });
    return BuyerAccount::fromEntries(buyer, std::move(entries));
}

qint64 AccountService::duesOf(qint64 buyerId)
{
    return DatabaseService::instance()
        .db()
        .scalar(u"SELECT COALESCE((SELECT credit_paise - paid_paise FROM buyer_dues_sums WHERE buyer_id = ?), 0)"_s,
                {buyerId})
        .toLongLong();
}

std::optional<CreditOverage> AccountService::creditOverage(qint64 buyerId, qint64 creditPaise)
{
    const Buyer buyer = buyerOf(DatabaseService::instance().db(), buyerId);
    if (!buyer.creditLimit || creditPaise <= 0)
        return std::nullopt;
    const qint64 limit = toPaise(*buyer.creditLimit);
    const qint64 after = duesOf(buyerId) + creditPaise;
    if (after <= limit)
        return std::nullopt;
    return CreditOverage{buyer.name, after - limit, limit};
}

void AccountService::checkCreditLimit(qint64 buyerId, qint64 creditPaise, bool allowOverLimit)
{
    if (allowOverLimit)
        return;
    if (const auto over = creditOverage(buyerId, creditPaise))
        throw StoreError::ruleBroken(over->refusal());
}

AccountEntry AccountService::receivePayment(qint64 buyerId, double amount, PaymentMode mode,
                                            const QString &paymentDate, const QString &note, qint64 receivedBy)
{
    if (const QString error = moneyFigureError(amount, u"The amount received"_s, MoneyFigure::AboveZero);
        !error.isEmpty())
        throw StoreError::ruleBroken(error);
    if (mode == PaymentMode::Credit)
        throw StoreError::ruleBroken(u"A payment is received in cash, by UPI or by card"_s);
    const QDate day = QDate::fromString(paymentDate, u"yyyy-MM-dd"_s);
    if (!day.isValid())
        throw StoreError::ruleBroken(u"Enter the date of the payment"_s);
    if (day > QDate::currentDate())
        throw StoreError::ruleBroken(u"A payment cannot be dated in the future"_s);
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &t) {
        buyerOf(t, buyerId);
        // A closed day's drawer is counted: nothing more is received on it.
        DayCloseService::ensureOpen(t, paymentDate);
        const qint64 id = t.insert(u"buyer_payments"_s, {
                                                           {u"buyer_id"_s, buyerId},
                                                           {u"amount"_s, fromPaise(toPaise(amount))},
                                                           {u"mode"_s, paymentModeKey(mode)},
                                                           {u"payment_date"_s, paymentDate},
                                                           {u"note"_s, note.trimmed()},
                                                           {u"received_by"_s, receivedBy},
                                                           {u"counter"_s, DatabaseService::instance().counter()},
                                                           {u"created_at"_s, nowTimestamp()},
                                                       });
        // The buyer's kept dues follow the payment.
        t.noteChange(u"buyer_dues_sums"_s, buyerId);
        return readPayment(t, id);
    });
}

AccountEntry AccountService::reversePayment(qint64 paymentId, qint64 reversedBy)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &t) {
        const Rows rows = t.query(u"buyer_payments"_s, u"id = ?"_s, {paymentId});
        if (rows.isEmpty())
            throw StoreError::ruleBroken(u"This payment no longer exists"_s);
        const Row &payment = rows.first();
        if (!payment.isNull(u"reverses_id"_s) || payment.toReal(u"amount"_s) < 0)
            throw StoreError::ruleBroken(u"A reversal cannot itself be reversed"_s);
        if (t.scalar(u"SELECT COUNT(*) FROM buyer_payments WHERE reverses_id = ?"_s, {paymentId}).toLongLong() > 0)
            throw StoreError::ruleBroken(u"This payment has already been reversed"_s);
        // Taken back today: refused once today is closed, like any other entry of a closed day.
        DayCloseService::ensureOpen(t, todayStr());
        const QString date = QDate::fromString(payment.toText(u"payment_date"_s), Qt::ISODate)
                                 .toString(u"d MMM yyyy"_s);
        const qint64 id = t.insert(u"buyer_payments"_s, {
                                                           {u"buyer_id"_s, payment.toInt(u"buyer_id"_s)},
                                                           {u"amount"_s, -payment.toReal(u"amount"_s)},
                                                           {u"mode"_s, payment.toText(u"mode"_s)},
                                                           {u"payment_date"_s, todayStr()},
                                                           {u"note"_s, u"Payment of %1 taken back"_s.arg(date)},
                                                           {u"reverses_id"_s, paymentId},
                                                           {u"received_by"_s, reversedBy},
                                                           {u"counter"_s, DatabaseService::instance().counter()},
                                                           {u"created_at"_s, nowTimestamp()},
                                                       });
        t.noteChange(u"buyer_dues_sums"_s, payment.toInt(u"buyer_id"_s));
        return readPayment(t, id);
    });
}

DuesReport AccountService::getDuesReport(const QDate &asOf)
{
    auto &db = DatabaseService::instance().db();
    DuesReport report;
    report.asOf = asOf;
    // Column by column: a row for every sale on credit of the shop's history.
    QHash<qint64, qint64> paid;
    db.forEachStep(u"SELECT buyer_id, SUM("_s + Paise + u") FROM buyer_payments GROUP BY buyer_id"_s, {},
                   [&](const StepRow &q) { paid.insert(q.integer(0), q.integer(1)); });
    QHash<qint64, Buyer> buyers;
    db.forEachStep(u"SELECT id, name, phone FROM buyers"_s, {}, [&](const StepRow &q) {
        Buyer b;
        b.id = q.integer(0);
        b.name = q.text(1);
        b.phone = q.text(2);
        buyers.insert(b.id, b);
    });
    qint64 current = 0;
    QList<CreditPart> credits;
    const auto flush = [&] {
        if (current != 0)
            report.addBuyer(buyers.value(current), credits, paid.value(current));
        credits.clear();
    };
    // The dates of one buyer's sales repeat from row to row: one text for each run.
    QByteArray date;
    QString dateText;
    // A return of a credit sale is taken off that sale's credit.
    db.forEachStep(u"SELECT p.buyer_id, p.payment_date, "_s + paiseSql(u"p.amount"_s) +
                       u" - COALESCE(x.back, 0) FROM sale_payments p LEFT JOIN (SELECT r.transaction_id, "
                       "SUM(f.amount_paise) AS back FROM sale_return_refunds f JOIN sale_returns r ON r.id = f.return_id "
                       "WHERE f.mode = 'credit' GROUP BY r.transaction_id) x ON x.transaction_id = p.transaction_id "
                       "WHERE p.mode = 'credit' AND p.buyer_id IS NOT NULL ORDER BY p.buyer_id, p.payment_date, p.id"_s,
                   {}, [&](const StepRow &q) {
                       const qint64 buyer = q.integer(0);
                       if (buyer != current) {
                           flush();
                           current = buyer;
                       }
                       if (q.bytes(1) != QByteArrayView(date)) {
                           date = q.bytes(1).toByteArray();
                           dateText = QString::fromUtf8(date);
                       }
                       credits.append({dateText, q.integer(2)});
                   });
    flush();
    report.finish();
    return report;
}

bool AccountService::hasAccountHistory(qint64 buyerId)
{
    auto &db = DatabaseService::instance().db();
    return db.scalar(u"SELECT EXISTS (SELECT 1 FROM sale_payments WHERE buyer_id = ? AND mode = 'credit') "
                     "OR EXISTS (SELECT 1 FROM buyer_payments WHERE buyer_id = ?)"_s,
                     {buyerId, buyerId})
        .toBool();
}
