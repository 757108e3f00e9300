#pragma once

#include "models/demand_entry.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStyledItemDelegate>

class DemandProvider;

// The open demand cut into a buyer-by-item grid.
namespace DemandGrid {

inline constexpr int ColumnsPerTable = 8;

// One buyer row: the buyer label and, per item id, the summed quantity and the unit.
struct ConsolidatedRow
{
    QString buyerLabel;
    QHash<qint64, double> quantities;
    QHash<qint64, QString> units;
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
    QList<qint64> entryIds; // the open entries, in list order
};

// Approved entries not yet converted, in list order.
QList<DemandEntry> openDemand(const QList<DemandEntry> &entries);
// Builds the grid from all entries; only the open demand counts.
Grid build(const QList<DemandEntry> &entries);
// The quantity as the grid writes it, with its unit.
QString quantityText(double quantity, const QString &unit);
// "Items {first}–{last}  ({k} of {n})" for table `index` (from 0) of `tableCount`.
QString tableLabel(int index, int tableCount, int columnCount);

} // namespace DemandGrid

// Status of an entry as its chip shows it.
enum class DemandStatus { Unapproved, Approved, Converted };
DemandStatus demandStatus(const DemandEntry &entry);
QString statusText(DemandStatus status);
QColor statusColor(DemandStatus status);

// The demand log: one row per entry of DemandProvider, following its changes row by row.
class DemandLogModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Date, Item, Buyer, Quantity, RecordedBy, Status, Actions, ColumnCount };
    enum Action { EditAction, ApproveAction, ConvertAction, DeleteAction };
    static constexpr int StatusRole = Qt::UserRole + 1;

    explicit DemandLogModel(QObject *parent = nullptr);

    // Follows the provider from now on (the model starts from its current list).
    void follow(DemandProvider *provider);
    void setAdmin(bool admin);
    bool isAdmin() const { return admin_; }

    const DemandEntry &entryAt(int row) const { return entries_.at(row); }
    // The actions a row offers to the signed-in user.
    QList<int> actionsFor(const DemandEntry &entry) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    DemandProvider *provider_ = nullptr;
    QList<DemandEntry> entries_;
    bool admin_ = false;
};

// Draws the status as a rounded pill with a light tint and a border of its colour.
class StatusChipDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// One table of the grid: every buyer row, the item columns [first, first + count), the totals.
class ConsolidatedGridModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum FixedColumn { Number, BuyerColumn, FirstItem };

    using QAbstractTableModel::QAbstractTableModel;

    void setGrid(const DemandGrid::Grid &grid, int firstColumn, int columnCount);
    int itemColumnCount() const { return int(columns_.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<DemandGrid::ConsolidatedRow> rows_;
    QList<DemandGrid::ItemCol> columns_;
    QHash<qint64, double> totals_;
};
