#include "services/report_service.h"

#include "services/database_service.h"
#include "services/kept_totals.h"
#include "services/store_connection.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

using namespace Qt::StringLiterals;

ReportService &ReportService::instance()
{
    static ReportService service;
    return service;
}

DashboardStats ReportService::getStats(const QString &from, const QString &to)
{
    // Read from the kept totals: a day's row per day of the range, and per item the rows of its
    // whole years, its other whole months and its edge days, so that the whole history costs a
    // few rows per item and day.
    // Returns to suppliers are few (a few a week) and are read as they are.
    StoreConnection &db = DatabaseService::instance().db();
    const KeptTotals::Span span = KeptTotals::span(from, to);
    const QVariantList range{from, to};
    DashboardStats stats;

    const Rows totals = db.rawQuery(u"SELECT TOTAL(revenue) AS revenue, TOTAL(cost) AS cost, TOTAL(damage) AS damage, "
                                    "TOTAL(bought) AS bought, TOTAL(purchases) AS cnt "
                                    "FROM day_sums WHERE day BETWEEN ? AND ?"_s,
                                    range);
    const Row &t = totals.first();
    stats.revenue = t.toReal(u"revenue"_s);
    stats.cost = t.toReal(u"cost"_s);
    stats.transactionCount = qRound(db.scalar(KeptTotals::transactionCountSql(), range).toDouble());
    stats.purchaseCount = qRound(t.toReal(u"cnt"_s));
    const double returned = db.scalar(u"SELECT COALESCE(SUM(r.return_qty * p.purchase_price), 0) "
                                      "FROM purchase_returns r JOIN purchases p ON p.id = r.purchase_id "
                                      "WHERE r.return_date BETWEEN ? AND ?"_s,
                                      range)
                                .toDouble();
    stats.purchaseTotal = t.toReal(u"bought"_s) - returned;
    stats.profit = stats.revenue - stats.cost - t.toReal(u"damage"_s);

    // Column by column: a row per day of the range, years of them for the whole history.
    db.forEachStep(u"SELECT day, revenue, cost, sold_qty FROM day_sums WHERE day BETWEEN ? AND ? AND lines > 0 "
                   "ORDER BY day ASC"_s,
                   range, [&stats](SQLite::Statement &q) {
                       stats.dailyStats.append({StoreConnection::text(q, 0), q.getColumn(1).getDouble(),
                                                q.getColumn(2).getDouble(), q.getColumn(3).getDouble()});
                   });

    const Rows top = db.rawQuery(u"SELECT i.name AS item_name, t.revenue AS revenue, t.cnt AS cnt FROM "
                                 "(SELECT item_id, TOTAL(revenue) AS revenue, SUM(lines) AS cnt FROM ("_s
                                     + KeptTotals::itemRowsSql()
                                     + u") GROUP BY item_id HAVING SUM(lines) > 0) t "
                                       "JOIN items i ON i.id = t.item_id "
                                       "ORDER BY t.revenue DESC LIMIT 6"_s,
                                 span.args());
    for (const Row &row : top)
        stats.topItems.append(ItemStat::fromMap(row));
    return stats;
}

QList<PnlItemRow> ReportService::getPnlReport(const QString &from, const QString &to)
{
    // The range's figures per item from the kept totals; the all-time stock of the items
    // listed from their kept stock sums.
    static const QString sql =
        u"WITH r AS (SELECT item_id, TOTAL(sold_qty) AS sold_qty, TOTAL(revenue) AS sale_value, "
        "TOTAL(cost) AS pv_of_sold, TOTAL(loss_qty) AS loss_qty, TOTAL(damage) AS loss_value, "
        "SUM(lines) AS lines, SUM(purchases) AS purchases FROM ("_s
        + KeptTotals::itemRowsSql()
        + u") GROUP BY item_id) "
          "SELECT i.name AS item_name, i.unit AS unit, r.sold_qty AS sold_qty, r.sale_value AS sale_value, "
          "r.pv_of_sold AS pv_of_sold, r.loss_qty AS loss_qty, r.loss_value AS loss_value, "
          "COALESCE(k.quantity - k.loss_qty - k.sold_qty - k.return_qty, 0) AS inventory_on_hand "
          "FROM r JOIN items i ON i.id = r.item_id AND i.is_active = 1 "
          "LEFT JOIN item_stock_sums k ON k.item_id = i.id "
          "WHERE r.lines > 0 OR r.purchases > 0 "
          "ORDER BY i.name ASC"_s;
    // Column by column: a row for every item sold in the range, on every change of range.
    QList<PnlItemRow> report;
    DatabaseService::instance().db().forEachStep(sql, KeptTotals::span(from, to).args(), [&report](SQLite::Statement &q) {
        PnlItemRow p;
        p.itemName = StoreConnection::text(q, 0);
        p.unit = StoreConnection::text(q, 1);
        p.soldQty = q.getColumn(2).getDouble();
        p.saleValue = q.getColumn(3).getDouble();
        p.pvOfSold = q.getColumn(4).getDouble();
        p.lossQty = q.getColumn(5).getDouble();
        p.lossValue = q.getColumn(6).getDouble();
        p.inventoryOnHand = q.getColumn(7).getDouble();
        report.append(std::move(p));
    });
    return report;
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
        "GROUP BY u.buyer_id, u.item_id "
        "ORDER BY b.name ASC, i.name ASC"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql, {from, to, from, to});
    QList<DemandVsSaleRow> list;
    list.reserve(rows.size());
    for (const Row &row : rows)
        list.append(DemandVsSaleRow::fromMap(row));
    return list;
}
