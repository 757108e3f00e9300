#include "services/catalog_service.h"

#include "models/barcode.h"
#include "models/name_rules.h"
#include "models/pricing.h"
#include "services/database_service.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QSet>

using namespace Qt::StringLiterals;

CatalogService &CatalogService::instance()
{
    static CatalogService service;
    return service;
}

QList<Item> CatalogService::getItems()
{
    const Rows rows = DatabaseService::instance().db().query(u"items"_s, u"is_active = 1"_s, {}, u"name ASC"_s);
    QList<Item> items;
    items.reserve(rows.size());
    for (const Row &row : rows)
        items.append(Item::fromMap(row));
    return items;
}

QList<Item> CatalogService::getItemsByIds(const QSet<qint64> &ids)
{
    QList<Item> items;
    if (ids.isEmpty())
        return items;
    const Rows rows = DatabaseService::instance().db().rawQuery(
        u"SELECT * FROM items WHERE id IN ("_s + inIds() + u")"_s, {idsArgument(ids)});
    items.reserve(rows.size());
    for (const Row &row : rows)
        items.append(Item::fromMap(row));
    return items;
}

namespace {

// The code as stored: NULL when there is none. Refuses a code of the wrong form, or one that
// another item has whatever its case, with a message naming that item.
QVariant checkedCode(const QString &raw, std::optional<qint64> itemId)
{
    const QString code = raw.trimmed();
    if (code.isEmpty())
        return {};
    QString error = itemCodeError(code);
    if (error.isEmpty())
        error = barcodeError(code);
    if (!error.isEmpty())
        throw StoreError::ruleBroken(error);
    const QVariant holder = DatabaseService::instance().db().scalar(
        u"SELECT name FROM items WHERE code = ? COLLATE NOCASE AND id != ? "
        "UNION ALL SELECT i.name FROM item_codes c JOIN items i ON i.id = c.item_id WHERE c.code = ? COLLATE NOCASE "
        "LIMIT 1"_s,
        {code, itemId.value_or(0), code});
    if (holder.isValid() && !holder.isNull())
        throw StoreError::duplicate(u"The code %1 is already used by %2"_s.arg(code, holder.toString()));
    return code;
}

// "?, ?, ?" for `n` values bound in an IN list.
QString placeholders(qsizetype n)
{
    QStringList marks(n, u"?"_s);
    return marks.join(u", "_s);
}

const QString InStoreSerialSetting = u"in_store_code_serial"_s;

QVariant optionalDays(const std::optional<int> &days)
{
    return days ? QVariant(*days) : QVariant();
}

void requireMargin(double margin)
{
    if (const QString error = profitMarginError(margin); !error.isEmpty())
        throw StoreError::ruleBroken(u"Profit margin: "_s + error);
}

QVariant optionalPaise(const std::optional<qint64> &paise)
{
    return paise ? QVariant(*paise) : QVariant();
}

// Refuses prices and tax fields an item cannot have: a fixed price without a price, an MRP of
// nothing, an HSN code of the wrong length, a GST rate no longer given, or a fixed price that
// includes GST above the MRP.
void checkPricing(const ItemFields &f)
{
    if (f.priceMode == PriceMode::Fixed && (!f.fixedPricePaise || *f.fixedPricePaise <= 0))
        throw StoreError::ruleBroken(u"A fixed price needs a price above ₹0.00"_s);
    if (f.fixedPricePaise && *f.fixedPricePaise < 0)
        throw StoreError::ruleBroken(u"A price cannot be below zero"_s);
    if (f.mrpPaise && *f.mrpPaise <= 0)
        throw StoreError::ruleBroken(u"An MRP must be above ₹0.00"_s);
    const QString hsn = hsnError(f.hsn);
    if (!hsn.isEmpty())
        throw StoreError::ruleBroken(hsn);
    if (!offeredGstRatesBp().contains(f.gstRateBp))
        throw StoreError::ruleBroken(u"GST is charged at 0, 0.25, 3, 5, 18 or 40 %"_s);
    if (f.priceMode == PriceMode::Fixed && f.priceIncludesGst && f.mrpPaise && *f.fixedPricePaise > *f.mrpPaise)
        throw StoreError::ruleBroken(u"%1: %2 is above its MRP of %3"_s.arg(
            f.name.trimmed(), formatCurrency(fromPaise(*f.fixedPricePaise)), formatCurrency(fromPaise(*f.mrpPaise))));
}

// The pricing columns as written by the form and the import.
QVariantMap pricingColumns(const ItemFields &f)
{
    const QString hsn = f.hsn.trimmed();
    return {
        {u"price_mode"_s, priceModeKey(f.priceMode)},
        {u"fixed_price_paise"_s, optionalPaise(f.fixedPricePaise)},
        {u"mrp_paise"_s, optionalPaise(f.mrpPaise)},
        {u"hsn"_s, hsn.isEmpty() ? QVariant() : QVariant(hsn)},
        {u"gst_rate_bp"_s, f.gstRateBp},
        {u"price_includes_gst"_s, f.priceIncludesGst ? 1 : 0},
    };
}

} // namespace

Item CatalogService::createItem(const ItemFields &fields)
{
    requireNameLength(fields.name, u"item"_s);
    requireMargin(fields.profitMargin);
    checkPricing(fields);
    const QString now = nowTimestamp();
    // The code's check and the write in one transaction: no other write takes the code between.
    StoreConnection::Transaction transaction(DatabaseService::instance().db());
    const QVariant code = checkedCode(fields.code, std::nullopt);
    Item item;
    item.name = fields.name;
    item.description = fields.description;
    item.unit = fields.unit;
    item.profitMargin = fields.profitMargin;
    item.isActive = true;
    item.createdAt = now;
    item.updatedAt = now;
    item.code = code.toString();
    item.leadDays = fields.leadDays;
    item.coverDays = fields.coverDays;
    item.priceMode = fields.priceMode;
    item.fixedPricePaise = fields.fixedPricePaise;
    item.mrpPaise = fields.mrpPaise;
    item.hsn = fields.hsn.trimmed();
    item.gstRateBp = fields.gstRateBp;
    item.priceIncludesGst = fields.priceIncludesGst;
    QVariantMap values{
        {u"name"_s, fields.name},
        {u"description"_s, fields.description},
        {u"unit"_s, fields.unit},
        {u"profit_margin"_s, fields.profitMargin},
        {u"is_active"_s, 1},
        {u"created_at"_s, now},
        {u"updated_at"_s, now},
        {u"code"_s, code},
        {u"lead_days"_s, optionalDays(fields.leadDays)},
        {u"cover_days"_s, optionalDays(fields.coverDays)},
    };
    values.insert(pricingColumns(fields));
    item.id = DatabaseService::instance().db().insert(u"items"_s, values);
    transaction.commit();
    return item;
}

void CatalogService::updateItem(qint64 id, const ItemFields &fields)
{
    requireNameLength(fields.name, u"item"_s);
    requireMargin(fields.profitMargin);
    checkPricing(fields);
    StoreConnection::Transaction transaction(DatabaseService::instance().db());
    const QVariant code = checkedCode(fields.code, id);
    QVariantMap values{
        {u"name"_s, fields.name},
        {u"description"_s, fields.description},
        {u"unit"_s, fields.unit},
        {u"profit_margin"_s, fields.profitMargin},
        {u"code"_s, code},
        {u"lead_days"_s, optionalDays(fields.leadDays)},
        {u"cover_days"_s, optionalDays(fields.coverDays)},
        {u"updated_at"_s, nowTimestamp()},
    };
    values.insert(pricingColumns(fields));
    DatabaseService::instance().db().update(u"items"_s, values, u"id = ?"_s, {id});
    transaction.commit();
}

void CatalogService::deactivateItem(qint64 id)
{
    DatabaseService::instance().db().update(u"items"_s, {{u"is_active"_s, 0}, {u"updated_at"_s, nowTimestamp()}},
                                            u"id = ?"_s, {id});
}

ImportResult CatalogService::importItems(const QList<NewItem> &items, const std::function<void(int)> &progress)
{
    auto &db = DatabaseService::instance().db();
    ImportResult result;
    // One commit for the whole file keeps a large import quick; the savepoint per row keeps
    // a refused row (a name already taken) from taking the others with it. Any other failure
    // (a full disk, a locked store) ends the import with nothing kept.
    StoreConnection::Transaction transaction(db);
    int done = 0;
    for (const NewItem &item : items) {
        // A name too long or a margin the item form refuses is left out like a name already taken.
        if (!nameLengthError(item.name).isEmpty() || !profitMarginError(item.profitMargin).isEmpty())
            ++result.skipped;
        else
            try {
                StoreConnection::Transaction row(db);
                ItemFields fields;
                fields.name = item.name;
                fields.description = item.description;
                fields.unit = item.unit;
                fields.profitMargin = item.profitMargin;
                fields.code = item.code;
                fields.priceMode = item.priceMode;
                fields.fixedPricePaise = item.fixedPricePaise;
                fields.mrpPaise = item.mrpPaise;
                fields.hsn = item.hsn;
                fields.gstRateBp = item.gstRateBp;
                fields.priceIncludesGst = item.priceIncludesGst;
                createItem(fields);
                row.commit();
                ++result.added;
            } catch (const StoreError &e) {
                if (!e.isConstraint())
                    throw;
                ++result.skipped;
            }
        ++done;
        if (progress && (done % 200 == 0 || done == items.size()))
            progress(done);
    }
    transaction.commit();
    return result;
}

QList<ItemCode> CatalogService::getItemCodes()
{
    const Rows rows = DatabaseService::instance().db().rawQuery(
        u"SELECT c.* FROM item_codes c JOIN items i ON i.id = c.item_id WHERE i.is_active = 1 "
        "ORDER BY c.item_id, c.code"_s);
    QList<ItemCode> codes;
    codes.reserve(rows.size());
    for (const Row &row : rows)
        codes.append(ItemCode::fromMap(row));
    return codes;
}

ItemCode CatalogService::addItemCode(qint64 itemId, const QString &raw, double packQty)
{
    auto &db = DatabaseService::instance().db();
    const QString code = raw.trimmed();
    if (code.isEmpty())
        throw StoreError::ruleBroken(u"Enter a code"_s);
    if (const QString error = packQtyError(packQty); !error.isEmpty())
        throw StoreError::ruleBroken(error);
    StoreConnection::Transaction transaction(db);
    if (!db.scalar(u"SELECT 1 FROM items WHERE id = ? AND is_active = 1"_s, {itemId}).isValid())
        throw StoreError::ruleBroken(u"The item is no longer in the catalog"_s);
    // The item's own code counts as taken too: checked against every item, this one included.
    checkedCode(code, std::nullopt);
    ItemCode added{0, itemId, code, packQty};
    added.id = db.insert(
        u"item_codes"_s,
        {{u"item_id"_s, itemId}, {u"code"_s, code}, {u"pack_qty"_s, packQty}, {u"created_at"_s, nowTimestamp()}});
    db.noteChange(u"items"_s, itemId);
    transaction.commit();
    return added;
}

void CatalogService::removeItemCode(qint64 codeId)
{
    auto &db = DatabaseService::instance().db();
    StoreConnection::Transaction transaction(db);
    const QVariant itemId = db.scalar(u"SELECT item_id FROM item_codes WHERE id = ?"_s, {codeId});
    db.remove(u"item_codes"_s, u"id = ?"_s, {codeId});
    if (itemId.isValid())
        db.noteChange(u"items"_s, itemId.toLongLong());
    transaction.commit();
}

QList<Item> CatalogService::makeCodes(const QList<qint64> &itemIds)
{
    auto &db = DatabaseService::instance().db();
    QList<Item> changed;
    if (itemIds.isEmpty())
        return changed;
    StoreConnection::Transaction transaction(db, true);
    QVariantList args;
    for (qint64 id : itemIds)
        args.append(id);
    QHash<qint64, Item> byId;
    for (const Row &row : db.rawQuery(u"SELECT * FROM items WHERE is_active = 1 AND (code IS NULL OR code = '') "
                                      "AND id IN ("_s +
                                          placeholders(args.size()) + u')',
                                      args))
        byId.insert(row.toInt(u"id"_s), Item::fromMap(row));
    if (byId.isEmpty())
        return changed;
    // Every code already taken that could be an in-store one: read once, not once a serial.
    QSet<QString> taken;
    for (const Row &row : db.rawQuery(u"SELECT code FROM items WHERE code LIKE '2%' UNION ALL "
                                      "SELECT code FROM item_codes WHERE code LIKE '2%'"_s))
        taken.insert(row.toText(u"code"_s));
    qint64 serial = DatabaseService::instance().getSetting(InStoreSerialSetting).value_or(QString()).toLongLong();
    const QString now = nowTimestamp();
    QSet<qint64> done;
    for (qint64 id : itemIds) {
        if (!byId.contains(id) || done.contains(id))
            continue;
        QString code;
        do
            code = inStoreCode(++serial);
        while (taken.contains(code));
        db.update(u"items"_s, {{u"code"_s, code}, {u"updated_at"_s, now}}, u"id = ?"_s, {id});
        Item item = byId.value(id);
        item.code = code;
        item.updatedAt = now;
        changed.append(item);
        done.insert(id);
    }
    DatabaseService::instance().setSetting(InStoreSerialSetting, QString::number(serial));
    transaction.commit();
    return changed;
}

QString CatalogService::proposeInStoreCode()
{
    auto &db = DatabaseService::instance().db();
    qint64 serial = DatabaseService::instance().getSetting(InStoreSerialSetting).value_or(QString()).toLongLong();
    QString code;
    do
        code = inStoreCode(++serial);
    while (db.scalar(u"SELECT 1 FROM items WHERE code = ? UNION ALL SELECT 1 FROM item_codes WHERE code = ?"_s,
                     {code, code})
               .isValid());
    return code;
}

const QString CatalogService::WeighedPatternSetting = u"weighed_code_pattern"_s;

QString CatalogService::weighedPattern()
{
    return DatabaseService::instance().getSetting(WeighedPatternSetting).value_or(QString());
}

void CatalogService::setWeighedPattern(const QString &pattern)
{
    if (const QString error = WeighedPattern::error(pattern); !error.isEmpty())
        throw StoreError::ruleBroken(error);
    DatabaseService::instance().setSetting(WeighedPatternSetting, pattern.trimmed());
}

namespace {

// The active item whose own or further code is one of `codes`, with the pack of that code.
std::optional<std::pair<Item, double>> itemOfCodes(const QStringList &codes)
{
    auto &db = DatabaseService::instance().db();
    QVariantList args;
    for (const QString &code : codes)
        args.append(code);
    const QString marks = placeholders(args.size());
    Rows rows =
        db.rawQuery(u"SELECT * FROM items WHERE code COLLATE NOCASE IN ("_s + marks + u") AND is_active = 1"_s, args);
    if (!rows.isEmpty())
        return std::pair{Item::fromMap(rows.first()), 1.0};
    rows = db.rawQuery(u"SELECT i.*, c.pack_qty AS code_pack_qty FROM item_codes c JOIN items i ON i.id = c.item_id "
                       "WHERE c.code COLLATE NOCASE IN ("_s +
                           marks + u") AND i.is_active = 1"_s,
                       args);
    if (!rows.isEmpty())
        return std::pair{Item::fromMap(rows.first()), rows.first().toReal(u"code_pack_qty"_s)};
    return std::nullopt;
}

} // namespace

ScannedCode CatalogService::lookupCode(const QString &raw)
{
    const QString code = raw.trimmed();
    ScannedCode scanned;
    if (code.isEmpty()) {
        scanned.error = u"Enter a code"_s;
        return scanned;
    }
    if (const auto found = itemOfCodes({code})) {
        scanned.item = found->first;
        scanned.quantity = found->second;
        scanned.kind = found->second == 1.0 && found->first.code.compare(code, Qt::CaseInsensitive) == 0
                           ? ScannedCode::Kind::Main
                           : ScannedCode::Kind::Pack;
        return scanned;
    }
    if (const auto pattern = WeighedPattern::parse(weighedPattern())) {
        QString checkError;
        if (const auto weighed = pattern->read(code, &checkError)) {
            // The item's digits as on the label, or as a number without its leading zeros.
            QStringList itemCodes{weighed->itemCode};
            const QString bare = QString::number(weighed->itemCode.toLongLong());
            if (bare != weighed->itemCode && bare != u"0")
                itemCodes.append(bare);
            const auto found = itemOfCodes(itemCodes);
            if (!found) {
                scanned.error = u"No item with code %1"_s.arg(weighed->itemCode);
                return scanned;
            }
            const Item &item = found->first;
            scanned.item = item;
            if (weighed->kind == WeighedCode::Kind::Weight) {
                const auto qty = quantityOfGrams(weighed->value, item.unit);
                if (!qty) {
                    scanned.error = u"%1 is sold by %2, not by weight"_s.arg(item.name, item.unit);
                    return scanned;
                }
                scanned.quantity = *qty;
                scanned.kind = ScannedCode::Kind::Weighed;
                return scanned;
            }
            const qint64 rate = sellingPricesPaise({item}).value(item.id, 0);
            const auto qty = quantityOfPrice(weighed->value, rate);
            if (!qty || *qty <= 0) {
                scanned.error = u"%1 has no price to read the code's price by"_s.arg(item.name);
                return scanned;
            }
            scanned.quantity = *qty;
            scanned.kind = ScannedCode::Kind::Priced;
            return scanned;
        }
        if (!checkError.isEmpty()) {
            scanned.error = checkError;
            return scanned;
        }
    }
    scanned.error = barcodeError(code);
    if (scanned.error.isEmpty())
        scanned.error = u"No item with code %1"_s.arg(code);
    return scanned;
}

QHash<qint64, qint64> CatalogService::sellingPricesPaise(const QList<Item> &items)
{
    QHash<qint64, qint64> prices;
    QVariantList byMargin;
    for (const Item &item : items) {
        if (item.priceMode == PriceMode::Fixed && item.fixedPricePaise)
            prices.insert(item.id, *item.fixedPricePaise);
        else
            byMargin.append(item.id);
    }
    if (byMargin.isEmpty())
        return prices;
    // The latest open lot of each item, from the open lots' date index.
    QHash<qint64, double> lotPrice;
    DatabaseService::instance().db().forEachRow(
        u"SELECT p.item_id, p.purchase_price FROM purchases p WHERE p.is_archived = 0 AND p.item_id IN ("_s +
            placeholders(byMargin.size()) +
            u") AND p.id = (SELECT q.id FROM purchases q WHERE q.item_id = p.item_id AND q.is_archived = 0 "
            "ORDER BY q.purchase_date DESC, q.id DESC LIMIT 1)"_s,
        byMargin, [&](const Row &row) { lotPrice.insert(row.toInt(u"item_id"_s), row.toReal(u"purchase_price"_s)); });
    for (const Item &item : items) {
        if (prices.contains(item.id) || !lotPrice.contains(item.id))
            continue;
        PurchaseLot lot;
        lot.itemId = item.id;
        lot.purchasePrice = lotPrice.value(item.id);
        Item byMarginItem = item;
        byMarginItem.priceMode = PriceMode::ByMargin;
        prices.insert(item.id, toPaise(listRate(byMarginItem, lot)));
    }
    return prices;
}

QList<LabelRecord> CatalogService::labelRecords(const QList<LabelRequest> &requests)
{
    auto &db = DatabaseService::instance().db();
    QList<LabelRecord> labels;
    if (requests.isEmpty())
        return labels;
    QVariantList itemArgs;
    QVariantList lotArgs;
    for (const LabelRequest &request : requests) {
        itemArgs.append(request.itemId);
        if (request.lotId)
            lotArgs.append(*request.lotId);
    }
    QHash<qint64, Item> items;
    for (const Row &row :
         db.rawQuery(u"SELECT * FROM items WHERE id IN ("_s + placeholders(itemArgs.size()) + u')', itemArgs))
        items.insert(row.toInt(u"id"_s), Item::fromMap(row));
    QHash<qint64, QString> expiries;
    if (!lotArgs.isEmpty())
        for (const Row &row :
             db.rawQuery(u"SELECT id, expiry_date FROM purchases WHERE id IN ("_s + placeholders(lotArgs.size()) + u')',
                         lotArgs))
            expiries.insert(row.toInt(u"id"_s), row.toText(u"expiry_date"_s));
    const QHash<qint64, qint64> prices = sellingPricesPaise(items.values());
    for (const LabelRequest &request : requests) {
        const auto found = items.constFind(request.itemId);
        if (found == items.cend())
            continue;
        LabelRecord label;
        label.name = found->name;
        label.unit = found->unit;
        label.code = found->code;
        if (prices.contains(found->id))
            label.pricePaise = prices.value(found->id);
        label.mrpPaise = found->mrpPaise;
        if (request.lotId)
            label.useBy = expiries.value(*request.lotId);
        for (int i = 0; i < request.count; ++i)
            labels.append(label);
    }
    return labels;
}
