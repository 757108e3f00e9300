#include "services/inventory_service.h"

#include "services/database_service.h"

using namespace Qt::StringLiterals;

InventoryService &InventoryService::instance()
{
    static InventoryService service;
    return service;
}

namespace {

// Per item, over the whole history: bought, damaged, sold and returned. Archived lots come from
// the kept sums (one row per item); only open lots, few at any time, are added up here, with
// the sales recorded without a lot.
const QString ItemTotals =
    u"SELECT i.id AS item_id, "
    "COALESCE(k.quantity, 0) + COALESCE(o.quantity, 0) AS total_purchased, "
    "COALESCE(k.loss_qty, 0) + COALESCE(o.loss_qty, 0) AS total_damaged, "
    "COALESCE(k.sold_qty, 0) + COALESCE(o.sold_qty, 0) + COALESCE(n.sold_qty, 0) AS total_sold, "
    "COALESCE(k.return_qty, 0) + COALESCE(o.return_qty, 0) AS total_returned "
    "FROM items i "
    "LEFT JOIN archived_item_sums k ON k.item_id = i.id "
    "LEFT JOIN (SELECT p.item_id, SUM(p.quantity) AS quantity, SUM(p.loss_qty) AS loss_qty, "
    "SUM((SELECT SUM(s.quantity) FROM sales s WHERE s.purchase_id = p.id)) AS sold_qty, "
    "SUM((SELECT SUM(r.return_qty) FROM purchase_returns r WHERE r.purchase_id = p.id)) AS return_qty "
    "FROM purchases p WHERE p.is_archived = 0 GROUP BY p.item_id) o ON o.item_id = i.id "
    "LEFT JOIN (SELECT item_id, SUM(quantity) AS sold_qty FROM sales WHERE purchase_id IS NULL "
    "GROUP BY item_id) n ON n.item_id = i.id "
    "WHERE i.is_active = 1"_s;

} // namespace

QList<InventoryEntry> InventoryService::getStockSnapshot()
{
    // The latest price is one index probe per item (latest date, then highest id).
    static const QString sql =
        u"SELECT t.*, i.name AS item_name, i.unit AS unit, i.profit_margin AS profit_margin, "
        "COALESCE((SELECT lp.purchase_price FROM purchases lp WHERE lp.item_id = i.id "
        "ORDER BY lp.purchase_date DESC, lp.id DESC LIMIT 1), 0) AS latest_purchase_price "
        "FROM ("_s + ItemTotals + u") t JOIN items i ON i.id = t.item_id "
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
    static const QString sql = u"SELECT item_id AS id FROM ("_s + ItemTotals
        + u") WHERE total_purchased - total_damaged - total_sold - total_returned > 0"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql);
    QSet<qint64> ids;
    ids.reserve(rows.size());
    for (const Row &row : rows)
        ids.insert(row.toInt(u"id"_s));
    return ids;
}
