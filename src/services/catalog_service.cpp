#include "services/catalog_service.h"

#include "models/name_rules.h"
#include "models/pricing.h"
#include "services/database_service.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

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

namespace {

// The code as stored: NULL when there is none. Refuses a code of the wrong form, or one that
// another item has whatever its case, with a message naming that item.
QVariant checkedCode(const QString &raw, std::optional<qint64> itemId)
{
    const QString code = raw.trimmed();
    if (code.isEmpty())
        return {};
    const QString error = itemCodeError(code);
    if (!error.isEmpty())
        throw StoreError::ruleBroken(error);
    const QVariant holder = DatabaseService::instance().db().scalar(
        u"SELECT name FROM items WHERE code = ? COLLATE NOCASE AND id != ?"_s, {code, itemId.value_or(0)});
    if (holder.isValid() && !holder.isNull())
        throw StoreError::duplicate(u"The code %1 is already used by %2"_s.arg(code, holder.toString()));
    return code;
}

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
    return item;
}

void CatalogService::updateItem(qint64 id, const ItemFields &fields)
{
    requireNameLength(fields.name, u"item"_s);
    requireMargin(fields.profitMargin);
    checkPricing(fields);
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
