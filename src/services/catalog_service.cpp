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

Item CatalogService::createItem(const QString &name, const QString &description, const QString &unit,
                                double profitMargin)
{
    requireNameLength(name, u"item"_s);
    const QString now = nowTimestamp();
    Item item;
    item.name = name;
    item.description = description;
    item.unit = unit;
    item.profitMargin = profitMargin;
    item.isActive = true;
    item.createdAt = now;
    item.updatedAt = now;
    item.id = DatabaseService::instance().db().insert(u"items"_s, {
                                                                      {u"name"_s, name},
                                                                      {u"description"_s, description},
                                                                      {u"unit"_s, unit},
                                                                      {u"profit_margin"_s, profitMargin},
                                                                      {u"is_active"_s, 1},
                                                                      {u"created_at"_s, now},
                                                                      {u"updated_at"_s, now},
                                                                  });
    return item;
}

void CatalogService::updateItem(qint64 id, const QString &name, const QString &description, const QString &unit,
                                double profitMargin)
{
    requireNameLength(name, u"item"_s);
    DatabaseService::instance().db().update(u"items"_s,
                                            {
                                                {u"name"_s, name},
                                                {u"description"_s, description},
                                                {u"unit"_s, unit},
                                                {u"profit_margin"_s, profitMargin},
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
        // A name too long for an item is left out like a name already taken.
        if (!nameLengthError(item.name).isEmpty()) {
            ++result.skipped;
            ++done;
            continue;
        }
        try {
            StoreConnection::Transaction row(db);
            createItem(item.name, item.description, item.unit, item.profitMargin);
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
