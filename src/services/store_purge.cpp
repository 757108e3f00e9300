#include "services/database_service.h"

using namespace Qt::StringLiterals;

// The purge of records older than a date, and the count of what it would delete.
namespace {
QString cutoffText(const QDateTime &cutoff)
{
    return cutoff.toString(Qt::ISODate).left(10);
}
} // namespace

TableCounts DatabaseService::countDataOlderThan(const QDateTime &cutoff)
{
    const QString text = cutoffText(cutoff);
    auto count = [&](const QString &sql) { return db().scalar(sql, {text}).toLongLong(); };
    return {
        {u"sales"_s, count(u"SELECT COUNT(*) AS n FROM sales WHERE sale_date < ?"_s)},
        {u"purchases"_s, count(u"SELECT COUNT(*) AS n FROM purchases WHERE purchase_date < ?"_s)},
        {u"purchase_returns"_s, count(u"SELECT COUNT(*) AS n FROM purchase_returns WHERE return_date < ?"_s)},
        {u"demand_log"_s, count(u"SELECT COUNT(*) AS n FROM demand_log WHERE demand_date < ?"_s)},
    };
}

TableCounts DatabaseService::purgeDataOlderThan(const QDateTime &cutoff)
{
    const QString text = cutoffText(cutoff);
    return db().transaction([&](StoreConnection &db) {
        TableCounts deleted;
        deleted.append({u"demand_log"_s, db.rawDelete(u"DELETE FROM demand_log WHERE demand_date < ?"_s, {text})});
        // Returns go with the days before, but for those refunded to a buyer's account (their
        // credit stays, as the credit sales do); a sale or a lot a kept return names stays with it.
        const QString oldReturns = u"SELECT r.id FROM sale_returns r WHERE r.return_date < ? AND NOT EXISTS "
                                   "(SELECT 1 FROM sale_return_refunds f WHERE f.return_id = r.id AND f.mode = 'credit')"_s;
        db.rawDelete(u"DELETE FROM sale_return_lines WHERE return_id IN ("_s + oldReturns + u')', {text});
        db.rawDelete(u"DELETE FROM sale_return_refunds WHERE return_id IN ("_s + oldReturns + u')', {text});
        db.rawDelete(u"DELETE FROM sale_returns WHERE return_date < ? AND id NOT IN (SELECT return_id FROM "
                     "sale_return_lines) AND id NOT IN (SELECT return_id FROM sale_return_refunds)"_s,
                     {text});
        deleted.append({u"sales"_s, db.rawDelete(u"DELETE FROM sales WHERE sale_date < ? "
                                                 "AND id NOT IN (SELECT sale_id FROM sale_return_lines)"_s,
                                                 {text})});
        // How those sales were paid goes with them, except what is still on a buyer's account:
        // their credit stays, as the payments received against it do.
        db.rawDelete(u"DELETE FROM sale_payments WHERE payment_date < ? AND mode != 'credit'"_s, {text});
        deleted.append({u"purchase_returns"_s,
                        db.rawDelete(u"DELETE FROM purchase_returns WHERE return_date < ?"_s, {text})});
        deleted.append({u"purchases"_s,
                        db.rawDelete(u"DELETE FROM purchases WHERE purchase_date < ? "
                                     "AND id NOT IN (SELECT purchase_id FROM sales WHERE purchase_id IS NOT NULL) "
                                     "AND id NOT IN (SELECT purchase_id FROM purchase_returns) "
                                     "AND id NOT IN (SELECT purchase_id FROM sale_return_lines "
                                     "WHERE purchase_id IS NOT NULL)"_s,
                                     {text})});
        // Rows by the thousand, and the items' kept stock with them: every list of them is read again.
        for (const QString &table : {u"demand_log"_s, u"sales"_s, u"sale_payments"_s, u"purchase_returns"_s,
                                     u"purchases"_s, u"item_stock_sums"_s, u"sale_returns"_s})
            db.noteWholeTable(table);
        return deleted;
    });
}
