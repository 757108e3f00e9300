#pragma once

#include "models/demand_entry.h"
#include "models/demand_grid.h"
#include "models/demand_log.h"
#include "widgets/column_table_model.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStyledItemDelegate>

class DemandProvider;
class ListSignals;


// Status of an entry as its chip shows it.
enum class DemandStatus { Unapproved, Approved, Converted };
DemandStatus demandStatus(const DemandEntry &entry);
QString statusText(DemandStatus status);
QColor statusColor(DemandStatus status);

// The demand log: one row per entry of DemandProvider, read from its list as it is and
// following its changes row by row.
class DemandLogModel final : public ColumnTableModel
{
    Q_OBJECT

public:
    enum Column { Date, Item, Buyer, Quantity, RecordedBy, Status, Actions, ColumnCount };
    enum Action {
        EditAction = int(DemandRowAction::Edit),
        ApproveAction = int(DemandRowAction::Approve),
        ConvertAction = int(DemandRowAction::Convert),
        DeleteAction = int(DemandRowAction::Delete)
    };
    static constexpr int StatusRole = Qt::UserRole + 1;

    explicit DemandLogModel(QObject *parent = nullptr);

    // Follows the provider from now on (the model starts from its current list).
    void follow(DemandProvider *provider);

    DemandEntry entryAt(int row) const;
    // The actions a row offers to the signed-in user, as the holder allows them.
    QList<int> actionsFor(const DemandEntry &entry) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const DemandLog &log() const;
    QList<int> actionsFor(bool approved, bool converted) const;

    DemandProvider *provider_ = nullptr;
    // The provider's log, whose rows the model follows.
    const ListSignals *rows_ = nullptr;
};

// Draws the status as a rounded pill with a light tint and a border of its colour.
class StatusChipDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The whole grid as one table, cut into tables of at most eight item columns laid one under
// the other. Each table is a label row (only when there are several tables), a heading row with
// the item names, one row per buyer and the totals row. Columns: "#", "Buyer", the item slots
// (eight, fewer when the grid has fewer items) and the status.
class ConsolidatedGridModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum FixedColumn { Number, BuyerColumn, FirstItem };
    enum RowKind { LabelRow, HeadingRow, BuyerRow, TotalsRow };
    static constexpr int RowKindRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void setGrid(const DemandGrid::Grid &grid);
    int tableCount() const { return tableCount_; }
    int itemSlots() const { return slots_; }
    int statusColumn() const { return FirstItem + slots_; }
    // The first row of table `index`: its label row, or its heading row when there is one table.
    int tableRow(int index) const { return index * rowsPerTable(); }
    int headingRow(int index) const { return tableRow(index) + (tableCount_ > 1 ? 1 : 0); }
    RowKind rowKind(int row) const;
    // "Items {first}–{last}  ({k} of {n})" of table `index`.
    QString tableLabel(int index) const;
    // The item in slot `column` of the table holding `row`; null for the empty slots of a short
    // last table and for the other columns.
    const DemandGrid::ItemCol *itemAt(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    int rowsPerTable() const { return (tableCount_ > 1 ? 1 : 0) + 1 + int(rows_.size()) + 1; }

    QList<DemandGrid::ConsolidatedRow> rows_;
    QList<DemandGrid::ItemCol> columns_;
    QHash<qint64, double> totals_;
    int tableCount_ = 0;
    int slots_ = 0;
};
