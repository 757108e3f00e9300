#pragma once

#include "models/item.h"

#include <QList>
#include <QStringList>

#include <functional>

// The item catalog. Synchronous: runs on the store thread inside DatabaseService::run.
class CatalogService final
{
public:
    static CatalogService &instance();

    // Active items by name.
    QList<Item> getItems();
    Item createItem(const QString &name, const QString &description, const QString &unit, double profitMargin);
    void updateItem(qint64 id, const QString &name, const QString &description, const QString &unit,
                    double profitMargin);
    // Items are never deleted: a removed item keeps its name taken and its history.
    void deactivateItem(qint64 id);

    // Creates the items in one transaction, each under its own savepoint: a row the store
    // refuses (a name already taken) is skipped and the others stay. `progress` is called on
    // the store thread with the number of rows done so far.
    ImportResult importItems(const QList<NewItem> &items, const std::function<void(int)> &progress = {});

private:
    CatalogService() = default;
};
