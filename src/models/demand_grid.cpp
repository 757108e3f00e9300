#include "models/demand_grid.h"

#include "utils/number_utils.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString NoBuyer = u"(No Buyer)"_s;
} // namespace

namespace DemandGrid {

QList<DemandEntry> openDemand(const QList<DemandEntry> &entries)
{
    QList<DemandEntry> open;
    for (const DemandEntry &e : entries)
        if (e.isApproved && !e.isConverted)
            open.append(e);
    return open;
}

QList<DemandEntry> openDemand(const DemandLog &log)
{
    QList<DemandEntry> open;
    for (qsizetype row = 0; row < log.size(); ++row)
        if (log.isApproved(row) && !log.isConverted(row))
            open.append(log.at(row));
    return open;
}

Grid build(const QList<DemandEntry> &entries, Scope scope)
{
    return build(DemandLog::fromEntries(entries), scope);
}

Grid build(const DemandLog &log, Scope scope)
{
    Grid grid;
    // Rows by the number of their buyer name: equal names, one row. Entries without a buyer
    // share the row of that label, as would a buyer of that very name.
    const int noBuyerKey = log.textKey(NoBuyer);
    QHash<int, qsizetype> rowOf;
    QHash<qint64, qsizetype> lastOfItem; // the log row of the item's last open entry
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log.isConverted(i) || (scope == Scope::Open && !log.isApproved(i)))
            continue;
        grid.entryIds.append(log.id(i));
        const QString &name = log.buyerName(i);
        int key = name.isEmpty() ? noBuyerKey : log.buyerNameKey(i);
        if (key < 0)
            key = -2; // no buyer, and no buyer of that name either
        auto it = rowOf.constFind(key);
        if (it == rowOf.cend()) {
            it = rowOf.insert(key, grid.rows.size());
            grid.rows.append({name.isEmpty() ? NoBuyer : name, {}, {}, true});
        }
        const qint64 itemId = log.itemId(i);
        const double quantity = log.quantity(i);
        ConsolidatedRow &row = grid.rows[*it];
        row.approved = row.approved && log.isApproved(i);
        row.quantities[itemId] += quantity;
        row.units[itemId] = log.itemUnit(i);
        grid.totals[itemId] += quantity;
        lastOfItem[itemId] = i;
    }
    // The last entry seen names the column.
    grid.columns.reserve(lastOfItem.size());
    for (auto it = lastOfItem.cbegin(); it != lastOfItem.cend(); ++it)
        grid.columns.append({it.key(), log.itemName(*it), log.itemUnit(*it)});
    // Plain code-unit order: upper case before lower case.
    std::sort(grid.columns.begin(), grid.columns.end(), [](const ItemCol &a, const ItemCol &b) {
        const int order = QString::compare(a.itemName, b.itemName, Qt::CaseSensitive);
        return order != 0 ? order < 0 : a.itemId < b.itemId;
    });
    return grid;
}

QString quantityText(double quantity, const QString &unit)
{
    return formatQty(quantity) + u' ' + unit;
}

QString tableLabel(int index, int tableCount, int columnCount)
{
    const int first = index * ColumnsPerTable + 1;
    const int last = std::min(columnCount, (index + 1) * ColumnsPerTable);
    return u"Items %1–%2  (%3 of %4)"_s.arg(formatCount(first), formatCount(last), formatCount(index + 1), formatCount(tableCount));
}

} // namespace DemandGrid
