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

QVariant alignment(bool right)
{
    return int((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

QVariant totalsBackground()
{
    return AppTheme::current().surfaceContainerHigh;
}

} // namespace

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
        total_.lossValue += r.lossValue;
        total_.pvOfSold += r.pvOfSold;
    }
    endResetModel();
}

int ItemPnlModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || rows_.isEmpty() ? 0 : int(rows_.size()) + 1;
}

int ItemPnlModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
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
        case Number: return totals ? QString() : QString::number(index.row() + 1);
        case Item: return totals ? u"TOTAL"_s : r.itemName;
        case Unit: return totals ? QString() : r.unit;
        case SoldQty: return formatQty(r.soldQty);
        case StockOnHand: return formatQty(r.inventoryOnHand);
        case DmgQty: return formatQty(r.lossQty);
        case SaleValue: return formatCurrency(r.saleValue);
        case DmgValue: return formatCurrency(r.lossValue);
        case CostOfSold: return formatCurrency(r.pvOfSold);
        case ProfitLoss: return formatCurrency(std::abs(r.profitLoss()));
        }
        return {};
    case BadgeDelegate::BadgeColorRole:
        return totals && column == ProfitLoss ? QVariant(profitColor(r.profitLoss())) : QVariant();
    case Qt::TextAlignmentRole:
        return alignment(column == Number || column >= SoldQty);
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
            return QString((r.profitLoss() >= 0 ? u"Profit "_s : u"Loss "_s) + formatCurrency(std::abs(r.profitLoss())));
        return data(index, Qt::DisplayRole);
    }
    return {};
}

QVariant ItemPnlModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    static const QStringList headers{u"#"_s,          u"Item"_s,          u"Unit"_s,           u"Sold\nQty"_s,
                                     u"Stock\non Hand"_s, u"Dmg\nQty"_s,   u"Sale\nValue"_s,    u"Dmg\nValue"_s,
                                     u"Cost\nof Sold"_s, u"Profit /\nLoss"_s};
    if (role == Qt::DisplayRole)
        return headers[section];
    if (role == Qt::TextAlignmentRole)
        return alignment(section == Number || section >= SoldQty);
    if (role == Qt::FontRole)
        return weightedFont(QFont::Bold);
    return {};
}

void DatePnlModel::setDays(const QList<DailyStat> &days)
{
    beginResetModel();
    days_ = days;
    total_ = DailyStat{};
    for (const DailyStat &d : days_) {
        total_.soldQty += d.soldQty;
        total_.revenue += d.revenue;
        total_.cost += d.cost;
    }
    endResetModel();
}

int DatePnlModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || days_.isEmpty() ? 0 : int(days_.size()) + 1;
}

int DatePnlModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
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
        case Date: return totals ? u"TOTAL"_s : formatDate(d.date);
        case SoldQty: return formatQty(d.soldQty);
        case SaleAmount: return formatCurrency(d.revenue);
        case CostOfSold: return formatCurrency(d.cost);
        case ProfitLoss: return formatCurrency(std::abs(d.profit()));
        }
        return {};
    case BadgeDelegate::BadgeColorRole:
        return totals && column == ProfitLoss ? QVariant(profitColor(d.profit())) : QVariant();
    case Qt::TextAlignmentRole:
        return alignment(column != Date);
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

QVariant DatePnlModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    static const QStringList headers{u"Date"_s, u"Sold Qty"_s, u"Sale Amount"_s, u"Cost of Sold"_s,
                                     u"Profit / Loss"_s};
    if (role == Qt::DisplayRole)
        return headers[section];
    if (role == Qt::TextAlignmentRole)
        return alignment(section != Date);
    if (role == Qt::FontRole)
        return weightedFont(QFont::Bold);
    return {};
}
