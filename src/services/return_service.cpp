#include "services/return_service.h"

#include "models/store_error.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "services/day_close_service.h"
#include "services/sale_service.h"
#include "services/number_series.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString OperatorReturnDaysSetting = u"operator_return_days"_s;
constexpr int MaxReturnDays = 3650;
// Sums of doubles leave residues; a quantity within this of what is left still fits.
constexpr double QuantityTolerance = 1e-9;

const QString SaleColumns = u"SELECT s.*, i.name AS item_name, i.unit AS item_unit, u.display_name AS sold_by_name, "
                            "b.name AS buyer_name FROM sales s JOIN items i ON i.id = s.item_id "
                            "JOIN users u ON u.id = s.sold_by LEFT JOIN buyers b ON b.id = s.buyer_id "
                            "WHERE s.transaction_id = ? ORDER BY s.id"_s;

QList<Sale> linesOf(StoreConnection &db, const QString &transactionId)
{
    QList<Sale> lines;
    db.forEachRow(SaleColumns, {transactionId}, [&](const Row &row) { lines.append(Sale::fromMap(row)); });
    return lines;
}

QHash<qint64, double> returnedOf(StoreConnection &db, const QString &transactionId)
{
    QHash<qint64, double> returned;
    db.forEachRow(u"SELECT l.sale_id, SUM(l.quantity) AS qty FROM sale_return_lines l "
                  "JOIN sale_returns r ON r.id = l.return_id WHERE r.transaction_id = ? GROUP BY l.sale_id"_s,
                  {transactionId},
                  [&](const Row &row) { returned.insert(row.toInt(u"sale_id"_s), row.toReal(u"qty"_s)); });
    return returned;
}

bool isAdminRole(const QString &role)
{
    return role == u"admin" || role == u"super_admin";
}

// The admin who signs, checked by their password; refuses anyone else.
qint64 signingAdmin(StoreConnection &db, const ReturnSigner &signer)
{
    const Rows rows =
        db.rawQuery(u"SELECT id, role FROM users WHERE username = ? AND is_active = 1"_s, {signer.username.trimmed()});
    if (rows.isEmpty() || !AuthService::instance().checkPassword(rows.first().toInt(u"id"_s), signer.password))
        throw StoreError::ruleBroken(u"The admin's user name or password is wrong"_s);
    if (!isAdminRole(rows.first().toText(u"role"_s)))
        throw StoreError::ruleBroken(u"Only an admin can sign this return"_s);
    return rows.first().toInt(u"id"_s);
}

// The day's next credit-note number from its series; a series behind the day's credit notes
// (written around it) takes up after the highest of them.
QString returnNumber(StoreConnection &db, const QString &date)
{
    return NumberSeries::nextDocumentNumber(db, QString::fromUtf16(NumberSeries::CreditNote), u"CN"_s, date,
                                            {u"sale_returns", u"return_number", u"return_date"});
}

// What is left to refund in each mode the sale was paid in: its parts less the refunds before.
// A sale recorded without a payment was paid in cash.
QList<std::pair<PaymentMode, qint64>> leftToRefund(StoreConnection &db, const QString &transactionId,
                                                   qint64 saleTotalPaise)
{
    QHash<PaymentMode, qint64> paid;
    db.forEachRow(u"SELECT mode, amount FROM sale_payments WHERE transaction_id = ?"_s, {transactionId},
                  [&](const Row &row) {
                      paid[paymentModeFromKey(row.toText(u"mode"_s)).value_or(PaymentMode::Cash)] +=
                          toPaise(row.toReal(u"amount"_s));
                  });
    if (paid.isEmpty())
        paid[PaymentMode::Cash] = saleTotalPaise;
    db.forEachRow(u"SELECT f.mode, SUM(f.amount_paise) AS paise FROM sale_return_refunds f "
                  "JOIN sale_returns r ON r.id = f.return_id WHERE r.transaction_id = ? GROUP BY f.mode"_s,
                  {transactionId}, [&](const Row &row) {
                      paid[paymentModeFromKey(row.toText(u"mode"_s)).value_or(PaymentMode::Cash)] -=
                          row.toInt(u"paise"_s);
                  });
    QList<std::pair<PaymentMode, qint64>> left;
    for (auto it = paid.cbegin(); it != paid.cend(); ++it)
        left.append({it.key(), it.value()});
    return left;
}

} // namespace

ReturnService &ReturnService::instance()
{
    static ReturnService service;
    return service;
}

int ReturnService::operatorReturnDays()
{
    bool ok = false;
    const int days = DatabaseService::instance().getSetting(OperatorReturnDaysSetting).value_or(QString()).toInt(&ok);
    return ok && days >= 0 && days <= MaxReturnDays ? days : DefaultOperatorReturnDays;
}

void ReturnService::setOperatorReturnDays(int days)
{
    if (days < 0 || days > MaxReturnDays)
        throw StoreError::ruleBroken(u"The days for returns must be from 0 to %1"_s.arg(MaxReturnDays));
    DatabaseService::instance().setSetting(OperatorReturnDaysSetting, QString::number(days));
}

ReturnForm ReturnService::returnForm(const QString &transactionId)
{
    auto &db = DatabaseService::instance().db();
    const QString id = transactionId.trimmed();
    const QList<Sale> lines = linesOf(db, id);
    if (lines.isEmpty())
        throw StoreError::ruleBroken(u"There is no sale %1"_s.arg(id));
    const QHash<qint64, double> returned = returnedOf(db, id);
    ReturnForm form;
    form.transactionId = id;
    form.saleDate = lines.first().saleDate;
    form.buyerId = lines.first().buyerId;
    form.buyerName = lines.first().buyerName;
    for (const Sale &sale : lines)
        form.lines.append({sale, returned.value(sale.id)});
    db.forEachRow(u"SELECT mode, amount, cash_received FROM sale_payments WHERE transaction_id = ? ORDER BY id"_s, {id},
                  [&](const Row &row) {
                      form.payment.parts.append({paymentModeFromKey(row.toText(u"mode"_s)).value_or(PaymentMode::Cash),
                                                 row.toReal(u"amount"_s)});
                      if (!row.isNull(u"cash_received"_s))
                          form.payment.cashReceived = row.toReal(u"cash_received"_s);
                  });
    form.earlier = readReturns(db, u"r.transaction_id = ?"_s, {id});
    return form;
}

SaleReturn ReturnService::addReturn(const SaleReturnRequest &request)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &t) { return writeReturn(t, request, {}); });
}

Exchange ReturnService::addExchange(const ExchangeRequest &request)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &t) {
        if (request.sale.lines.isEmpty())
            throw StoreError::ruleBroken(u"Add the goods taken in exchange"_s);
        Exchange done;
        // The goods come back first, so that the new sale may take them again; the sale is then
        // paid by the refund as far as it reaches, and the refund paid out only past the sale.
        done.giveBack = writeReturn(t, request.giveBack, [&](const SaleReturn &r) -> Settlement {
            const ExchangeSaleRequest &s = request.sale;
            done.sale = SaleService::instance().addSaleTransaction(
                s.buyerId, s.buyerName, s.lines, s.notes, todayStr(), request.giveBack.returnedBy, s.difference,
                s.allowOverLimit, s.billDiscount, s.signedBy, r.refundPaise);
            Exchange sold;
            sold.sale = done.sale;
            return {done.sale.first().transactionId, std::min(r.refundPaise, sold.saleTotalPaise())};
        });
        return done;
    });
}

SaleReturn ReturnService::writeReturn(StoreConnection &t, const SaleReturnRequest &request,
                                      const std::function<Settlement(const SaleReturn &)> &settle)
{
    {
        const QString today = todayStr();
        DayCloseService::ensureOpen(t, today);
        const QString transactionId = request.transactionId.trimmed();
        const QString reason = request.reason.trimmed();
        if (reason.isEmpty())
            throw StoreError::ruleBroken(u"Enter the reason for the return"_s);
        if (request.refundMode == PaymentMode::Exchange)
            throw StoreError::ruleBroken(u"A refund is settled by exchange only when new goods are taken"_s);
        const QList<Sale> sold = linesOf(t, transactionId);
        if (sold.isEmpty())
            throw StoreError::ruleBroken(u"There is no sale %1"_s.arg(transactionId));
        // The sale's lots are held before what is left to return of it is read: two counters
        // taking back one sale at once wait for each other, and the lots change in turn.
        QSet<qint64> lotIds;
        for (const Sale &line : sold)
            if (line.purchaseId)
                lotIds.insert(*line.purchaseId);
        t.lockRows(u"purchases"_s, lotIds);
        QHash<qint64, double> returned = returnedOf(t, transactionId);

        SaleReturn r;
        r.transactionId = transactionId;
        r.saleDate = sold.first().saleDate;
        r.returnDate = today;
        r.buyerId = sold.first().buyerId;
        r.buyerName = sold.first().buyerName;
        r.buyerGstin = sold.first().buyerGstin;
        r.reason = reason;
        r.goods = request.goods;
        r.returnedBy = request.returnedBy;
        r.createdAt = nowTimestamp();
        for (const ReturnLineRequest &asked : request.lines) {
            if (asked.quantity == 0)
                continue;
            const auto line =
                std::find_if(sold.cbegin(), sold.cend(), [&](const Sale &s) { return s.id == asked.saleId; });
            if (line == sold.cend())
                throw StoreError::ruleBroken(u"That line is not on %1"_s.arg(transactionId));
            if (!(asked.quantity > 0) || !std::isfinite(asked.quantity))
                throw StoreError::ruleBroken(u"Enter a valid quantity for %1"_s.arg(line->itemName));
            if (!line->purchaseId)
                throw StoreError::ruleBroken(
                    u"%1 was sold before lots were kept and cannot be taken back"_s.arg(line->itemName));
            const double before = returned.value(line->id);
            const double left = std::max(0.0, line->quantity - before);
            if (asked.quantity > left + QuantityTolerance)
                throw StoreError::ruleBroken(u"Only %1 %2 of %3 are left to return on %4"_s.arg(
                    formatQty(left), line->itemUnit, line->itemName, transactionId));
            SaleReturnLine l;
            l.saleId = line->id;
            l.itemId = line->itemId;
            l.itemName = line->itemName;
            l.itemUnit = line->itemUnit;
            l.purchaseId = line->purchaseId;
            l.quantity = std::min(asked.quantity, left);
            l.money = returnedShare(*line, before, l.quantity);
            l.taxRateBp = line->taxRateBp;
            returned[line->id] = before + l.quantity;
            r.refundPaise += l.money.refundPaise;
            r.lines.append(l);
        }
        if (r.lines.isEmpty())
            throw StoreError::ruleBroken(u"Enter the quantity to return"_s);

        // The bill's round-off goes back with the return that leaves nothing of the sale.
        qint64 saleTotal = 0;
        bool whole = true;
        for (const Sale &line : sold) {
            saleTotal += line.amountPaise() + line.roundOffPaise.value_or(0);
            r.roundOffPaise += line.roundOffPaise.value_or(0);
            whole = whole && returned.value(line.id) >= line.quantity - QuantityTolerance;
        }
        if (!whole)
            r.roundOffPaise = 0;
        r.refundPaise += r.roundOffPaise;

        // An operator takes goods back within the days an admin set; past them an admin signs.
        const QString role = t.scalar(u"SELECT role FROM users WHERE id = ?"_s, {request.returnedBy}).toString();
        if (role.isEmpty())
            throw StoreError::ruleBroken(u"Sign in again to take goods back"_s);
        if (request.signer)
            r.signedBy = signingAdmin(t, *request.signer);
        const qint64 age = QDate::fromString(r.saleDate, Qt::ISODate).daysTo(QDate::fromString(today, Qt::ISODate));
        if (!isAdminRole(role) && !r.signedBy && age > operatorReturnDays())
            throw StoreError::ruleBroken(
                u"%1 was sold more than %2 days ago: an admin signs this return"_s.arg(transactionId)
                    .arg(operatorReturnDays()));

        r.returnNumber = returnNumber(t, today);
        r.id = t.insert(u"sale_returns"_s, {
                                               {u"return_number"_s, r.returnNumber},
                                               {u"transaction_id"_s, transactionId},
                                               {u"return_date"_s, today},
                                               {u"buyer_id"_s, r.buyerId ? QVariant(*r.buyerId) : QVariant()},
                                               {u"reason"_s, reason},
                                               {u"goods"_s, returnGoodsKey(r.goods)},
                                               {u"refund_paise"_s, r.refundPaise},
                                               {u"round_off_paise"_s, r.roundOffPaise},
                                               {u"returned_by"_s, request.returnedBy},
                                               {u"counter"_s, DatabaseService::instance().counter()},
                                               {u"signed_by"_s, r.signedBy ? QVariant(*r.signedBy) : QVariant()},
                                               {u"created_at"_s, r.createdAt},
                                           });
        t.noteChange(u"sale_returns"_s, r.id);
        for (SaleReturnLine &l : r.lines) {
            l.id = t.insert(u"sale_return_lines"_s,
                            {
                                {u"return_id"_s, r.id},
                                {u"sale_id"_s, l.saleId},
                                {u"item_id"_s, l.itemId},
                                {u"purchase_id"_s, *l.purchaseId},
                                {u"quantity"_s, l.quantity},
                                {u"refund_paise"_s, l.money.refundPaise},
                                {u"taxable_paise"_s, l.money.taxablePaise},
                                {u"tax_rate_bp"_s, l.taxRateBp ? QVariant(*l.taxRateBp) : QVariant()},
                                {u"cgst_paise"_s, l.money.cgstPaise},
                                {u"sgst_paise"_s, l.money.sgstPaise},
                                {u"igst_paise"_s, l.money.igstPaise},
                            });
            t.noteChange(u"sale_return_lines"_s, l.id);
            // The lot counts the units back; written off, they are its damage, so what is left
            // of it stays as it was.
            if (r.goods == ReturnGoods::WriteOff)
                t.rawUpdate(u"UPDATE purchases SET loss_qty = loss_qty + ? WHERE id = ?"_s,
                            {l.quantity, *l.purchaseId});
            else
                t.rawUpdate(u"UPDATE purchases SET is_archived = 0 WHERE id = ? AND is_archived = 1"_s,
                            {*l.purchaseId});
            t.noteChange(u"purchases"_s, *l.purchaseId);
            t.noteChange(u"item_stock_sums"_s, l.itemId);
        }
        // What an exchange's sale took of the refund is settled by it; the rest is paid out the way
        // the sale was paid (credit, card, UPI, cash in that order), or as chosen.
        qint64 rest = r.refundPaise;
        if (settle) {
            const Settlement settled = settle(r);
            r.exchangeTransactionId = settled.transactionId;
            t.rawUpdate(u"UPDATE sale_returns SET exchange_transaction_id = ? WHERE id = ?"_s,
                        {r.exchangeTransactionId, r.id});
            if (settled.paise > 0)
                r.refunds.append({PaymentMode::Exchange, settled.paise});
            rest -= settled.paise;
        }
        // The refund: the way the sale was paid (credit, card, UPI, cash in that order), or as chosen.
        if (request.refundMode) {
            if (*request.refundMode == PaymentMode::Credit) {
                // Off the buyer's dues only what the sale left on them: the dues by age take it off
                // that sale.
                qint64 onCredit = 0;
                for (const auto &[mode, paise] : leftToRefund(t, transactionId, saleTotal))
                    if (mode == PaymentMode::Credit)
                        onCredit += paise;
                if (!r.buyerId || rest > onCredit)
                    throw StoreError::ruleBroken(u"Only %1 of %2 is on the buyer's account"_s.arg(
                        formatCurrency(fromPaise(onCredit)), transactionId));
            }
            if (rest > 0)
                r.refunds.append({*request.refundMode, rest});
        } else {
            for (const auto &[mode, paise] : splitRefund(rest, leftToRefund(t, transactionId, saleTotal)))
                r.refunds.append({mode, paise});
        }
        // A credit part goes to a buyer's account; a sale without a buyer is refunded in cash.
        if (!r.buyerId)
            for (SaleRefund &part : r.refunds)
                if (part.mode == PaymentMode::Credit)
                    part.mode = PaymentMode::Cash;

        for (const SaleRefund &part : std::as_const(r.refunds)) {
            t.insert(u"sale_return_refunds"_s, {
                                                   {u"return_id"_s, r.id},
                                                   {u"mode"_s, paymentModeKey(part.mode)},
                                                   {u"amount_paise"_s, part.amountPaise},
                                                   {u"buyer_id"_s, r.buyerId ? QVariant(*r.buyerId) : QVariant()},
                                                   {u"refund_date"_s, today},
                                               });
            if (part.mode == PaymentMode::Credit)
                t.noteChange(u"buyer_dues_sums"_s, *r.buyerId);
        }
        r.returnedByName = t.scalar(u"SELECT display_name FROM users WHERE id = ?"_s, {request.returnedBy}).toString();
        return r;
    }
}

QList<SaleReturn> ReturnService::returnsOf(const QString &transactionId)
{
    return readReturns(DatabaseService::instance().db(), u"r.transaction_id = ?"_s, {transactionId.trimmed()});
}

std::optional<SaleReturn> ReturnService::findReturn(const QString &returnNumber)
{
    const QList<SaleReturn> found =
        readReturns(DatabaseService::instance().db(), u"r.return_number = ?"_s, {returnNumber.trimmed().toUpper()});
    return found.isEmpty() ? std::nullopt : std::optional<SaleReturn>(found.first());
}

void ReturnService::attachLogReturns(QList<SaleTransaction> &transactions)
{
    if (transactions.isEmpty())
        return;
    QHash<QString, qsizetype> at;
    at.reserve(transactions.size());
    QJsonArray keys;
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        transactions[i].returns.clear();
        at.insert(transactions.at(i).key, i);
        keys.append(transactions.at(i).key);
    }
    auto &db = DatabaseService::instance().db();
    // Through the transaction index: a page of the log costs a lookup per transaction shown, and
    // nothing when none of them was returned.
    const QString keysJson = QString::fromUtf8(QJsonDocument(keys).toJson(QJsonDocument::Compact));
    db.forEachStep(u"SELECT r.transaction_id, r.return_number, r.return_date, i.unit, SUM(l.quantity), "
                   "r.exchange_transaction_id "
                   "FROM sale_returns r JOIN sale_return_lines l ON l.return_id = r.id "
                   "JOIN items i ON i.id = l.item_id "
                   "WHERE r.transaction_id IN (SELECT value FROM json_each(?)) "
                   "GROUP BY r.id, i.unit ORDER BY r.id, MIN(l.id)"_s,
                   {keysJson}, [&](const StepRow &q) {
                       const auto found = at.constFind(q.text(0));
                       if (found == at.cend())
                           return;
                       QList<SaleLogReturn> &returns = transactions[*found].returns;
                       const QString number = q.text(1);
                       if (returns.isEmpty() || returns.last().returnNumber != number)
                           returns.append({number, q.text(2), {}, q.text(5)});
                       returns.last().quantities.append({q.real(4), q.text(3)});
                   });
    // The new sales of exchanges, through the exchanges' own index: nothing for a page without one.
    db.forEachStep(u"SELECT r.exchange_transaction_id, r.return_number, r.return_date FROM sale_returns r "
                   "WHERE r.exchange_transaction_id IN (SELECT value FROM json_each(?)) ORDER BY r.id"_s,
                   {keysJson}, [&](const StepRow &q) {
                       const auto found = at.constFind(q.text(0));
                       if (found != at.cend())
                           transactions[*found].returns.append({q.text(1), q.text(2), {}, {}, true});
                   });
}

std::optional<SaleReturn> ReturnService::exchangedFor(const QString &transactionId)
{
    const QList<SaleReturn> found =
        readReturns(DatabaseService::instance().db(), u"r.exchange_transaction_id = ?"_s, {transactionId.trimmed()});
    return found.isEmpty() ? std::nullopt : std::optional<SaleReturn>(found.first());
}

QStringList ReturnService::transactionsOfReturns(const QSet<qint64> &returnIds)
{
    QStringList keys;
    if (returnIds.isEmpty())
        return keys;
    DatabaseService::instance().db().forEachStep(
        u"SELECT transaction_id FROM sale_returns WHERE id IN ("_s + inIds() +
            u") UNION SELECT exchange_transaction_id FROM sale_returns WHERE id IN ("_s + inIds() +
            u") AND exchange_transaction_id IS NOT NULL"_s,
        {idsArgument(returnIds), idsArgument(returnIds)}, [&keys](const StepRow &q) { keys << q.text(0); });
    return keys;
}

QList<SaleReturn> ReturnService::readReturns(StoreConnection &db, const QString &where, const QVariantList &args)
{
    QList<SaleReturn> returns;
    QHash<qint64, qsizetype> at;
    db.forEachRow(u"SELECT r.*, u.display_name AS returned_by_name, b.name AS buyer_name, "
                  "(SELECT MIN(s.sale_date) FROM sales s WHERE s.transaction_id = r.transaction_id) AS sale_date, "
                  "(SELECT MAX(s.buyer_gstin) FROM sales s WHERE s.transaction_id = r.transaction_id) AS buyer_gstin "
                  "FROM sale_returns r LEFT JOIN users u ON u.id = r.returned_by "
                  "LEFT JOIN buyers b ON b.id = r.buyer_id WHERE "_s +
                      where + u" ORDER BY r.id"_s,
                  args, [&](const Row &row) {
                      SaleReturn r;
                      r.id = row.toInt(u"id"_s);
                      r.returnNumber = row.toText(u"return_number"_s);
                      r.transactionId = row.toText(u"transaction_id"_s);
                      r.saleDate = row.toText(u"sale_date"_s);
                      r.returnDate = row.toText(u"return_date"_s);
                      r.buyerId = row.toOptionalInt(u"buyer_id"_s);
                      r.buyerName = row.toText(u"buyer_name"_s);
                      r.buyerGstin = row.toText(u"buyer_gstin"_s);
                      r.reason = row.toText(u"reason"_s);
                      r.goods = returnGoodsFromKey(row.toText(u"goods"_s)).value_or(ReturnGoods::Back);
                      r.refundPaise = row.toInt(u"refund_paise"_s);
                      r.roundOffPaise = row.toInt(u"round_off_paise"_s);
                      r.returnedBy = row.toInt(u"returned_by"_s);
                      r.returnedByName = row.toText(u"returned_by_name"_s);
                      r.signedBy = row.toOptionalInt(u"signed_by"_s);
                      r.createdAt = row.toText(u"created_at"_s);
                      r.exchangeTransactionId = row.toText(u"exchange_transaction_id"_s);
                      at.insert(r.id, returns.size());
                      returns.append(r);
                  });
    if (returns.isEmpty())
        return returns;
    const QString ids = u"SELECT r.id FROM sale_returns r WHERE "_s + where;
    db.forEachRow(u"SELECT l.*, i.name AS item_name, i.unit AS item_unit FROM sale_return_lines l "
                  "JOIN items i ON i.id = l.item_id WHERE l.return_id IN ("_s +
                      ids + u") ORDER BY l.id"_s,
                  args, [&](const Row &row) {
                      SaleReturnLine l;
                      l.id = row.toInt(u"id"_s);
                      l.saleId = row.toInt(u"sale_id"_s);
                      l.itemId = row.toInt(u"item_id"_s);
                      l.itemName = row.toText(u"item_name"_s);
                      l.itemUnit = row.toText(u"item_unit"_s);
                      l.purchaseId = row.toOptionalInt(u"purchase_id"_s);
                      l.quantity = row.toReal(u"quantity"_s);
                      l.money = {row.toInt(u"refund_paise"_s), row.toInt(u"taxable_paise"_s),
                                 row.toInt(u"cgst_paise"_s), row.toInt(u"sgst_paise"_s), row.toInt(u"igst_paise"_s)};
                      if (!row.isNull(u"tax_rate_bp"_s))
                          l.taxRateBp = int(row.toInt(u"tax_rate_bp"_s));
                      returns[at.value(row.toInt(u"return_id"_s))].lines.append(l);
                  });
    db.forEachRow(
        u"SELECT f.return_id, f.mode, f.amount_paise FROM sale_return_refunds f WHERE f.return_id IN ("_s + ids +
            u") ORDER BY f.id"_s,
        args, [&](const Row &row) {
            returns[at.value(row.toInt(u"return_id"_s))].refunds.append(
                {paymentModeFromKey(row.toText(u"mode"_s)).value_or(PaymentMode::Cash), row.toInt(u"amount_paise"_s)});
        });
    return returns;
}

QList<ReturnLogEntry> ReturnService::getReturnLog(int limit, const std::optional<ListCursor> &after)
{
    QVariantList args;
    const QString where = pageAfter(after, u"r.return_date, r.id"_s, args);
    return readReturnLog(where, args, limit);
}

QList<ReturnLogEntry> ReturnService::getReturnLogByIds(const QSet<qint64> &ids)
{
    if (ids.isEmpty())
        return {};
    return readReturnLog(u"r.id IN ("_s + inIds() + u")"_s, {idsArgument(ids)}, -1);
}

QList<ReturnLogEntry> ReturnService::searchReturnLog(const QString &text, int limit)
{
    QString pattern = text.trimmed().toUpper();
    if (pattern.isEmpty())
        return {};
    pattern.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    pattern = u'%' + pattern + u'%';
    return readReturnLog(u"(r.return_number LIKE ? ESCAPE '\\' OR r.transaction_id LIKE ? ESCAPE '\\')"_s,
                         {pattern, pattern}, limit);
}

// The page of returns first, by the date index; then their lines summed per unit and their
// refunds, each read for the page's returns alone.
QList<ReturnLogEntry> ReturnService::readReturnLog(const QString &where, QVariantList args, int limit)
{
    auto &db = DatabaseService::instance().db();
    args << limit;
    QList<ReturnLogEntry> entries;
    QHash<qint64, qsizetype> at;
    db.forEachRow(
        u"WITH page AS (SELECT r.id FROM sale_returns r WHERE "_s + where +
            u" ORDER BY r.return_date DESC, r.id DESC LIMIT ?) "
            "SELECT r.id, r.return_number, r.return_date, r.created_at, r.transaction_id, r.refund_paise, r.reason, "
            "r.goods, b.name AS buyer_name, u.display_name AS returned_by_name, q.unit, q.qty, q.lines "
            "FROM page JOIN sale_returns r ON r.id = page.id "
            "LEFT JOIN buyers b ON b.id = r.buyer_id LEFT JOIN users u ON u.id = r.returned_by "
            "JOIN (SELECT l.return_id, i.unit, SUM(l.quantity) AS qty, COUNT(*) AS lines, MIN(l.id) AS first_line "
            "FROM sale_return_lines l JOIN items i ON i.id = l.item_id "
            "WHERE l.return_id IN (SELECT id FROM page) GROUP BY l.return_id, i.unit) q ON q.return_id = r.id "
            "ORDER BY r.return_date DESC, r.id DESC, q.first_line"_s,
        args, [&](const Row &row) {
            const qint64 id = row.toInt(u"id"_s);
            if (entries.isEmpty() || entries.last().id != id) {
                ReturnLogEntry e;
                e.id = id;
                e.returnNumber = row.toText(u"return_number"_s);
                e.returnDate = row.toText(u"return_date"_s);
                e.createdAt = row.toText(u"created_at"_s);
                e.transactionId = row.toText(u"transaction_id"_s);
                e.buyerName = row.toText(u"buyer_name"_s);
                e.refundPaise = row.toInt(u"refund_paise"_s);
                e.reason = row.toText(u"reason"_s);
                e.goods = returnGoodsFromKey(row.toText(u"goods"_s)).value_or(ReturnGoods::Back);
                e.returnedByName = row.toText(u"returned_by_name"_s);
                at.insert(id, entries.size());
                entries.append(e);
            }
            ReturnLogEntry &e = entries.last();
            e.lineCount += int(row.toInt(u"lines"_s));
            e.quantities.append({row.toReal(u"qty"_s), row.toText(u"unit"_s)});
        });
    if (entries.isEmpty())
        return entries;
    QSet<qint64> ids;
    ids.reserve(entries.size());
    for (const ReturnLogEntry &e : std::as_const(entries))
        ids.insert(e.id);
    db.forEachRow(
        u"SELECT return_id, mode, amount_paise FROM sale_return_refunds WHERE return_id IN ("_s + inIds() +
            u") ORDER BY id"_s,
        {idsArgument(ids)}, [&](const Row &row) {
            entries[at.value(row.toInt(u"return_id"_s))].refunds.append(
                {paymentModeFromKey(row.toText(u"mode"_s)).value_or(PaymentMode::Cash), row.toInt(u"amount_paise"_s)});
        });
    return entries;
}
