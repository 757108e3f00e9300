#include "services/inventory_service.h"

#include "services/database_service.h"
#include "services/kept_sums.h"

#include <QDate>

using namespace Qt::StringLiterals;

InventoryService &InventoryService::instance()
{
    static InventoryService service;
    return service;
}

namespace {

// Per item, over the whole history: bought, damaged, sold and returned, kept up to date by the
// store itself (see KeptSums).
const QString ItemTotals =
    u"SELECT i.id AS item_id, COALESCE(t.quantity, 0.0) AS total_purchased, "
    "COALESCE(t.loss_qty, 0.0) AS total_damaged, COALESCE(t.sold_qty, 0.0) AS total_sold, "
    "COALESCE(t.return_qty, 0.0) AS total_returned "
    "FROM items i LEFT JOIN item_stock_sums t ON t.item_id = i.id WHERE i.is_active = 1"_s;

// Per item, what is left in its open lots whose expiry date has passed (few lots at any time).
const QString ExpiredTotals =
    u"SELECT p.item_id, SUM(MAX(p.quantity - p.loss_qty - "_s + KeptSums::lotSoldSql(u"p.id"_s)
    + u" - COALESCE((SELECT SUM(r.return_qty) FROM purchase_returns r WHERE r.purchase_id = p.id), 0.0), 0.0)) "
    "AS total_expired FROM purchases p WHERE p.expiry_date IS NOT NULL AND p.expiry_date <> '' "
    "AND p.expiry_date < ? AND p.is_archived = 0 GROUP BY p.item_id"_s;

// The entry of each active item, with its latest price (one index probe per item: latest date,
// then highest id) and its expired stock as of the one bound date. The condition on i follows.
const QString EntrySelect = u"SELECT t.*, i.name AS item_name, i.unit AS unit, i.profit_margin AS profit_margin, "
                            "COALESCE(e.total_expired, 0.0) AS total_expired, "
                            "COALESCE((SELECT lp.purchase_price FROM purchases lp WHERE lp.item_id = i.id "
                            "ORDER BY lp.purchase_date DESC, lp.id DESC LIMIT 1), 0) AS latest_purchase_price "
                            "FROM ("_s
    + ItemTotals + u") t JOIN items i ON i.id = t.item_id LEFT JOIN ("_s + ExpiredTotals
    + u") e ON e.item_id = i.id WHERE "_s;

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

QList<InventoryEntry> entriesOf(const Rows &rows)
{
    QList<InventoryEntry> entries;
    entries.reserve(rows.size());
    for (const Row &row : rows)
        entries.append(InventoryEntry::fromMap(row));
    return entries;
}
} // namespace

const QString &InventoryService::expiredTotalsSql()
{
    return ExpiredTotals;
}

QList<InventoryEntry> InventoryService::getStockSnapshotOf(const QSet<qint64> &itemIds)
{
    if (itemIds.isEmpty())
        return {};
    static const QString sql = EntrySelect + u"i.id IN ("_s + inIds() + u") ORDER BY i.name ASC, i.id ASC"_s;
    return entriesOf(DatabaseService::instance().db().rawQuery(sql, {today(), idsArgument(itemIds)}));
}

QList<InventoryEntry> InventoryService::getStockSnapshot(int limit, const std::optional<ListCursor> &after)
{
    // In name order straight from the index of names, so a first screen reads only its items.
    QVariantList args{today()};
    const QString sql = EntrySelect + pageAfter(after, u"i.name, i.id"_s, args, /*descending=*/false)
        + u" ORDER BY i.name ASC, i.id ASC LIMIT ?"_s;
    args << limit;
    return entriesOf(DatabaseService::instance().db().rawQuery(sql, args));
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
