#include "sections/dashboard/pnl_models.h"

#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"
#include "widgets/badge_delegate.h"
#include "widgets/stock_widgets.h"

#include <QFont>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QColor profitColor(double value)
{
    return value >= 0 ? StatusColors::Green : StatusColors::Red;
}

QVariant totalsBackground()
{
    return AppTheme::current().surfaceContainerHigh;
}

} // namespace

QVariant PnlTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::FontRole && orientation == Qt::Horizontal && section >= 0 && section < columnCount())
        return weightedFont(QFont::Bold);
    return ColumnTableModel::headerData(section, orientation, role);
}

ItemPnlModel::ItemPnlModel(QObject *parent)
    : PnlTableModel({right(u"#"_s), left(u"Item"_s), left(u"Unit"_s), right(u"Sold\nQty"_s), right(u"Stock\non Hand"_s),
                     right(u"Dmg\nQty"_s), right(u"Sale\nValue"_s), right(u"GST\ncollected"_s), right(u"Dmg\nValue"_s),
                     right(u"Cost\nof Sold"_s), right(u"Profit /\nLoss"_s)},
                    parent)
{
}

void ItemPnlModel::setRows(const QList<PnlItemRow> &rows)
{
    beginResetModel();
    rows_ = rows;
    total_ = PnlItemRow{};
    for (const PnlItemRow &r : rows_) {
        total_.soldQty += r.soldQty;
        total_.inventoryOnHand += r.inventoryOnHand;
        total_.lossQty += r.lossQty;
        total_.saleValue += r.saleValue;
        total_.gstCollected += r.gstCollected;
        total_.lossValue += r.lossValue;
        total_.pvOfSold += r.pvOfSold;
    }
    endResetModel();
}

int ItemPnlModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || rows_.isEmpty() ? 0 : int(rows_.size()) + 1;
}

QVariant ItemPnlModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const bool totals = index.row() == rows_.size();
    const PnlItemRow &r = totals ? total_ : rows_[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Number:
            return totals ? QString() : QString::number(index.row() + 1);
        case Item:
            return totals ? u"TOTAL"_s : r.itemName;
        case Unit:
            return totals ? QString() : r.unit;
        case SoldQty:
            return formatQty(r.soldQty);
        case StockOnHand:
            return formatQty(r.inventoryOnHand);
        case DmgQty:
            return formatQty(r.lossQty);
        case SaleValue:
            return formatCurrency(r.saleValue);
        case GstCollected:
            return formatCurrency(r.gstCollected);
        case DmgValue:
            return formatCurrency(r.lossValue);
        case CostOfSold:
            return formatCurrency(r.pvOfSold);
        case ProfitLoss:
            return formatCurrency(std::abs(r.profitLoss()));
        }
        return {};
    case BadgeDelegate::BadgeColorRole:
        return totals && column == ProfitLoss ? QVariant(profitColor(r.profitLoss())) : QVariant();
    case Qt::TextAlignmentRole:
        return columnAlignment(column);
    case Qt::FontRole:
        if (totals || column == ProfitLoss)
            return weightedFont(QFont::Bold);
        return column == Item ? QVariant(weightedFont(QFont::Medium)) : QVariant();
    case Qt::ForegroundRole:
        return column == ProfitLoss ? QVariant(profitColor(r.profitLoss())) : QVariant();
    case Qt::BackgroundRole:
        return totals ? totalsBackground() : QVariant();
    case Qt::AccessibleTextRole:
        if (column == ProfitLoss)
            return QString((r.profitLoss() >= 0 ? u"Profit "_s : u"Loss "_s) +
                           formatCurrency(std::abs(r.profitLoss())));
        return data(index, Qt::DisplayRole);
    }
    return {};
}

DatePnlModel::DatePnlModel(QObject *parent)
    : PnlTableModel({left(u"Date"_s), right(u"Sold Qty"_s), right(u"Sale Amount"_s), right(u"GST collected"_s),
                     right(u"Cost of Sold"_s), right(u"Profit / Loss"_s)},
                    parent)
{
}

void DatePnlModel::setDays(const QList<DailyStat> &days)
{
    beginResetModel();
    days_ = days;
    total_ = DailyStat{};
    for (const DailyStat &d : days_) {
        total_.soldQty += d.soldQty;
        total_.revenue += d.revenue;
        total_.gstCollected += d.gstCollected;
        total_.cost += d.cost;
    }
    endResetModel();
}

int DatePnlModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || days_.isEmpty() ? 0 : int(days_.size()) + 1;
}

QVariant DatePnlModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const bool totals = index.row() == days_.size();
    const DailyStat &d = totals ? total_ : days_[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Date:
            return totals ? u"TOTAL"_s : formatDate(d.date);
        case SoldQty:
            return formatQty(d.soldQty);
        case SaleAmount:
            return formatCurrency(d.revenue);
        case GstCollected:
            return formatCurrency(d.gstCollected);
        case CostOfSold:
            return formatCurrency(d.cost);
        case ProfitLoss:
            return formatCurrency(std::abs(d.profit()));
        }
        return {};
    case BadgeDelegate::BadgeColorRole:
        return totals && column == ProfitLoss ? QVariant(profitColor(d.profit())) : QVariant();
    case Qt::TextAlignmentRole:
        return columnAlignment(column);
    case Qt::FontRole:
        return totals || column == ProfitLoss ? QVariant(weightedFont(QFont::Bold)) : QVariant();
    case Qt::ForegroundRole:
        return column == ProfitLoss ? QVariant(profitColor(d.profit())) : QVariant();
    case Qt::BackgroundRole:
        return totals ? totalsBackground() : QVariant();
    case Qt::AccessibleTextRole:
        if (column == ProfitLoss)
            return QString((d.profit() >= 0 ? u"Profit "_s : u"Loss "_s) + formatCurrency(std::abs(d.profit())));
        return data(index, Qt::DisplayRole);
    }
    return {};
}
