#include "sections/inventory/inventory_table_model.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/stock_widgets.h"
#include "utils/csv_export.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"

#include <QDate>

using namespace Qt::StringLiterals;

InventoryTableModel::InventoryTableModel(QObject *parent)
    : KeyedTableModel({left(u"Item"_s), left(u"Unit"_s), right(u"Purchased"_s), right(u"Damaged"_s), right(u"Sold"_s),
                       right(u"Returned"_s), right(u"Expired"_s), right(u"Stock On Hand"_s), right(u"Est. Value"_s)},
                      parent)
{
}

void InventoryTableModel::setEntries(const QList<InventoryEntry> &entries)
{
    replaceRows(entries_, entries, [](const InventoryEntry &e) { return e.itemId; });
}

int InventoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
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
        case Expired:
            return formatQty(e.totalExpired);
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
        case Expired:
            return e.totalExpired;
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
        if (column == Expired && e.totalExpired > 0)
            return StatusColors::Red;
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
        return columnAlignment(column);
    default:
        return {};
    }
}

// --- expiring lots

ExpiringLotsModel::ExpiringLotsModel(QObject *parent)
    : KeyedTableModel({left(u"Item"_s), left(u"Purchased"_s), left(u"Expiry"_s), right(u"Remaining"_s),
                       right(u"Value"_s), left(u"Actions"_s)},
                      parent)
{
}

void ExpiringLotsModel::setLots(const QList<Purchase> &lots)
{
    replaceRows(lots_, lots, [](const Purchase &p) { return p.id; });
}

int ExpiringLotsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(lots_.size());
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
        return columnAlignment(column);
    case RowActionsDelegate::ActionsRole:
        if (column != Actions || !expired)
            return {};
        return QVariant::fromValue(QList<int>{WriteOffAction});
    default:
        return {};
    }
}
