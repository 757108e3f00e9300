#pragma once

#include "models/inventory_entry.h"
#include "models/list_cursor.h"
#include "services/store_connection.h"

#include <QList>
#include <QSet>

// The stock snapshot per active item. Synchronous: runs on the store thread inside
// DatabaseService::run.
class InventoryService final
{
public:
    static InventoryService &instance();

    // One entry per active item, by name, with stock on hand = purchased − damaged − sold −
    // returned − expired (left in open lots whose expiry date is before today). With a limit: the first entries only (a first screen); with `after` (its key the
    // item's name), the entries that follow it.
    QList<InventoryEntry> getStockSnapshot(int limit = NoLimit, const std::optional<ListCursor> &after = {});
    // The entries of these items, by name; items no longer active are left out.
    QList<InventoryEntry> getStockSnapshotOf(const QSet<qint64> &itemIds);
    // Per item with expired stock: (item_id, quantity left in its open lots whose expiry date
    // is before the one bound date).
    static const QString &expiredTotalsSql();
    // Active items whose stock on hand is above 0.
    QSet<qint64> getItemIdsWithStock();

private:
    InventoryService() = default;
};
