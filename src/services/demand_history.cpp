#include "services/demand_history.h"

#include "services/database_service.h"
#include "utils/date_utils.h"

using namespace Qt::StringLiterals;

QList<DemandEntry> getDemandHistoryForItem(qint64 itemId)
{
    const QString since = isoTimestamp(QDateTime::currentDateTime().addSecs(-90LL * 24 * 3600)).left(10);
    static const QString sql =
        u"SELECT d.*, i.name AS item_name, i.unit AS item_unit, r.display_name AS recorded_by_name, "
        "a.display_name AS approved_by_name, b.name AS buyer_name FROM demand_log d "
        "JOIN items i ON i.id = d.item_id JOIN users r ON r.id = d.recorded_by "
        "LEFT JOIN users a ON a.id = d.approved_by LEFT JOIN buyers b ON b.id = d.buyer_id "
        "WHERE d.item_id = ? AND d.demand_date >= ? ORDER BY d.demand_date ASC"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql, {itemId, since});
    QList<DemandEntry> entries;
    entries.reserve(rows.size());
    for (const Row &row : rows)
        entries.append(DemandEntry::fromMap(row));
    return entries;
}
