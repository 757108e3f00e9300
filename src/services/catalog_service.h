#pragma once

#include "models/item.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// The item catalog. Synchronous: runs on the store thread inside DatabaseService::run.
class CatalogService final
{
public:
    static CatalogService &instance();

    // Active items by name.
    QList<Item> getItems();
    // Both refuse a code of the wrong form or one another item has.
    Item createItem(const ItemFields &fields);
    void updateItem(qint64 id, const ItemFields &fields);
    // Items are never deleted: a removed item keeps its name taken and its history.
    void deactivateItem(qint64 id);

    // Creates the items in one transaction, each under its own savepoint: a row the store
    // refuses (a name or code already taken) is skipped and the others stay. `progress` is called on
    // the store thread with the number of rows done so far.
    ImportResult importItems(const QList<NewItem> &items, const std::function<void(int)> &progress = {});

private:
    CatalogService() = default;
};
