#include "services/inventory_service.h"

#include "services/database_service.h"

using namespace Qt::StringLiterals;

InventoryService &InventoryService::instance()
{
    static InventoryService service;
    return service;
}

QList<InventoryEntry> InventoryService::getStockSnapshot()
{
    // Totals come from grouped scans of the covering indexes; the latest price is one index
    // probe per item (latest date, then highest id).
    static const QString sql =
        u"SELECT i.id AS item_id, i.name AS item_name, i.unit AS unit, i.profit_margin AS profit_margin, "
        "COALESCE(pt.total, 0) AS total_purchased, "
        "COALESCE(pt.damaged, 0) AS total_damaged, "
        "COALESCE(st.total, 0) AS total_sold, "
        "COALESCE(rt.total, 0) AS total_returned, "
        "COALESCE((SELECT lp.purchase_price FROM purchases lp WHERE lp.item_id = i.id "
        "ORDER BY lp.purchase_date DESC, lp.id DESC LIMIT 1), 0) AS latest_purchase_price "
        "FROM items i "
        "LEFT JOIN (SELECT item_id, SUM(quantity) AS total, SUM(loss_qty) AS damaged FROM purchases "
        "GROUP BY item_id) pt ON pt.item_id = i.id "
        "LEFT JOIN (SELECT item_id, SUM(quantity) AS total FROM sales GROUP BY item_id) st "
        "ON st.item_id = i.id "
        "LEFT JOIN (SELECT item_id, SUM(return_qty) AS total FROM purchase_returns GROUP BY item_id) rt "
        "ON rt.item_id = i.id "
        "WHERE i.is_active = 1 "
        "ORDER BY i.name ASC"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql);
    QList<InventoryEntry> entries;
    entries.reserve(rows.size());
    for (const Row &row : rows)
        entries.append(InventoryEntry::fromMap(row));
    return entries;
}

QSet<qint64> InventoryService::getItemIdsWithStock()
{
    static const QString sql =
        u"SELECT i.id AS id FROM items i "
        "LEFT JOIN (SELECT item_id, SUM(quantity) - SUM(loss_qty) AS total FROM purchases GROUP BY item_id) pt "
        "ON pt.item_id = i.id "
        "LEFT JOIN (SELECT item_id, SUM(quantity) AS total FROM sales GROUP BY item_id) st "
        "ON st.item_id = i.id "
        "LEFT JOIN (SELECT item_id, SUM(return_qty) AS total FROM purchase_returns GROUP BY item_id) rt "
        "ON rt.item_id = i.id "
        "WHERE i.is_active = 1 "
        "AND COALESCE(pt.total, 0) - COALESCE(st.total, 0) - COALESCE(rt.total, 0) > 0"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql);
    QSet<qint64> ids;
    ids.reserve(rows.size());
    for (const Row &row : rows)
        ids.insert(row.toInt(u"id"_s));
    return ids;
}
