#pragma once

#include "models/demand_entry.h"
#include "models/demand_log.h"

#include <QHash>
#include <QList>
#include <QString>

// The open demand cut into a buyer-by-item grid.
namespace DemandGrid {

inline constexpr int ColumnsPerTable = 8;

// One buyer row: the buyer label and, per item id, the summed quantity and the unit; whether
// every entry of the row is approved.
struct ConsolidatedRow
{
    QString buyerLabel;
    QHash<qint64, double> quantities;
    QHash<qint64, QString> units;
    bool approved = true;
};

// One item column.
struct ItemCol
{
    qint64 itemId = 0;
    QString itemName;
    QString unit;
};

struct Grid
{
    QList<ConsolidatedRow> rows;
    QList<ItemCol> columns; // by item name, upper case before lower case
    QHash<qint64, double> totals;
    QList<qint64> entryIds; // the entries counted, in list order
};

// What a grid counts: the open demand (approved, not converted; the demand section's grid),
// or every entry not converted (the consolidated demand report, with a status per buyer).
enum class Scope { Open, Unconverted };

// Approved entries not yet converted, in list order.
QList<DemandEntry> openDemand(const QList<DemandEntry> &entries);
QList<DemandEntry> openDemand(const DemandLog &log);
// Builds the grid from all entries; only those of the scope count.
Grid build(const QList<DemandEntry> &entries, Scope scope = Scope::Open);
Grid build(const DemandLog &log, Scope scope = Scope::Open);
// The quantity as the grid writes it, with its unit.
QString quantityText(double quantity, const QString &unit);
// "Items {first}–{last}  ({k} of {n})" for table `index` (from 0) of `tableCount`.
QString tableLabel(int index, int tableCount, int columnCount);

} // namespace DemandGrid
