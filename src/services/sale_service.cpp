#include "services/sale_service.h"

#include "models/app_user.h"
#include "models/business.h"
#include "services/account_service.h"
#include "services/auth_service.h"
#include "services/business_service.h"
#include "services/database_service.h"
#include "services/day_close_service.h"
#include "services/kept_sums.h"
#include "services/number_series.h"
#include "services/purchase_service.h"
#include "services/return_service.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "utils/text_key.h"

#include <QHash>
#include <QSet>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// The buyer is joined with LEFT JOIN because a sale may have none; an inner join would drop those
// sales from the list.
const QString SaleColumns = u"SELECT s.*, i.name AS item_name, i.unit AS item_unit, u.display_name AS sold_by_name, "
                            "b.name AS buyer_name FROM sales s JOIN items i ON i.id = s.item_id "
                            "JOIN users u ON u.id = s.sold_by LEFT JOIN buyers b ON b.id = s.buyer_id"_s;

// A lot within this of the asked quantity still covers it: sums of doubles leave residues.
constexpr double StockTolerance = 1e-9;

// The payment as written: the parts given, or the whole total in cash. Refuses what cannot be
// a payment of this sale; money is compared in paise.
SalePayments checkedPayment(const SalePayments &given, qint64 totalPaise, bool hasBuyer)
{
    SalePayments payment = given;
    if (payment.parts.isEmpty())
        payment.parts = {{PaymentMode::Cash, fromPaise(totalPaise)}};
    qint64 paid = 0;
    QList<PaymentMode> modes;
    for (const SalePayment &part : std::as_const(payment.parts)) {
        if (!std::isfinite(part.amount) || toPaise(part.amount) <= 0)
            throw StoreError::ruleBroken(u"A payment of %1 must be more than zero"_s.arg(paymentModeLabel(part.mode)));
        if (modes.contains(part.mode))
            throw StoreError::ruleBroken(u"%1 is given twice in the payment"_s.arg(paymentModeLabel(part.mode)));
        modes.append(part.mode);
        if (part.mode == PaymentMode::Credit && !hasBuyer)
            throw StoreError::ruleBroken(u"Choose the buyer for a sale on credit"_s);
        paid += toPaise(part.amount);
    }
    if (paid != totalPaise)
        throw StoreError::ruleBroken(u"The payment of %1 does not add up to the total of %2"_s.arg(
            formatCurrency(fromPaise(paid)), formatCurrency(fromPaise(totalPaise))));
    if (payment.cashReceived) {
        if (!std::isfinite(*payment.cashReceived) || !modes.contains(PaymentMode::Cash))
            throw StoreError::ruleBroken(u"Cash received needs a cash payment"_s);
        if (toPaise(*payment.cashReceived) < toPaise(payment.cashAmount()))
            throw StoreError::ruleBroken(u"The cash received is less than the cash due"_s);
    }
    return payment;
}

// The payment with the part an exchange's refund settles put first; what is left is paid by the
// parts given, or in cash when none are.
SalePayments withExchange(const SalePayments &given, qint64 exchangePaise, qint64 totalPaise)
{
    for (const SalePayment &part : given.parts)
        if (part.mode == PaymentMode::Exchange)
            throw StoreError::ruleBroken(u"Only goods given back pay a sale by exchange"_s);
    const qint64 settled = std::clamp<qint64>(exchangePaise, 0, totalPaise);
    if (settled == 0)
        return given;
    SalePayments payment = given;
    if (payment.parts.isEmpty() && settled < totalPaise)
        payment.parts.append({PaymentMode::Cash, fromPaise(totalPaise - settled)});
    payment.parts.prepend({PaymentMode::Exchange, fromPaise(settled)});
    return payment;
}

// The largest amount of one line, in rupees: its paise, and the totals of many such lines, stay
// exact integers.
constexpr double MaxLineAmount = 1e13;

// A quantity above zero whose line amount can be added up: an infinite quantity, or one so
// large that its amount overflows the totals, is refused whether or not a lot bounds it.
bool isSaleableQuantity(const SaleLineItem &line)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too.
    if (!(line.quantity > 0) || !std::isfinite(line.quantity))
        return false;
    // The 1.0 keeps the quantity itself within the limit when both prices are below one. A
    // quantity of 2e12 at a price of 10 comes to 2e13 and is refused.
    const double perUnit = std::max({1.0, std::abs(line.salePricePerUnit), std::abs(line.purchasePriceRef)});
    return line.quantity * perUnit <= MaxLineAmount;
}
} // namespace

SaleService &SaleService::instance()
{
    static SaleService service;
    return service;
}

QString SaleService::generateReceiptNumber(const QString &saleDate)
{
    return NumberSeries::nextDocumentNumber(DatabaseService::instance().db(), QString::fromUtf16(NumberSeries::Receipt),
                                            u"DS"_s, saleDate, {u"sales", u"transaction_id", u"sale_date"});
}

namespace {
// A line as the store holds its item and lot, and how the caller's figures stand against them.
struct StoredLine
{
    Item item;
    PurchaseLot lot;
    bool hasLot = false;
};

// Whether the caller's price, cost and margin are the rule's for this item and lot. Compared as
// the figures the sale keeps: the price and the cost per unit in paise, the line's amount, and
// the margin a margin-priced item is sold at.
bool agreesWithRule(const SaleLineItem &line, const StoredLine &stored, const PricedLine &priced)
{
    if (toPaise(line.salePricePerUnit) != priced.listRatePaise ||
        lineAmountPaise(line.quantity, line.salePricePerUnit) != priced.listAmountPaise)
        return false;
    if (toPaise(line.purchasePriceRef) != toPaise(stored.lot.purchasePrice))
        return false;
    const bool byMargin = !(stored.item.priceMode == PriceMode::Fixed && stored.item.fixedPricePaise);
    return !byMargin || std::abs(line.marginUsed - stored.item.profitMargin) < 1e-6;
}

// The margin a line is kept at: the item's when priced by margin, else what its fixed price
// makes over the lot's cost.
double marginOf(const StoredLine &stored, double rate)
{
    if (!(stored.item.priceMode == PriceMode::Fixed && stored.item.fixedPricePaise))
        return stored.item.profitMargin;
    return stored.lot.purchasePrice > 0 ? (rate / stored.lot.purchasePrice - 1) * 100 : 0.0;
}

bool isAdminRole(const QString &role)
{
    return role == QStringView(Roles::Admin) || role == QStringView(Roles::SuperAdmin);
}

QString percentText(qint64 bp)
{
    return gstRateText(int(bp));
}

QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}
} // namespace

qint64 SaleService::signerOf(const SaleSignature &signature)
{
    const Rows rows = DatabaseService::instance().db().rawQuery(
        u"SELECT id, password_hash, role, is_active FROM users WHERE username = ?"_s, {signature.username.trimmed()});
    if (rows.isEmpty() || !rows.first().toFlag(u"is_active"_s) ||
        !AuthService::verifyPassword(signature.password, rows.first().toText(u"password_hash"_s)))
        throw StoreError::ruleBroken(u"The admin's user name or password is wrong"_s);
    if (!isAdminRole(rows.first().toText(u"role"_s)))
        throw StoreError::ruleBroken(u"Only an admin can sign for this sale"_s);
    return rows.first().toInt(u"id"_s);
}

QList<Sale> SaleService::addSaleTransaction(std::optional<qint64> buyerId, const QString &buyerName,
                                            const QList<SaleLineItem> &lines, const QString &notes,
                                            const QString &saleDate, qint64 soldBy, const SalePayments &given,
                                            bool allowOverLimit, const Discount &billDiscount,
                                            std::optional<qint64> signedBy, qint64 exchangePaise,
                                            const QString &requestKey)
{
    auto &db = DatabaseService::instance().db();
    const QString counter = DatabaseService::instance().counter();
    return db.transaction([&](StoreConnection &t) {
        // Written already: the same bill sent again is the sale it made.
        if (!requestKey.isEmpty())
            if (const QVariant written =
                    t.scalar(u"SELECT transaction_id FROM sales WHERE request_key = ?"_s, {requestKey});
                written.isValid()) {
                QList<Sale> sales;
                t.forEachRow(SaleColumns + u" WHERE s.transaction_id = ? ORDER BY s.id"_s, {written},
                             [&](const Row &row) { sales.append(Sale::fromMap(row)); });
                return sales;
            }
        // The lots are held before what is left of them is read, so that two counters never
        // sell the same units.
        QSet<qint64> lotIds;
        for (const SaleLineItem &line : lines)
            if (line.purchaseId > 0)
                lotIds.insert(line.purchaseId);
        t.lockRows(u"purchases"_s, lotIds);
        DayCloseService::ensureOpen(t, saleDate);
        const QString receipt = generateReceiptNumber(saleDate);
        const QString now = nowTimestamp();
        const Rows seller = t.rawQuery(u"SELECT display_name, role FROM users WHERE id = ?"_s, {soldBy});
        const QString sellerName = seller.isEmpty() ? QString() : seller.first().toText(u"display_name"_s);
        const bool sellerIsAdmin = !seller.isEmpty() && isAdminRole(seller.first().toText(u"role"_s));
        if (signedBy) {
            const QVariant role = t.scalar(u"SELECT role FROM users WHERE id = ? AND is_active = 1"_s, {*signedBy});
            if (!role.isValid() || !isAdminRole(role.toString()))
                throw StoreError::ruleBroken(u"Only an admin can sign for this sale"_s);
        }
        // The shop's settings and the buyer's state, as stored now.
        const std::optional<Business> business = BusinessService::instance().getBusiness();
        const qint64 limitBp = BusinessService::instance().operatorDiscountLimitBp();
        QString buyerState, buyerGstin;
        if (buyerId) {
            const Rows buyer = t.rawQuery(u"SELECT gstin, state FROM buyers WHERE id = ?"_s, {*buyerId});
            if (!buyer.isEmpty()) {
                buyerGstin = buyer.first().toText(u"gstin"_s);
                buyerState = buyer.first().toText(u"state"_s);
                if (buyerState.isEmpty() && buyerGstin.size() >= 2)
                    buyerState = buyerGstin.left(2);
            }
        }
        const TaxSettings tax = business ? business->taxSettings(buyerState) : TaxSettings{};
        const bool roundToRupee = business && business->roundToRupee;

        // Every line priced by the rule from its item and lot as stored.
        QList<StoredLine> stored;
        QList<BillLine> billLines;
        stored.reserve(lines.size());
        billLines.reserve(lines.size());
        for (const SaleLineItem &line : lines) {
            for (const double figure : {line.salePricePerUnit, line.purchasePriceRef, line.marginUsed})
                if (!std::isfinite(figure))
                    throw StoreError::ruleBroken(u"A sale price must be a number"_s);
            const Rows items = t.query(u"items"_s, u"id = ?"_s, {line.itemId});
            StoredLine s;
            if (!items.isEmpty())
                s.item = Item::fromMap(items.first());
            if (!isSaleableQuantity(line))
                throw StoreError(u"Invalid quantity for %1"_s.arg(s.item.name));
            if (line.purchaseId > 0) {
                const Rows lot =
                    t.rawQuery(u"SELECT purchase_price, expiry_date FROM purchases WHERE id = ? AND item_id = ?"_s,
                               {line.purchaseId, line.itemId});
                if (lot.isEmpty())
                    throw StoreError(u"%1: the purchase lot no longer exists"_s.arg(s.item.name));
                if (const QString expiry = lot.first().toText(u"expiry_date"_s);
                    isExpired(expiry, QDate::currentDate()))
                    throw StoreError(expiredLotMessage(expiry));
                s.hasLot = true;
                s.lot.id = line.purchaseId;
                s.lot.itemId = line.itemId;
                s.lot.purchasePrice = lot.first().toReal(u"purchase_price"_s);
            } else {
                // A line from no lot has no stored cost to price it by: unless the item has a
                // fixed price, the caller's rate stands (as a "lot" at that rate, no margin).
                if (!(s.item.priceMode == PriceMode::Fixed && s.item.fixedPricePaise)) {
                    s.lot.purchasePrice = line.salePricePerUnit;
                    s.item.profitMargin = 0.0;
                }
            }
            if (const QString error =
                    lineDiscountError(line.discount, lineAmountPaise(line.quantity, listRate(s.item, s.lot)));
                !error.isEmpty())
                throw StoreError::ruleBroken(u"%1: %2"_s.arg(s.item.name, error));
            billLines.append({s.item, s.lot, line.quantity, line.discount});
            stored.append(s);
        }
        if (!billDiscount.isNone()) {
            qint64 base = 0;
            for (const BillLine &l : std::as_const(billLines)) {
                const PricedLine own = priceLine(l.item, l.lot, l.quantity, l.discount, tax);
                base += own.listAmountPaise - own.lineDiscountPaise;
            }
            if (const QString error = lineDiscountError(billDiscount, base); !error.isEmpty())
                throw StoreError::ruleBroken(error);
        }
        const PricedBill bill = priceBill(billLines, billDiscount, tax, roundToRupee);

        // The caller's figures must be the rule's, and the rule's limits hold whoever calls.
        QList<bool> signedLines(lines.size(), false);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const SaleLineItem &line = lines.at(i);
            const StoredLine &s = stored.at(i);
            const PricedLine &priced = bill.lines.at(i);
            if (s.hasLot && !agreesWithRule(line, s, priced))
                throw StoreError::ruleBroken(u"The price of %1 changed; add the line again"_s.arg(s.item.name));
            if (const QString error = mrpError(s.item.name, priced); !error.isEmpty())
                throw StoreError::ruleBroken(error);
            const bool overLimit = !priced.isDiscountWithin(limitBp);
            const bool belowCost = s.hasLot && priced.isBelowCost();
            if ((overLimit || belowCost) && !sellerIsAdmin && !signedBy) {
                if (belowCost)
                    throw StoreError::ruleBroken(
                        u"%1 is sold below its cost; an admin must sign for it"_s.arg(s.item.name));
                throw StoreError::ruleBroken(
                    u"%1: a discount above %2 needs an admin's signature"_s.arg(s.item.name, percentText(limitBp)));
            }
            signedLines[i] = overLimit || belowCost;
        }
        const std::optional<qint64> signer =
            signedBy ? signedBy : (sellerIsAdmin ? std::optional(soldBy) : std::nullopt);

        QList<Sale> sales;
        sales.reserve(lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const SaleLineItem &line = lines.at(i);
            const StoredLine &st = stored.at(i);
            const PricedLine &priced = bill.lines.at(i);
            const QString &name = st.item.name;
            const QString &unit = st.item.unit;
            if (line.purchaseId > 0) {
                // What is left now, counting the lines of this sale already written.
                // Goods a buyer brought back into the lot are the lot's again.
                static const QString remainingSql =
                    u"SELECT p.quantity - p.loss_qty - "_s + KeptSums::lotSoldSql(u"p.id"_s) +
                    u" - COALESCE((SELECT SUM(r.return_qty) FROM purchase_returns r WHERE r.purchase_id = p.id), "
                    "0.0) AS remaining, p.expiry_date FROM purchases p WHERE p.id = ? AND p.item_id = ?"_s;
                const Rows lot = t.rawQuery(remainingSql, {line.purchaseId, line.itemId});
                if (lot.isEmpty())
                    throw StoreError(u"%1: the purchase lot no longer exists"_s.arg(name));
                if (const QString expiry = lot.first().toText(u"expiry_date"_s);
                    isExpired(expiry, QDate::currentDate()))
                    throw StoreError(expiredLotMessage(expiry));
                const double remaining = std::max(0.0, lot.first().toReal(u"remaining"_s));
                if (line.quantity > remaining + StockTolerance)
                    throw StoreError(u"%1: only %2 %3 available"_s.arg(name, formatQty(remaining), unit));
            }
            Sale s;
            s.salePricePerUnit = st.hasLot ? priced.rate : line.salePricePerUnit;
            s.purchasePriceRef = st.hasLot ? st.lot.purchasePrice : line.purchasePriceRef;
            s.marginUsed = st.hasLot ? marginOf(st, priced.rate) : line.marginUsed;
            s.listRatePaise = priced.listRatePaise;
            s.discountPaise = priced.lineDiscountPaise;
            s.billDiscountPaise = priced.billDiscountPaise;
            s.taxablePaise = priced.taxablePaise;
            if (priced.charged) {
                s.taxRateBp = priced.taxRateBp;
                s.cgstPaise = priced.cgstPaise;
                s.sgstPaise = priced.sgstPaise;
                s.igstPaise = priced.igstPaise;
            }
            s.storedAmountPaise = priced.amountPaise;
            if (i == 0)
                s.roundOffPaise = bill.roundOffPaise;
            s.hsn = priced.hsn;
            s.placeOfSupply = tax.supplyState();
            s.buyerGstin = buyerGstin;
            if (signedLines.at(i))
                s.signedBy = signer;
            const auto optional = [](const auto &v) { return v ? QVariant(*v) : QVariant(); };
            s.id = t.insert(u"sales"_s,
                            {
                                {u"item_id"_s, line.itemId},
                                {u"purchase_id"_s, line.purchaseId > 0 ? QVariant(line.purchaseId) : QVariant()},
                                {u"quantity"_s, line.quantity},
                                {u"sale_price_per_unit"_s, s.salePricePerUnit},
                                {u"purchase_price_ref"_s, s.purchasePriceRef},
                                {u"margin_used"_s, s.marginUsed},
                                {u"sale_date"_s, saleDate},
                                {u"receipt_number"_s, receipt},
                                {u"transaction_id"_s, receipt},
                                {u"notes"_s, notes},
                                {u"sold_by"_s, soldBy},
                                {u"buyer_id"_s, buyerId ? QVariant(*buyerId) : QVariant()},
                                {u"created_at"_s, now},
                                {u"list_rate_paise"_s, optional(s.listRatePaise)},
                                {u"discount_paise"_s, optional(s.discountPaise)},
                                {u"bill_discount_paise"_s, optional(s.billDiscountPaise)},
                                {u"taxable_paise"_s, optional(s.taxablePaise)},
                                {u"tax_rate_bp"_s, optional(s.taxRateBp)},
                                {u"cgst_paise"_s, optional(s.cgstPaise)},
                                {u"sgst_paise"_s, optional(s.sgstPaise)},
                                {u"igst_paise"_s, optional(s.igstPaise)},
                                {u"amount_paise"_s, optional(s.storedAmountPaise)},
                                {u"round_off_paise"_s, optional(s.roundOffPaise)},
                                {u"hsn"_s, orNull(s.hsn)},
                                {u"place_of_supply"_s, orNull(s.placeOfSupply)},
                                {u"buyer_gstin"_s, orNull(s.buyerGstin)},
                                {u"signed_by"_s, optional(s.signedBy)},
                                {u"counter"_s, counter},
                                {u"request_key"_s, i == 0 && !requestKey.isEmpty() ? QVariant(requestKey) : QVariant()},
                            });
            s.itemId = line.itemId;
            s.itemName = name;
            s.itemUnit = unit;
            s.quantity = line.quantity;
            s.saleDate = saleDate;
            s.receiptNumber = receipt;
            s.transactionId = receipt;
            s.notes = notes;
            s.soldBy = soldBy;
            s.soldByName = sellerName;
            if (line.purchaseId > 0)
                s.purchaseId = line.purchaseId;
            s.buyerId = buyerId;
            s.buyerName = buyerName;
            s.createdAt = now;
            sales.append(s);
            // The lot's remaining quantity and the item's kept stock follow the line.
            t.noteChange(u"item_stock_sums"_s, line.itemId);
            if (line.purchaseId > 0) {
                t.noteChange(u"purchases"_s, line.purchaseId);
                PurchaseService::instance().maybeAutoArchive(line.purchaseId);
            }
        }
        // The payment must reach the bill's total: its lines and the round-off.
        const SalePayments payment =
            checkedPayment(withExchange(given, exchangePaise, bill.totalPaise), bill.totalPaise, buyerId.has_value());
        for (const SalePayment &part : payment.parts)
            if (part.mode == PaymentMode::Credit) {
                AccountService::instance().checkCreditLimit(*buyerId, toPaise(part.amount), allowOverLimit);
                // The buyer's kept dues follow the credit part.
                t.noteChange(u"buyer_dues_sums"_s, *buyerId);
            }
        // Each part is written as the paise it was checked as, so that every later sum of the
        // stored parts meets the total again.
        for (const SalePayment &part : payment.parts)
            t.insert(u"sale_payments"_s,
                     {
                         {u"transaction_id"_s, receipt},
                         {u"mode"_s, paymentModeKey(part.mode)},
                         {u"amount"_s, fromPaise(toPaise(part.amount))},
                         {u"cash_received"_s, part.mode == PaymentMode::Cash && payment.cashReceived
                                                  ? QVariant(fromPaise(toPaise(*payment.cashReceived)))
                                                  : QVariant()},
                         {u"buyer_id"_s, buyerId ? QVariant(*buyerId) : QVariant()},
                         {u"payment_date"_s, saleDate},
                         {u"created_at"_s, now},
                     });
        return sales;
    });
}

// Parts come in the order they were written. An unknown transaction id gives a payment without
// parts rather than an error.
SalePayments SaleService::getPayment(const QString &transactionId)
{
    SalePayments payment;
    const Rows rows = DatabaseService::instance().db().rawQuery(
        u"SELECT mode, amount, cash_received FROM sale_payments WHERE transaction_id = ? ORDER BY id"_s,
        {transactionId});
    for (const Row &row : rows) {
        const PaymentMode mode = paymentModeFromKey(row.toText(u"mode"_s)).value_or(PaymentMode::Cash);
        payment.parts.append({mode, row.toReal(u"amount"_s)});
        if (!row.isNull(u"cash_received"_s))
            payment.cashReceived = row.toReal(u"cash_received"_s);
    }
    return payment;
}

QString SaleService::writtenAt(qint64 saleId)
{
    return DatabaseService::instance().db().scalar(u"SELECT created_at FROM sales WHERE id = ?"_s, {saleId}).toString();
}

// Without a purchaseId this reads every sale in the store, with no limit. The id settles the order
// within a day, the latest recorded first.
QList<Sale> SaleService::getSales(std::optional<qint64> purchaseId)
{
    QString sql = SaleColumns;
    QVariantList args;
    if (purchaseId) {
        sql += u" WHERE s.purchase_id = ?"_s;
        args.append(*purchaseId);
    }
    sql += u" ORDER BY s.sale_date DESC, s.id DESC"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql, args);
    QList<Sale> sales;
    sales.reserve(rows.size());
    for (const Row &row : rows)
        sales.append(Sale::fromMap(row));
    return sales;
}

QList<Sale> SaleService::getSalesOfTransactions(const QSet<qint64> &saleIds)
{
    if (saleIds.isEmpty())
        return {};
    static const QString sql = SaleColumns +
                               u" WHERE s.transaction_id IN (SELECT transaction_id FROM sales WHERE id IN ("_s +
                               inIds() + u")) ORDER BY s.sale_date DESC, s.id DESC"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql, {idsArgument(saleIds)});
    QList<Sale> sales;
    sales.reserve(rows.size());
    for (const Row &row : rows)
        sales.append(Sale::fromMap(row));
    return sales;
}

QList<Sale> SaleService::getReceipt(const QString &receiptNumber)
{
    static const QString sql = SaleColumns + u" WHERE s.transaction_id = ? ORDER BY s.id"_s;
    QList<Sale> sales;
    DatabaseService::instance().db().forEachRow(sql, {receiptNumber.trimmed().toUpper()},
                                                [&sales](const Row &row) { sales.append(Sale::fromMap(row)); });
    return sales;
}

namespace {
// Column by column: a catalog of hundreds of items is read on every first screen of the log.
void readNames(StoreConnection &db, SaleLogNames &names)
{
    db.forEachStep(u"SELECT id, name, unit FROM items"_s, {}, [&names](const StepRow &q) {
        names.items.insert(q.integer(0), {q.text(1), q.text(2)});
    });
    db.forEachStep(u"SELECT id, display_name FROM users"_s, {},
                   [&names](const StepRow &q) { names.users.insert(q.integer(0), q.text(1)); });
    db.forEachStep(u"SELECT id, name FROM buyers"_s, {},
                   [&names](const StepRow &q) { names.buyers.insert(q.integer(0), q.text(1)); });
    names.loaded = true;
}

// A name that came into the store after the load began.
QString lateName(StoreConnection &db, const char *sql, qint64 id)
{
    return db.scalar(QString::fromLatin1(sql), {id}).toString();
}
} // namespace

QList<SaleLogDay> SaleService::readSalesLogDays()
{
    // Column by column: one row for every day of the history.
    QList<SaleLogDay> days;
    DatabaseService::instance().db().forEachStep(
        u"SELECT day, transactions, lines FROM day_sums WHERE transactions > 0 ORDER BY day DESC"_s, {},
        [&days](const StepRow &q) {
            days.append({q.text(0), int(q.integer(1)), qsizetype(q.integer(2))});
        });
    return days;
}

// A day without a row in day_sums gives an invalid value, which converts to 0.
int SaleService::salesLogDayCount(const QString &date)
{
    return int(DatabaseService::instance()
                   .db()
                   .scalar(u"SELECT transactions FROM day_sums WHERE day = ?"_s, {date})
                   .toLongLong());
}

QList<SaleTransaction> SaleService::readSalesLogTransactions(const QString &first, const QString &last,
                                                             SaleLogNames &names)
{
    QList<SaleTransaction> transactions = transactionsOf(readSalesLogStep(first, last, names));
    ReturnService::instance().attachLogReturns(transactions);
    return transactions;
}

SaleLogStep SaleService::readSalesLogStep(const QString &first, const QString &last, SaleLogNames &names)
{
    auto &db = DatabaseService::instance().db();
    if (!names.loaded)
        readNames(db, names);
    SaleLogStep step;
    // A shop sells day after day, so the lines of a run of days lie in a run of row ids: read
    // straight along the table in id order rather than seeking every line from the date index.
    // The run is bounded by the first and the last line of the days in the index, and the
    // kept day totals say how many lines the days hold: a line dated apart from its neighbours
    // (a sale entered for an old day) falls outside the run, and then the days are read again
    // through the date index.
    qint64 lowId = 0, highId = -1, count = 0;
    db.forEachStep(u"SELECT (SELECT id FROM sales WHERE sale_date BETWEEN ?1 AND ?2 ORDER BY sale_date, id LIMIT 1), "
                   "(SELECT id FROM sales WHERE sale_date BETWEEN ?1 AND ?2 ORDER BY sale_date DESC, id DESC LIMIT 1), "
                   "(SELECT TOTAL(lines) FROM day_sums WHERE day BETWEEN ?1 AND ?2)"_s,
                   {first, last}, [&](const StepRow &q) {
                       lowId = q.integer(0);
                       highId = q.isNull(1) ? -1 : q.integer(1);
                       count = q.integer(2);
                   });
    if (highId < 0) {
        step.names = names;
        return step;
    }
    const QString columns = u"SELECT id, item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
                            "sale_date, receipt_number, transaction_id, notes, sold_by, purchase_id, buyer_id, "
                            "substr(created_at, 12, 5), amount_paise, taxable_paise, discount_paise, "
                            "bill_discount_paise, round_off_paise FROM sales "_s;
    // The store's part is kept small: lines are cut into runs of one day and one receipt as
    // they come, each run's texts kept once; runs of one transaction met apart are joined by
    // whoever makes the transactions.
    step.runs.reserve(count / 2 + 1);
    step.lines.reserve(count);
    const auto keep = [&step](QByteArrayView text) {
        const qsizetype at = step.text.size();
        step.text.append(text.data(), text.size());
        return at;
    };
    // Days met, each once, whatever order the lines come in.
    QHash<QByteArray, qsizetype> dayIndex;
    QByteArray date, key;
    qsizetype currentDay = -1;
    qint64 lastSeller = -1;
    // Whether an item has its name in the map, by id (ids are small and dense).
    std::vector<bool> named;
    for (auto it = names.items.cbegin(); it != names.items.cend(); ++it)
        if (it.key() >= 0 && it.key() < (qint64(1) << 24)) {
            if (std::size_t(it.key()) >= named.size())
                named.resize(std::size_t(it.key()) + 1);
            named[std::size_t(it.key())] = true;
        }
    const auto isNamed = [&named](qint64 id) {
        return id >= 0 && std::size_t(id) < named.size() && named[std::size_t(id)];
    };
    const auto read = [&](const QString &sql, const QVariantList &args) {
        db.forEachStep(sql, args, [&](const StepRow &q) {
            const QByteArrayView receipt = q.bytes(7);
            const QByteArrayView id = q.isNull(8) ? receipt : q.bytes(8);
            const QByteArrayView day = q.bytes(6);
            bool newRun = step.runs.isEmpty() || id != QByteArrayView(key);
            if (currentDay < 0 || day != QByteArrayView(date)) {
                date = day.toByteArray();
                auto known = dayIndex.constFind(date);
                if (known == dayIndex.cend()) {
                    known = dayIndex.insert(date, step.days.size());
                    step.days.append(QString::fromUtf8(date));
                }
                currentDay = *known;
                newRun = true;
            }
            if (newRun) {
                // Kept in the same bytes from key to key: no allocation per run.
                key.resize(id.size());
                std::copy(id.begin(), id.end(), key.begin());
                SaleLogStep::Run r;
                r.day = currentDay;
                r.key = keep(id);
                r.keyLength = int(id.size());
                if (receipt != id) {
                    r.receipt = keep(receipt);
                    r.receiptLength = int(receipt.size());
                }
                const QByteArrayView notes = q.bytes(9);
                r.notes = keep(notes);
                r.notesLength = int(notes.size());
                const QByteArrayView time = q.bytes(13); // "HH:mm"
                r.time = keep(time);
                r.timeLength = int(time.size());
                r.soldBy = q.integer(10);
                if (r.soldBy != lastSeller && !names.users.contains(r.soldBy))
                    names.users.insert(r.soldBy, lateName(db, "SELECT display_name FROM users WHERE id = ?", r.soldBy));
                lastSeller = r.soldBy;
                if (!q.isNull(12)) {
                    r.buyerId = q.integer(12);
                    if (!names.buyers.contains(*r.buyerId))
                        names.buyers.insert(*r.buyerId,
                                            lateName(db, "SELECT name FROM buyers WHERE id = ?", *r.buyerId));
                }
                step.runs.append(r);
            }
            SaleLogLine &line = step.lines.emplaceBack();
            line.id = q.integer(0);
            line.itemId = q.integer(1);
            line.purchaseId = q.isNull(11) ? 0 : q.integer(11);
            line.quantity = q.real(2);
            line.salePricePerUnit = q.real(3);
            line.purchasePriceRef = q.real(4);
            line.marginUsed = q.real(5);
            if (!q.isNull(14))
                line.storedAmountPaise = q.integer(14);
            if (!q.isNull(15))
                line.taxablePaise = q.integer(15);
            line.discountPaise = q.integer(16);
            line.billDiscountPaise = q.integer(17);
            line.roundOffPaise = q.integer(18);
            if (!isNamed(line.itemId) && !names.items.contains(line.itemId)) {
                const Rows rows = db.rawQuery(u"SELECT name, unit FROM items WHERE id = ?"_s, {line.itemId});
                names.items.insert(line.itemId, rows.isEmpty() ? std::pair<QString, QString>{}
                                                               : std::pair{rows.first().toText(u"name"_s),
                                                                           rows.first().toText(u"unit"_s)});
            }
            ++step.runs.last().lines;
        });
    };
    read(columns + u"WHERE id BETWEEN ? AND ? AND +sale_date BETWEEN ? AND ?"_s, {lowId, highId, first, last});
    if (step.lines.size() != count) {
        step = {};
        dayIndex.clear();
        currentDay = -1;
        lastSeller = -1;
        read(columns + u"WHERE sale_date BETWEEN ? AND ?"_s, {first, last});
    }

    // Their payments: a payment or two for every transaction of the range, its parts one
    // after another. Written with their sales, they too lie in a run of row ids, read along
    // the table unless the date index counts some outside it.
    const qsizetype firstPayment = step.payments.size();
    const auto readPayments = [&](const QString &where, const QVariantList &args) {
        db.forEachStep(u"SELECT transaction_id, mode, amount, cash_received FROM sale_payments WHERE "_s + where, args,
                       [&](const StepRow &q) {
                           SaleLogStep::Payment p;
                           const QByteArrayView key = q.bytes(0);
                           p.key = keep(key);
                           p.keyLength = int(key.size());
                           p.mode = paymentModeFromKey(q.text(1)).value_or(PaymentMode::Cash);
                           p.amount = q.real(2);
                           if (!q.isNull(3))
                               p.cashReceived = q.real(3);
                           step.payments.append(p);
                       });
    };
    qint64 firstPaymentId = 0, lastPaymentId = -1, payments = 0;
    db.forEachStep(
        u"SELECT (SELECT id FROM sale_payments WHERE payment_date BETWEEN ?1 AND ?2 ORDER BY payment_date, id LIMIT "
        u"1), "
        "(SELECT id FROM sale_payments WHERE payment_date BETWEEN ?1 AND ?2 ORDER BY payment_date DESC, id DESC "
        "LIMIT 1), (SELECT COUNT(*) FROM sale_payments WHERE payment_date BETWEEN ?1 AND ?2)"_s,
        {first, last}, [&](const StepRow &q) {
            firstPaymentId = q.integer(0);
            lastPaymentId = q.isNull(1) ? -1 : q.integer(1);
            payments = q.integer(2);
        });
    if (lastPaymentId >= firstPaymentId)
        readPayments(u"id BETWEEN ? AND ? AND +payment_date BETWEEN ? AND ?"_s,
                     {firstPaymentId, lastPaymentId, first, last});
    if (step.payments.size() - firstPayment != payments) {
        step.payments.resize(firstPayment);
        readPayments(u"payment_date BETWEEN ? AND ? ORDER BY id"_s, {first, last});
    }
    // The maps as they stand now, names met during the read included; shared, not copied.
    step.names = names;
    return step;
}

QList<SaleTransaction> SaleService::transactionsOf(const SaleLogStep &step)
{
    const auto viewOf = [&step](qsizetype at, int length) {
        return QByteArrayView(step.text.constData() + at, length);
    };
    const auto textOf = [&step](qsizetype at, int length) {
        return QString::fromUtf8(step.text.constData() + at, length);
    };
    // A transaction is one day's lines of one receipt: runs of the same day and key are one.
    QList<SaleTransaction> transactions;
    transactions.reserve(step.runs.size());
    QHash<std::pair<qsizetype, QByteArrayView>, qsizetype> byDayAndKey;
    byDayAndKey.reserve(step.runs.size());
    QHash<QByteArrayView, qsizetype> byKey;
    byKey.reserve(step.runs.size());
    QList<qsizetype> runTransaction(step.runs.size());
    QList<qsizetype> lineCounts;
    lineCounts.reserve(step.runs.size());
    for (qsizetype i = 0; i < step.runs.size(); ++i) {
        const SaleLogStep::Run &r = step.runs.at(i);
        const QByteArrayView key = viewOf(r.key, r.keyLength);
        auto found = byDayAndKey.constFind({r.day, key});
        if (found == byDayAndKey.cend()) {
            SaleTransaction t;
            t.key = textOf(r.key, r.keyLength);
            t.receiptNumber = r.receiptLength < 0 ? t.key : textOf(r.receipt, r.receiptLength);
            t.saleDate = step.days.at(r.day);
            if (r.notesLength > 0)
                t.notes = textOf(r.notes, r.notesLength);
            if (r.timeLength > 0)
                t.soldAt = textOf(r.time, r.timeLength);
            t.soldBy = r.soldBy;
            t.soldByName = step.names.users.value(r.soldBy);
            t.buyerId = r.buyerId;
            if (r.buyerId)
                t.buyerName = step.names.buyers.value(*r.buyerId);
            t.items = step.names.items;
            found = byDayAndKey.insert({r.day, key}, transactions.size());
            byKey.insert(key, transactions.size());
            transactions.append(std::move(t));
            lineCounts.append(0);
        }
        runTransaction[i] = *found;
        lineCounts[*found] += r.lines;
    }
    for (qsizetype i = 0; i < transactions.size(); ++i)
        transactions[i].lines.reserve(lineCounts.at(i));
    qsizetype line = 0;
    for (qsizetype i = 0; i < step.runs.size(); ++i) {
        SaleTransaction &t = transactions[runTransaction.at(i)];
        for (const qsizetype end = line + step.runs.at(i).lines; line < end; ++line)
            t.addLine(step.lines.at(line));
    }
    for (const SaleLogStep::Payment &p : step.payments) {
        const auto found = byKey.constFind(viewOf(p.key, p.keyLength));
        if (found == byKey.cend())
            continue;
        SalePayments &payment = transactions[*found].payment;
        payment.parts.append({p.mode, p.amount});
        if (p.cashReceived)
            payment.cashReceived = p.cashReceived;
    }
    // The log's order: newest day first, on one day the transaction begun last first. Read in
    // id order they mostly stand the other way round already.
    const auto before = [](const SaleTransaction &a, const SaleTransaction &b) { return a.comesBefore(b); };
    std::reverse(transactions.begin(), transactions.end());
    if (!std::is_sorted(transactions.cbegin(), transactions.cend(), before))
        std::sort(transactions.begin(), transactions.end(), before);
    return transactions;
}

QList<SaleTransaction> SaleService::searchSalesLog(const QString &text, int limit)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty() || limit <= 0)
        return {};
    auto &db = DatabaseService::instance().db();
    QString pattern = typed;
    pattern.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    pattern = u"%"_s + pattern + u"%"_s;
    // The matching transactions, newest first, along the covering date index: a part of the
    // number (a transaction's id is its receipt number) or a buyer by name. The read stops once
    // the newest `limit` are in and their last day is read whole, so a text that matches most
    // of the log costs no more than one that matches a page of it.
    QSet<QString> keys;
    QString lastDay;
    // A whole receipt number (typed or scanned; 16 characters, so no other number holds it) is
    // one transaction, read by its number: a number that matches little would otherwise read
    // the whole log. Unless a buyer's name holds the text too.
    static const QRegularExpression WholeNumber(u"^[A-Z]{2}-[0-9]{8}-[0-9]{4}$"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    if (WholeNumber.match(typed).hasMatch() &&
        !db.scalar(u"SELECT 1 FROM buyers WHERE name LIKE ? ESCAPE '\\' LIMIT 1"_s, {pattern}).isValid())
        db.forEachStep(u"SELECT transaction_id FROM sales WHERE transaction_id = ? LIMIT 1"_s, {typed.toUpper()},
                       [&](const StepRow &q) { keys.insert(q.text(0)); });
    else
        db.forEachStepWhile(u"SELECT transaction_id, sale_date FROM sales WHERE transaction_id LIKE ?1 ESCAPE '\\' "
                            "OR buyer_id IN (SELECT id FROM buyers WHERE name LIKE ?1 ESCAPE '\\') "
                            "ORDER BY sale_date DESC"_s,
                            {pattern}, [&](const StepRow &q) {
                                const QString day = q.text(1);
                                if (keys.size() >= limit && day != lastDay)
                                    return false;
                                keys.insert(q.text(0));
                                lastDay = day;
                                return true;
                            });
    // A total as the payments add it up.
    if (const std::optional<double> amount = readNumber(typed, NumberRange::AboveZero))
        db.forEachStep(u"SELECT transaction_id FROM sale_payments GROUP BY transaction_id "
                       "HAVING CAST(ROUND(SUM(amount) * 100) AS INTEGER) = ?"_s,
                       {toPaise(*amount)}, [&](const StepRow &q) { keys.insert(q.text(0)); });
    if (keys.isEmpty())
        return {};
    QJsonArray keyList;
    for (const QString &key : std::as_const(keys))
        keyList.append(key);
    const QString sql = u"SELECT s.id, s.item_id, s.quantity, s.sale_price_per_unit, s.purchase_price_ref, "
                        "s.margin_used, s.sale_date, s.receipt_number, s.transaction_id, s.notes, s.sold_by, "
                        "s.purchase_id, s.buyer_id, s.created_at, s.amount_paise, s.taxable_paise, s.discount_paise, "
                        "s.bill_discount_paise, s.round_off_paise FROM sales s "
                        "WHERE s.transaction_id IN (SELECT value FROM json_each(?)) ORDER BY s.id"_s;
    const QVariantList args{QString::fromUtf8(QJsonDocument(keyList).toJson(QJsonDocument::Compact))};
    SaleLogNames names;
    readNames(db, names);
    QList<Sale> sales;
    db.forEachStep(sql, args, [&](const StepRow &q) {
        Sale s;
        s.id = q.integer(0);
        s.itemId = q.integer(1);
        s.quantity = q.real(2);
        s.salePricePerUnit = q.real(3);
        s.purchasePriceRef = q.real(4);
        s.marginUsed = q.real(5);
        s.saleDate = q.text(6);
        s.receiptNumber = q.text(7);
        s.transactionId = q.isNull(8) || q.text(8).isEmpty() ? s.receiptNumber : q.text(8);
        s.notes = q.text(9);
        s.soldBy = q.integer(10);
        s.purchaseId = q.isNull(11) ? std::nullopt : std::optional<qint64>(q.integer(11));
        s.buyerId = q.isNull(12) ? std::nullopt : std::optional<qint64>(q.integer(12));
        s.createdAt = q.text(13);
        const auto optionalPaise = [&q](int column) {
            return q.isNull(column) ? std::nullopt : std::optional<qint64>(q.integer(column));
        };
        s.storedAmountPaise = optionalPaise(14);
        s.taxablePaise = optionalPaise(15);
        s.discountPaise = optionalPaise(16);
        s.billDiscountPaise = optionalPaise(17);
        s.roundOffPaise = optionalPaise(18);
        const auto item = names.items.value(s.itemId);
        s.itemName = item.first;
        s.itemUnit = item.second;
        s.soldByName = names.users.value(s.soldBy);
        s.buyerName = s.buyerId ? names.buyers.value(*s.buyerId) : QString();
        sales.append(s);
    });
    QList<SaleTransaction> found = groupByTransaction(sales);
    if (found.size() > limit)
        found.resize(limit);
    // Their payments by transaction id (idx_salepay_txn), not by a range of dates that may span
    // years.
    if (!found.isEmpty()) {
        QHash<QString, qsizetype> byKey;
        QJsonArray foundKeys;
        for (qsizetype i = 0; i < found.size(); ++i) {
            byKey.insert(found.at(i).key, i);
            foundKeys.append(found.at(i).key);
        }
        db.forEachStep(u"SELECT transaction_id, mode, amount, cash_received FROM sale_payments "
                       "WHERE transaction_id IN (SELECT value FROM json_each(?)) ORDER BY id"_s,
                       {QString::fromUtf8(QJsonDocument(foundKeys).toJson(QJsonDocument::Compact))},
                       [&](const StepRow &q) {
                           const qsizetype at = byKey.value(q.text(0), -1);
                           if (at < 0)
                               return;
                           SalePayments &payment = found[at].payment;
                           payment.parts.append({paymentModeFromKey(q.text(1)).value_or(PaymentMode::Cash), q.real(2)});
                           if (!q.isNull(3))
                               payment.cashReceived = q.real(3);
                       });
    }
    ReturnService::instance().attachLogReturns(found);
    return found;
}
