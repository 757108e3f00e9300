#include "services/purchase_service.h"

#include "models/name_rules.h"
#include "models/pricing.h"
#include "services/database_service.h"
#include "services/kept_sums.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QHash>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Sums over the sales and returns of lot p.
const QString SoldSum = KeptSums::lotSoldSql(u"p.id"_s);
const QString ReturnSum =
    u"COALESCE((SELECT SUM(r.return_qty) FROM purchase_returns r WHERE r.purchase_id = p.id), 0.0)"_s;

// Sums of doubles leave residues such as 5.6e-17 where nothing is left; a lot within this of
// empty counts as used up.
constexpr double UsedUpTolerance = 1e-9;

// The columns of a list of lots, in the order readLots() takes them; the lot's sold and
// returned quantities follow them.
const QString LotColumns = u"SELECT p.id, p.item_id, i.name, i.unit, p.quantity, p.purchase_price, "
                           "p.purchase_date, p.supplier, p.notes, p.created_by, p.created_at, p.loss_qty, "
                           "p.is_archived, p.expiry_date, "_s;

// Lots read column by column: the archived lots of a long history are tens of thousands of
// rows. An item's name and unit, and a date, are one shared text for all the rows that repeat
// them.
QList<Purchase> readLots(const QString &sql, const QVariantList &args, qsizetype expected = 0)
{
    QList<Purchase> purchases;
    purchases.reserve(expected);
    QHash<qint64, std::pair<QString, QString>> items;
    QByteArray lastDate;
    QString date;
    const auto optionalText = [](const StepRow &q, int column) {
        return q.isNull(column) ? std::nullopt : std::optional<QString>(q.text(column));
    };
    DatabaseService::instance().db().forEachStep(sql, args, [&](const StepRow &q) {
        Purchase p;
        p.id = q.integer(0);
        p.itemId = q.integer(1);
        auto item = items.constFind(p.itemId);
        if (item == items.cend())
            item = items.insert(p.itemId, {q.text(2), q.text(3)});
        p.itemName = item->first;
        p.itemUnit = item->second;
        p.quantity = q.real(4);
        p.purchasePrice = q.real(5);
        if (const QByteArrayView bytes = q.bytes(6); bytes != QByteArrayView(lastDate) || date.isNull()) {
            lastDate = bytes.toByteArray();
            date = QString::fromUtf8(lastDate);
        }
        p.purchaseDate = date;
        p.supplier = optionalText(q, 7);
        p.notes = optionalText(q, 8);
        p.createdBy = q.integer(9);
        p.createdAt = q.text(10);
        p.lossQty = q.real(11);
        p.isArchived = !q.isNull(12) && q.integer(12) == 1;
        p.expiryDate = q.text(13);
        p.soldQty = q.real(14);
        p.returnQty = q.real(15);
        purchases.append(std::move(p));
    });
    return purchases;
}

// What is left of a lot: bought less sold, damaged and returned; none when the lot is gone.
std::optional<double> remainingOf(StoreConnection &db, qint64 purchaseId)
{
    const Rows rows = db.rawQuery(u"SELECT p.quantity - p.loss_qty - "_s + SoldSum + u" - "_s + ReturnSum +
                                      u" AS remaining FROM purchases p WHERE p.id = ?"_s,
                                  {purchaseId});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().toReal(u"remaining"_s);
}

// A return or damage report takes a positive quantity of no more than what is left.
void requireWithinRemaining(double quantity, double remaining)
{
    if (!(quantity > 0))
        throw StoreError(u"Enter a valid quantity"_s);
    if (quantity > remaining + UsedUpTolerance)
        throw StoreError(u"Cannot exceed remaining (%1)"_s.arg(formatQty(std::max(remaining, 0.0))));
}

// An expiry date is a real date, on or after the purchase date; empty means none.
void requireExpiryAfterPurchase(const QString &expiryDate, const QString &purchaseDate)
{
    if (expiryDate.isEmpty())
        return;
    const QDate expiry = QDate::fromString(expiryDate, Qt::ISODate);
    if (!expiry.isValid())
        throw StoreError(u"The expiry date is not a valid date"_s);
    if (expiry < QDate::fromString(purchaseDate, Qt::ISODate))
        throw StoreError(u"The expiry date cannot be before the purchase date"_s);
}

const QString ExpiryWarningSetting = u"expiry_warning_days"_s;
const QString LeadDaysSetting = u"order_lead_days"_s;
const QString CoverDaysSetting = u"order_cover_days"_s;
constexpr int MaxSettingDays = 3650;

int daysSetting(const QString &key, int fallback)
{
    bool ok = false;
    const int days = DatabaseService::instance().getSetting(key).value_or(QString()).toInt(&ok);
    return ok && days >= 0 && days <= MaxSettingDays ? days : fallback;
}

QVariant optionalText(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The GST paid on a lot of `quantity` at `price` (without GST), as it is kept: the amount given,
// else the rate on the lot's value. Refused where the shop does not charge GST, at a rate the
// shop cannot be charged, or below zero.
std::optional<qint64> lotGstPaise(StoreConnection &db, const LotGst &gst, double quantity, double price)
{
    if (gst.isNone())
        return std::nullopt;
    const auto registration = db.scalar(u"SELECT gst_registration FROM business WHERE id = 1"_s).toString();
    if (registrationFromKey(registration) != GstRegistration::Regular)
        throw StoreError(u"Only a shop registered for GST (Regular) records the GST paid on a purchase"_s);
    if (gst.rateBp && !isKnownGstRateBp(*gst.rateBp))
        throw StoreError(u"%1 is not a GST rate"_s.arg(gstRateText(*gst.rateBp)));
    if (gst.paise && *gst.paise < 0)
        throw StoreError(u"The GST paid cannot be less than zero"_s);
    if (gst.paise)
        return gst.paise;
    return taxOfExclusive(lineAmountPaise(quantity, price), *gst.rateBp);
}

} // namespace

PurchaseService &PurchaseService::instance()
{
    static PurchaseService service;
    return service;
}

QList<Purchase> PurchaseService::getPurchases(bool archived, int limit, const std::optional<ListCursor> &from)
{
    // Archived lots never change again: their sums are kept (see KeptSums) rather than added up
    // over every sale of the shop's history.
    static const QString openSql = LotColumns + SoldSum + u", "_s + ReturnSum +
                                   u" FROM purchases p JOIN items i ON i.id = p.item_id WHERE p.is_archived = 0 AND "_s;
    static const QString archivedSql =
        LotColumns + u"k.sold_qty, k.return_qty FROM purchases p JOIN items i ON i.id = p.item_id "
                     "JOIN archived_lot_sums k ON k.purchase_id = p.id WHERE p.is_archived = 1 AND "_s;
    QVariantList args;
    const QString sql = (archived ? archivedSql : openSql) + pageAfter(from, u"p.purchase_date, p.id"_s, args) +
                        u" ORDER BY p.purchase_date DESC, p.id DESC LIMIT ?"_s;
    args << limit;
    return readLots(sql, args, std::max(limit, 0));
}

QList<Purchase> PurchaseService::getPurchasesByIds(const QSet<qint64> &ids)
{
    if (ids.isEmpty())
        return {};
    // A few lots: their sums are added up, archived or not.
    static const QString sql = LotColumns + SoldSum + u", "_s + ReturnSum +
                               u" FROM purchases p JOIN items i ON i.id = p.item_id WHERE p.id IN ("_s + inIds() +
                               u") ORDER BY p.purchase_date DESC, p.id DESC"_s;
    return readLots(sql, {idsArgument(ids)}, ids.size());
}

QList<PurchaseReturn> PurchaseService::getReturnsByIds(const QSet<qint64> &ids)
{
    if (ids.isEmpty())
        return {};
    static const QString sql =
        u"SELECT r.*, i.name AS item_name, i.unit AS item_unit, u.display_name AS returned_by_name "
        "FROM purchase_returns r JOIN purchases p ON p.id = r.purchase_id JOIN items i ON i.id = r.item_id "
        "JOIN users u ON u.id = r.returned_by WHERE r.id IN ("_s +
        inIds() + u") ORDER BY r.return_date DESC, r.id DESC"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql, {idsArgument(ids)});
    QList<PurchaseReturn> returns;
    returns.reserve(rows.size());
    for (const Row &row : rows)
        returns.append(PurchaseReturn::fromMap(row));
    return returns;
}

QList<PurchaseReturn> PurchaseService::getReturns(int limit, const std::optional<ListCursor> &from)
{
    QVariantList args;
    const QString sql =
        u"SELECT r.*, i.name AS item_name, i.unit AS item_unit, u.display_name AS returned_by_name "
        "FROM purchase_returns r JOIN purchases p ON p.id = r.purchase_id JOIN items i ON i.id = r.item_id "
        "JOIN users u ON u.id = r.returned_by WHERE "_s +
        pageAfter(from, u"r.return_date, r.id"_s, args) + u" ORDER BY r.return_date DESC, r.id DESC LIMIT ?"_s;
    args << limit;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql, args);
    QList<PurchaseReturn> returns;
    returns.reserve(rows.size());
    for (const Row &row : rows)
        returns.append(PurchaseReturn::fromMap(row));
    return returns;
}

Purchase PurchaseService::addPurchase(qint64 createdBy, qint64 itemId, const QString &notes,
                                      const QString &purchaseDate, const QString &supplier, double pricePerUnit,
                                      double quantity, const QString &expiryDate, const LotGst &gst)
{
    requireBusinessDate(purchaseDate);
    requireNameLength(supplier, u"supplier"_s);
    requireExpiryAfterPurchase(expiryDate, purchaseDate);
    auto &db = DatabaseService::instance().db();
    const std::optional<qint64> gstPaise = lotGstPaise(db, gst, quantity, pricePerUnit);
    const QString now = nowTimestamp();
    Purchase p;
    p.id = db.insert(u"purchases"_s, {
                                         {u"item_id"_s, itemId},
                                         {u"quantity"_s, quantity},
                                         {u"purchase_price"_s, pricePerUnit},
                                         {u"purchase_date"_s, purchaseDate},
                                         {u"supplier"_s, supplier},
                                         {u"notes"_s, notes},
                                         {u"created_by"_s, createdBy},
                                         {u"created_at"_s, now},
                                         {u"expiry_date"_s, optionalText(expiryDate)},
                                         {u"gst_rate_bp"_s, gst.rateBp ? QVariant(*gst.rateBp) : QVariant()},
                                         {u"gst_paise"_s, gstPaise ? QVariant(*gstPaise) : QVariant()},
                                     });
    // The item's stock is kept by a trigger.
    db.noteChange(u"item_stock_sums"_s, itemId);
    const Rows items = db.query(u"items"_s, u"id = ?"_s, {itemId});
    if (!items.isEmpty()) {
        p.itemName = items.first().toText(u"name"_s);
        p.itemUnit = items.first().toText(u"unit"_s);
    }
    p.itemId = itemId;
    p.quantity = quantity;
    p.purchasePrice = pricePerUnit;
    p.purchaseDate = purchaseDate;
    p.supplier = supplier;
    p.notes = notes;
    p.createdBy = createdBy;
    p.createdAt = now;
    p.expiryDate = expiryDate;
    p.gstRateBp = gst.rateBp;
    p.gstPaise = gstPaise;
    return p;
}

QList<InputTaxRow> PurchaseService::inputTaxByRate(const QString &month)
{
    // A lot's taxable value is quantity × price rounded to paise once, as a line's amount; a
    // return takes off its part of the lot's value and of its GST, each rounded to paise.
    const QString sql = u"SELECT rate, SUM(taxable), SUM(tax), SUM(lots) FROM ("
                        "SELECT gst_rate_bp AS rate, "_s +
                        linePaiseSql(u"quantity"_s, u"purchase_price"_s) +
                        u" AS taxable, gst_paise AS tax, 1 AS lots FROM purchases "
                        "WHERE purchase_date BETWEEN ?1 AND ?2 AND gst_paise IS NOT NULL "
                        "UNION ALL SELECT p.gst_rate_bp, -"_s +
                        linePaiseSql(u"r.return_qty"_s, u"p.purchase_price"_s) + u", -"_s +
                        paiseSql(u"p.gst_paise * r.return_qty / p.quantity / 100.0"_s) +
                        u", 0 FROM purchase_returns r JOIN purchases p ON p.id = r.purchase_id "
                        "WHERE r.return_date BETWEEN ?1 AND ?2 AND p.gst_paise IS NOT NULL AND p.quantity > 0) "
                        "GROUP BY rate ORDER BY rate IS NULL, rate"_s;
    QList<InputTaxRow> rows;
    DatabaseService::instance().db().forEachStep(sql, {QString(month + u"-01"_s), QString(month + u"-31"_s)},
                                                 [&rows](const StepRow &q) {
                                                     InputTaxRow row;
                                                     if (!q.isNull(0))
                                                         row.taxRateBp = int(q.integer(0));
                                                     row.taxablePaise = q.integer(1);
                                                     row.taxPaise = q.integer(2);
                                                     row.lots = q.integer(3);
                                                     rows.append(row);
                                                 });
    return rows;
}

void PurchaseService::setExpiryDate(qint64 purchaseId, const QString &expiryDate)
{
    auto &db = DatabaseService::instance().db();
    db.transaction([&](StoreConnection &t) {
        const Rows rows = t.rawQuery(u"SELECT purchase_date FROM purchases WHERE id = ?"_s, {purchaseId});
        if (rows.isEmpty())
            throw StoreError(u"The lot no longer exists"_s);
        requireExpiryAfterPurchase(expiryDate, rows.first().toText(u"purchase_date"_s));
        t.rawUpdate(u"UPDATE purchases SET expiry_date = ? WHERE id = ?"_s, {optionalText(expiryDate), purchaseId});
        t.noteChange(u"purchases"_s, purchaseId);
    });
}

void PurchaseService::addReturn(qint64 itemId, qint64 purchaseId, const QString &reason, const QString &returnDate,
                                qint64 returnedBy, double returnQty)
{
    auto &db = DatabaseService::instance().db();
    db.transaction([&](StoreConnection &t) {
        requireBusinessDate(returnDate);
        const std::optional<double> remaining = remainingOf(t, purchaseId);
        if (!remaining)
            throw StoreError(u"The lot no longer exists"_s);
        requireWithinRemaining(returnQty, *remaining);
        t.insert(u"purchase_returns"_s, {
                                            {u"purchase_id"_s, purchaseId},
                                            {u"item_id"_s, itemId},
                                            {u"return_qty"_s, returnQty},
                                            {u"return_date"_s, returnDate},
                                            {u"reason"_s, reason},
                                            {u"returned_by"_s, returnedBy},
                                            {u"created_at"_s, nowTimestamp()},
                                        });
        // What is left of the lot, and the item's kept stock, follow the return.
        t.noteChange(u"purchases"_s, purchaseId);
        t.noteChange(u"item_stock_sums"_s, itemId);
        maybeAutoArchive(purchaseId);
    });
}

void PurchaseService::reportLoss(qint64 purchaseId, double damagedQty)
{
    auto &db = DatabaseService::instance().db();
    db.transaction([&](StoreConnection &t) {
        const std::optional<double> remaining = remainingOf(t, purchaseId);
        if (!remaining)
            return;
        requireWithinRemaining(damagedQty, *remaining);
        t.rawUpdate(u"UPDATE purchases SET loss_qty = loss_qty + ? WHERE id = ?"_s, {damagedQty, purchaseId});
        t.noteChange(u"purchases"_s, purchaseId);
        t.noteChange(u"item_stock_sums"_s,
                     t.scalar(u"SELECT item_id FROM purchases WHERE id = ?"_s, {purchaseId}).toLongLong());
        maybeAutoArchive(purchaseId);
    });
}

bool PurchaseService::maybeAutoArchive(qint64 purchaseId)
{
    auto &db = DatabaseService::instance().db();
    const Rows rows = db.rawQuery(u"SELECT p.quantity, p.loss_qty, "_s + SoldSum + u" AS sold_qty, "_s + ReturnSum +
                                      u" AS return_qty FROM purchases p WHERE p.id = ?"_s,
                                  {purchaseId});
    if (rows.isEmpty())
        return false;
    const Row &r = rows.first();
    const double left =
        r.toReal(u"quantity"_s) - r.toReal(u"sold_qty"_s) - r.toReal(u"loss_qty"_s) - r.toReal(u"return_qty"_s);
    if (left > UsedUpTolerance)
        return false;
    db.update(u"purchases"_s, {{u"is_archived"_s, 1}}, u"id = ?"_s, {purchaseId});
    return true;
}

std::optional<int> PurchaseService::shelfLifeDays(qint64 itemId)
{
    // Walks the item's lots newest first along idx_pur_item_latest, to the first with an expiry.
    const QVariant days = DatabaseService::instance().db().scalar(
        u"SELECT CAST(julianday(expiry_date) - julianday(purchase_date) AS INTEGER) FROM purchases "
        "WHERE item_id = ? AND expiry_date IS NOT NULL AND expiry_date <> '' "
        "ORDER BY item_id DESC, purchase_date DESC, id DESC LIMIT 1"_s,
        {itemId});
    if (days.isNull() || !days.isValid() || days.toInt() < 0)
        return std::nullopt;
    return days.toInt();
}

QList<PurchaseLot> PurchaseService::getLotsWithRemainingForItem(qint64 itemId)
{
    static const QString sql = u"SELECT p.id, p.item_id, p.quantity, p.purchase_price, p.purchase_date, p.supplier, "
                               "p.loss_qty, p.expiry_date, i.unit AS unit, "_s +
                               SoldSum + u" AS sold_qty, "_s + ReturnSum +
                               u" AS return_qty FROM purchases p JOIN items i ON i.id = p.item_id "
                               "WHERE p.item_id = ? AND p.is_archived = 0 "
                               "ORDER BY p.expiry_date IS NULL, p.expiry_date, p.purchase_date, p.id"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql, {itemId});
    QList<PurchaseLot> lots;
    for (const Row &row : rows) {
        PurchaseLot lot = PurchaseLot::fromMap(row);
        if (lot.remainingQty() > 0)
            lots.append(lot);
    }
    return lots;
}

QList<Purchase> PurchaseService::getExpiringLots(const QString &until)
{
    static const QString sql = LotColumns + SoldSum + u", "_s + ReturnSum +
                               u" FROM purchases p JOIN items i ON i.id = p.item_id "
                               "WHERE p.is_archived = 0 AND p.expiry_date IS NOT NULL AND p.expiry_date <= ? "
                               "ORDER BY p.expiry_date, p.id"_s;
    QList<Purchase> lots = readLots(sql, {until});
    lots.removeIf([](const Purchase &lot) { return !(lot.remainingQty() > 0); });
    return lots;
}

StockSettings PurchaseService::stockSettings()
{
    const StockSettings defaults;
    return {daysSetting(ExpiryWarningSetting, defaults.expiryWarningDays),
            daysSetting(LeadDaysSetting, defaults.leadDays), daysSetting(CoverDaysSetting, defaults.coverDays)};
}

void PurchaseService::setStockSettings(const StockSettings &settings)
{
    for (int days : {settings.expiryWarningDays, settings.leadDays, settings.coverDays})
        if (days < 0 || days > MaxSettingDays)
            throw StoreError(u"Days must be from 0 to %1"_s.arg(MaxSettingDays));
    auto &store = DatabaseService::instance();
    store.db().transaction([&](StoreConnection &) {
        store.setSetting(ExpiryWarningSetting, QString::number(settings.expiryWarningDays));
        store.setSetting(LeadDaysSetting, QString::number(settings.leadDays));
        store.setSetting(CoverDaysSetting, QString::number(settings.coverDays));
    });
}
