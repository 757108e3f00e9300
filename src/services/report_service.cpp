#include "services/report_service.h"

#include "models/pricing.h"
#include "services/database_service.h"
#include "services/kept_totals.h"
#include "services/store_connection.h"
#include "utils/money.h"

#include <QHash>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

ReportService &ReportService::instance()
{
    static ReportService service;
    return service;
}

namespace {

// One item's figures over a range, from the kept totals: every item sold or bought in it.
struct ItemTotals
{
    qint64 itemId = 0;
    bool active = false;
    qint64 lines = 0;
    PnlItemRow row;
};

// Per item the rows of its whole years, its other whole months and its edge days, so that the
// whole history costs a few rows per item; the all-time stock from the kept stock sums. By name.
// The rows are added up here, in the order read, rather than grouped by SQLite, which sorted
// every row of the span into a temporary tree first; the names come from one read of the items.
QList<ItemTotals> readItemTotals(StoreConnection &db, const QString &from, const QString &to, bool chargesGst)
{
    struct Sums
    {
        double soldQty = 0, cost = 0, lossQty = 0, damage = 0;
        qint64 amount = 0, taxable = 0, gst = 0, lines = 0, purchases = 0, returns = 0;
    };
    QHash<qint64, Sums> byItem;
    db.forEachStep(KeptTotals::itemRowsSql(), KeptTotals::span(from, to).args(), [&byItem](const StepRow &q) {
        Sums &s = byItem[q.integer(0)];
        s.soldQty += q.real(1);
        s.amount += q.integer(2);
        s.taxable += q.integer(3);
        s.gst += q.integer(4);
        s.cost += q.real(5);
        s.lines += q.integer(6);
        s.lossQty += q.real(7);
        s.damage += q.real(8);
        s.purchases += q.integer(9);
        s.returns += q.integer(10);
    });
    // Each with its name as the store orders names (byte by byte); the id after a tie.
    QList<std::pair<QByteArray, ItemTotals>> named;
    db.forEachStep(u"SELECT i.id, i.is_active, i.name, i.unit, "
                   "COALESCE(k.quantity - k.loss_qty - k.sold_qty - k.return_qty, 0) "
                   "FROM items i LEFT JOIN item_stock_sums k ON k.item_id = i.id"_s,
                   {}, [&](const StepRow &q) {
                       const qint64 id = q.integer(0);
                       const auto found = byItem.constFind(id);
                       if (found == byItem.cend() ||
                           (found->lines <= 0 && found->purchases <= 0 && found->returns <= 0))
                           return;
                       const Sums &s = *found;
                       ItemTotals t;
                       t.itemId = id;
                       t.active = q.integer(1) == 1;
                       t.lines = s.lines;
                       PnlItemRow &p = t.row;
                       p.itemName = q.text(2);
                       p.unit = q.text(3);
                       p.soldQty = s.soldQty;
                       p.saleValue = fromPaise(revenuePaise(chargesGst, s.amount, s.taxable));
                       p.gstCollected = fromPaise(s.gst);
                       p.pvOfSold = s.cost;
                       p.lossQty = s.lossQty;
                       p.lossValue = s.damage;
                       p.inventoryOnHand = q.real(4);
                       named.append({q.bytes(2).toByteArray(), std::move(t)});
                   });
    std::sort(named.begin(), named.end(), [](const auto &a, const auto &b) {
        const int c = a.first.compare(b.first);
        return c != 0 ? c < 0 : a.second.itemId < b.second.itemId;
    });
    QList<ItemTotals> items;
    items.reserve(named.size());
    for (auto &entry : named)
        items.append(std::move(entry.second));
    return items;
}

// Active items sold or bought in the range, by name.
QList<PnlItemRow> pnlRows(const QList<ItemTotals> &items)
{
    QList<PnlItemRow> rows;
    rows.reserve(items.size());
    for (const ItemTotals &t : items)
        if (t.active)
            rows.append(t.row);
    return rows;
}

// The six items with the highest revenue among those sold, inactive ones too.
QList<ItemStat> topItems(const QList<ItemTotals> &items)
{
    QList<const ItemTotals *> sold;
    for (const ItemTotals &t : items)
        if (t.lines > 0)
            sold.append(&t);
    std::stable_sort(sold.begin(), sold.end(), [](const ItemTotals *a, const ItemTotals *b) {
        if (a->row.saleValue != b->row.saleValue)
            return a->row.saleValue > b->row.saleValue;
        return a->itemId < b->itemId;
    });
    QList<ItemStat> top;
    for (qsizetype i = 0; i < sold.size() && i < 6; ++i)
        top.append({sold.at(i)->row.itemName, sold.at(i)->row.saleValue});
    return top;
}

// Everything of the dashboard but its items: read from the kept totals per day.
// Returns to suppliers are few (a few a week) and are read as they are.
DashboardStats rangeStats(StoreConnection &db, const QString &from, const QString &to, bool chargesGst)
{
    const QVariantList range{from, to};
    DashboardStats stats;
    stats.showsGst = chargesGst;
    // Sale figures net of the buyers' returns of the range.
    db.forEachStep(u"SELECT SUM(amount_paise - returned_paise), SUM(taxable_paise - returned_taxable_paise), "
                   "SUM(gst_paise - returned_gst_paise), TOTAL(cost - returned_cost), TOTAL(damage), "
                   "TOTAL(bought), TOTAL(purchases) FROM day_sums WHERE day BETWEEN ? AND ?"_s,
                   range, [&stats, chargesGst](const StepRow &q) {
                       stats.revenue = fromPaise(revenuePaise(chargesGst, q.integer(0), q.integer(1)));
                       stats.gstCollected = fromPaise(q.integer(2));
                       stats.cost = q.real(3);
                       stats.profit = stats.revenue - stats.cost - q.real(4);
                       stats.purchaseTotal = q.real(5);
                       stats.purchaseCount = qRound(q.real(6));
                   });
    stats.transactionCount = qRound(db.scalar(KeptTotals::transactionCountSql(), range).toDouble());
    stats.purchaseTotal -= db.scalar(u"SELECT COALESCE(SUM(r.return_qty * p.purchase_price), 0) "
                                     "FROM purchase_returns r JOIN purchases p ON p.id = r.purchase_id "
                                     "WHERE r.return_date BETWEEN ? AND ?"_s,
                                     range)
                               .toDouble();

    // Column by column: a row per day of the range, years of them for the whole history.
    db.forEachStep(u"SELECT day, amount_paise - returned_paise, taxable_paise - returned_taxable_paise, "
                   "gst_paise - returned_gst_paise, cost - returned_cost, sold_qty - returned_qty FROM day_sums "
                   "WHERE day BETWEEN ? AND ? AND (lines > 0 OR returns > 0) ORDER BY day ASC"_s,
                   range, [&stats, chargesGst](const StepRow &q) {
                       stats.dailyStats.append({q.text(0),
                                                fromPaise(revenuePaise(chargesGst, q.integer(1), q.integer(2))),
                                                q.real(4), q.real(5), fromPaise(q.integer(3))});
                   });
    return stats;
}

// Whether the shop charges GST now: its figures are then counted without the tax.
bool chargesGst(StoreConnection &db)
{
    return registrationFromKey(db.scalar(u"SELECT gst_registration FROM business WHERE id = 1"_s).toString()) ==
           GstRegistration::Regular;
}

} // namespace

QList<PnlItemRow> ReportService::getPnlReport(const QString &from, const QString &to)
{
    StoreConnection &db = DatabaseService::instance().db();
    return pnlRows(readItemTotals(db, from, to, chargesGst(db)));
}

std::pair<DashboardStats, QList<PnlItemRow>> ReportService::getDashboard(const QString &from, const QString &to)
{
    StoreConnection &db = DatabaseService::instance().db();
    const bool gst = chargesGst(db);
    DashboardStats stats = rangeStats(db, from, to, gst);
    const QList<ItemTotals> items = readItemTotals(db, from, to, gst);
    stats.topItems = topItems(items);
    return {std::move(stats), pnlRows(items)};
}

QList<DemandVsSaleRow> ReportService::getDemandVsSale(const QString &from, const QString &to)
{
    static const QString sql =
        u"SELECT u.buyer_id, b.name AS buyer_name, u.item_id, i.name AS item_name, i.unit AS unit, "
        "SUM(u.demanded_qty) AS demanded_qty, SUM(u.sold_qty) AS sold_qty FROM ("
        "SELECT buyer_id, item_id, SUM(quantity) AS demanded_qty, 0.0 AS sold_qty FROM demand_log "
        "WHERE demand_date BETWEEN ? AND ? AND buyer_id IS NOT NULL AND is_approved = 1 "
        "GROUP BY buyer_id, item_id "
        "UNION ALL "
        "SELECT buyer_id, item_id, 0.0 AS demanded_qty, SUM(quantity) AS sold_qty FROM sales "
        "WHERE sale_date BETWEEN ? AND ? AND buyer_id IS NOT NULL "
        "GROUP BY buyer_id, item_id) u "
        "JOIN buyers b ON b.id = u.buyer_id JOIN items i ON i.id = u.item_id "
        "GROUP BY u.buyer_id, u.item_id, b.id, i.id "
        "ORDER BY b.name ASC, i.name ASC"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql, {from, to, from, to});
    QList<DemandVsSaleRow> list;
    list.reserve(rows.size());
    for (const Row &row : rows)
        list.append(DemandVsSaleRow::fromMap(row));
    return list;
}
