#include "sections/inventory/inventory_table_model.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/stock_widgets.h"
#include "utils/csv_export.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"

#include <QDate>

using namespace Qt::StringLiterals;

void InventoryTableModel::setEntries(const QList<InventoryEntry> &entries)
{
    replaceRows(entries_, entries, [](const InventoryEntry &e) { return e.itemId; });
}

int InventoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

int InventoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant InventoryTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const InventoryEntry &e = entries_.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Item:
            return e.itemName;
        case Unit:
            return e.unit;
        case Purchased:
            return formatQty(e.totalPurchased);
        case Damaged:
            return formatQty(e.totalDamaged);
        case Sold:
            return formatQty(e.totalSold);
        case Returned:
            return formatQty(e.totalReturned);
        case StockOnHand:
            return formatQty(e.stockOnHand());
        case EstValue:
            return formatCurrency(e.stockValue());
        default:
            return {};
        }
    case CsvValueRole:
        switch (column) {
        case Item:
            return e.itemName;
        case Unit:
            return e.unit;
        case Purchased:
            return e.totalPurchased;
        case Damaged:
            return e.totalDamaged;
        case Sold:
            return e.totalSold;
        case Returned:
            return e.totalReturned;
        case StockOnHand:
            return e.stockOnHand();
        case EstValue:
            return csvMoney(e.stockValue());
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (column == Item && e.isLowStock())
            return Icons::icon("warning"_icon, 16, StatusColors::Red);
        return {};
    case Qt::ForegroundRole:
        if (column == StockOnHand)
            return e.isLowStock() ? StatusColors::Red : StatusColors::Green;
        return {};
    case Qt::BackgroundRole:
        if (e.isLowStock())
            return AppTheme::tint(StatusColors::Red);
        return {};
    case Qt::FontRole:
        if (column == Item)
            return weightedFont(QFont::Medium);
        if (column == StockOnHand)
            return weightedFont(QFont::Bold);
        return {};
    case Qt::TextAlignmentRole:
        return int((column >= Purchased ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant InventoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList headings{u"Item"_s,     u"Unit"_s,          u"Purchased"_s, u"Damaged"_s,
                                      u"Sold"_s,     u"Returned"_s,      u"Stock On Hand"_s, u"Est. Value"_s};
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return headings.at(section);
    if (role == Qt::TextAlignmentRole)
        return int((section >= Purchased ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

// --- expiring lots

void ExpiringLotsModel::setLots(const QList<Purchase> &lots)
{
    replaceRows(lots_, lots, [](const Purchase &p) { return p.id; });
}

int ExpiringLotsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(lots_.size());
}

int ExpiringLotsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ExpiringLotsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Purchase &lot = lots_.at(index.row());
    const int column = index.column();
    const bool expired = isExpired(lot.expiryDate, QDate::currentDate());
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Item:
            return lot.itemName;
        case Purchased:
            return formatDate(lot.purchaseDate);
        case Expiry:
            return formatDate(lot.expiryDate);
        case Remaining:
            return QString(formatQty(lot.remainingQty()) + u' ' + lot.itemUnit);
        case Value:
            return formatCurrency(lot.remainingQty() * lot.purchasePrice);
        default:
            return {};
        }
    case CsvValueRole:
        switch (column) {
        case Item:
            return lot.itemName;
        case Purchased:
            return lot.purchaseDate;
        case Expiry:
            return lot.expiryDate;
        case Remaining:
            return lot.remainingQty();
        case Value:
            return csvMoney(lot.remainingQty() * lot.purchasePrice);
        default:
            return {};
        }
    case Qt::ForegroundRole:
        if (column == Expiry)
            return expired ? AppTheme::current().error : StatusColors::Orange;
        return {};
    case Qt::ToolTipRole:
        if (column == Expiry && expired)
            return expiredLotMessage(lot.expiryDate);
        return {};
    case Qt::FontRole:
        if (column == Item)
            return weightedFont(QFont::Medium);
        if (column == Expiry && expired)
            return weightedFont(QFont::Bold);
        return {};
    case Qt::TextAlignmentRole:
        return int((column == Remaining || column == Value ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case RowActionsDelegate::ActionsRole:
        if (column != Actions || !expired)
            return {};
        return QVariant::fromValue(QList<int>{WriteOffAction});
    default:
        return {};
    }
}

QVariant ExpiringLotsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList headings{u"Item"_s, u"Purchased"_s, u"Expiry"_s, u"Remaining"_s, u"Value"_s, u"Actions"_s};
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return headings.at(section);
    if (role == Qt::TextAlignmentRole)
        return int((section == Remaining || section == Value ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}
