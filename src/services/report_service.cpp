#include "services/report_service.h"

#include "services/database_service.h"

using namespace Qt::StringLiterals;

ReportService &ReportService::instance()
{
    static ReportService service;
    return service;
}

DashboardStats ReportService::getStats(const QString &from, const QString &to)
{
    // Each query reads one covering index over its date column, so a day costs as little on
    // a long history as on a short one.
    StoreConnection &db = DatabaseService::instance().db();
    const QVariantList range{from, to};
    DashboardStats stats;

    const Rows sales = db.rawQuery(u"SELECT COALESCE(SUM(quantity * sale_price_per_unit), 0) AS revenue, "
                                   "COALESCE(SUM(quantity * purchase_price_ref), 0) AS cost, "
                                   "COUNT(DISTINCT transaction_id) AS cnt "
                                   "FROM sales WHERE sale_date BETWEEN ? AND ?"_s,
                                   range);
    const Row &s = sales.first();
    stats.revenue = s.toReal(u"revenue"_s);
    stats.cost = s.toReal(u"cost"_s);
    stats.transactionCount = s.toInt(u"cnt"_s);

    const Rows purchases = db.rawQuery(u"SELECT COALESCE(SUM(loss_qty * purchase_price), 0) AS total_damage_value, "
                                       "COALESCE(SUM(quantity * purchase_price), 0) AS total, "
                                       "COUNT(*) AS cnt "
                                       "FROM purchases WHERE purchase_date BETWEEN ? AND ?"_s,
                                       range);
    const Row &p = purchases.first();
    const double damage = p.toReal(u"total_damage_value"_s);
    stats.purchaseCount = p.toInt(u"cnt"_s);

    const double returned = db.scalar(u"SELECT COALESCE(SUM(r.return_qty * p.purchase_price), 0) "
                                      "FROM purchase_returns r JOIN purchases p ON p.id = r.purchase_id "
                                      "WHERE r.return_date BETWEEN ? AND ?"_s,
                                      range)
                                .toDouble();
    stats.purchaseTotal = p.toReal(u"total"_s) - returned;
    stats.profit = stats.revenue - stats.cost - damage;

    const Rows days = db.rawQuery(u"SELECT sale_date AS date, "
                                  "COALESCE(SUM(quantity * sale_price_per_unit), 0) AS revenue, "
                                  "COALESCE(SUM(quantity * purchase_price_ref), 0) AS cost, "
                                  "COALESCE(SUM(quantity), 0) AS sold_qty "
                                  "FROM sales WHERE sale_date BETWEEN ? AND ? "
                                  "GROUP BY sale_date ORDER BY sale_date ASC"_s,
                                  range);
    stats.dailyStats.reserve(days.size());
    for (const Row &row : days)
        stats.dailyStats.append(DailyStat::fromMap(row));

    const Rows top = db.rawQuery(u"SELECT i.name AS item_name, t.revenue AS revenue, t.cnt AS cnt FROM "
                                 "(SELECT item_id, COALESCE(SUM(quantity * sale_price_per_unit), 0) AS revenue, "
                                 "COUNT(*) AS cnt FROM sales WHERE sale_date BETWEEN ? AND ? GROUP BY item_id) t "
                                 "JOIN items i ON i.id = t.item_id "
                                 "ORDER BY t.revenue DESC LIMIT 6"_s,
                                 range);
    for (const Row &row : top)
        stats.topItems.append(ItemStat::fromMap(row));
    return stats;
}

QList<PnlItemRow> ReportService::getPnlReport(const QString &from, const QString &to)
{
    // The range's sales and purchases are grouped first. The all-time stock of the items listed
    // comes from the kept sums of their archived lots, plus their open lots (few at any time,
    // each listed item's read from the index of open lots) and the sales recorded without a
    // lot, so it costs as much on five years as on one.
    static const QString sql =
        u"WITH ps AS (SELECT item_id, SUM(quantity) AS sold_qty, "
        "SUM(quantity * sale_price_per_unit) AS sale_value, SUM(quantity * purchase_price_ref) AS pv_of_sold "
        "FROM sales WHERE sale_date BETWEEN ? AND ? GROUP BY item_id), "
        "pp AS (SELECT item_id, SUM(loss_qty) AS loss_qty, SUM(loss_qty * purchase_price) AS loss_value "
        "FROM purchases WHERE purchase_date BETWEEN ? AND ? GROUP BY item_id), "
        "listed AS (SELECT item_id FROM ps UNION SELECT item_id FROM pp), "
        "open_lots AS (SELECT p.item_id, SUM(p.quantity) - SUM(p.loss_qty) "
        "- COALESCE(SUM((SELECT SUM(s.quantity) FROM sales s WHERE s.purchase_id = p.id)), 0) "
        "- COALESCE(SUM((SELECT SUM(r.return_qty) FROM purchase_returns r WHERE r.purchase_id = p.id)), 0) "
        "AS on_hand FROM listed x CROSS JOIN purchases p ON p.item_id = x.item_id AND p.is_archived = 0 "
        "GROUP BY p.item_id), "
        "unlotted AS (SELECT item_id, SUM(quantity) AS sold_qty FROM sales WHERE purchase_id IS NULL "
        "GROUP BY item_id) "
        "SELECT i.name AS item_name, i.unit AS unit, "
        "COALESCE(ps.sold_qty, 0) AS sold_qty, COALESCE(ps.sale_value, 0) AS sale_value, "
        "COALESCE(ps.pv_of_sold, 0) AS pv_of_sold, "
        "COALESCE(pp.loss_qty, 0) AS loss_qty, COALESCE(pp.loss_value, 0) AS loss_value, "
        "COALESCE(k.quantity - k.loss_qty - k.sold_qty - k.return_qty, 0) + COALESCE(o.on_hand, 0) "
        "- COALESCE(n.sold_qty, 0) AS inventory_on_hand "
        "FROM listed l JOIN items i ON i.id = l.item_id AND i.is_active = 1 "
        "LEFT JOIN ps ON ps.item_id = i.id LEFT JOIN pp ON pp.item_id = i.id "
        "LEFT JOIN archived_item_sums k ON k.item_id = i.id "
        "LEFT JOIN open_lots o ON o.item_id = i.id LEFT JOIN unlotted n ON n.item_id = i.id "
        "ORDER BY i.name ASC"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql, {from, to, from, to});
    QList<PnlItemRow> report;
    report.reserve(rows.size());
    for (const Row &row : rows)
        report.append(PnlItemRow::fromMap(row));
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
