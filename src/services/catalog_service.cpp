#include "services/catalog_service.h"

#include "models/name_rules.h"
#include "services/database_service.h"
#include "utils/date_utils.h"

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

} // namespace

Item CatalogService::createItem(const ItemFields &fields)
{
    requireNameLength(fields.name, u"item"_s);
    requireMargin(fields.profitMargin);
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
    item.id = DatabaseService::instance().db().insert(u"items"_s, {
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
                                                                  });
    return item;
}

void CatalogService::updateItem(qint64 id, const ItemFields &fields)
{
    requireNameLength(fields.name, u"item"_s);
    requireMargin(fields.profitMargin);
    const QVariant code = checkedCode(fields.code, id);
    DatabaseService::instance().db().update(u"items"_s,
                                            {
                                                {u"name"_s, fields.name},
                                                {u"description"_s, fields.description},
                                                {u"unit"_s, fields.unit},
                                                {u"profit_margin"_s, fields.profitMargin},
                                                {u"code"_s, code},
                                                {u"lead_days"_s, optionalDays(fields.leadDays)},
                                                {u"cover_days"_s, optionalDays(fields.coverDays)},
                                                {u"updated_at"_s, nowTimestamp()},
                                            },
                                            u"id = ?"_s, {id});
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
        if (!nameLengthError(item.name).isEmpty() || !profitMarginError(item.profitMargin).isEmpty()) {
            ++result.skipped;
        } else {
            try {
                StoreConnection::Transaction row(db);
                createItem({item.name, item.description, item.unit, item.profitMargin, item.code, {}, {}});
                row.commit();
                ++result.added;
            } catch (const StoreError &e) {
                if (!e.isConstraint())
                    throw;
                ++result.skipped;
            }
        }
        ++done;
        if (progress && (done % 200 == 0 || done == items.size()))
            progress(done);
    }
    transaction.commit();
    return result;
}
