#include "sections/purchases/purchase_models.h"

#include "theme/app_theme.h"
#include "widgets/stock_widgets.h"
#include "utils/csv_export.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString Dash = u"—"_s;

QString qtyWithUnit(double qty, const QString &unit)
{
    return unit.isEmpty() ? formatQty(qty) : formatQty(qty) + u' ' + unit;
}

} // namespace

QColor remainingColor(const Purchase &lot)
{
    if (lot.isArchived)
        return mutedColor();
    const double share = lot.quantity > 0 ? lot.remainingQty() / lot.quantity : 0.0;
    if (share > 0.5)
        return StatusColors::Green;
    if (share > 0.15)
        return StatusColors::Orange;
    return StatusColors::Red;
}

QColor expiryColor(ExpiryState state)
{
    switch (state) {
    case ExpiryState::Expired:
        return AppTheme::current().error;
    case ExpiryState::Expiring:
        return StatusColors::Orange;
    default:
        return {};
    }
}

// --- by lot

LotTableModel::LotTableModel(QObject *parent)
    : KeyedTableModel({left(u"Date"_s), left(u"Item"_s), right(u"Purchased"_s), right(u"Sold"_s), right(u"Damage"_s),
                       right(u"Returned"_s), right(u"Remaining"_s), right(u"Price/Unit"_s), right(u"Total"_s),
                       left(u"Expiry"_s), left(u"Actions"_s)},
                      parent)
{
}

void LotTableModel::setLots(const QList<Purchase> &lots, bool showArchived)
{
    if (showArchived != showArchived_) {
        // The other list: the rows shown so far have nothing to keep.
        beginResetModel();
        lots_ = lots;
        showArchived_ = showArchived;
        endResetModel();
        return;
    }
    replaceRows(lots_, lots, [](const Purchase &p) { return p.id; });
}

int LotTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(lots_.size());
}

QVariant LotTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Purchase &lot = lots_.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Date:
            return formatDate(lot.purchaseDate);
        case Item:
            return newLots_.contains(lot.id) ? lot.itemName + u"  · New"_s : lot.itemName;
        case Purchased:
            return qtyWithUnit(lot.quantity, lot.itemUnit);
        case Sold:
            return qtyWithUnit(lot.soldQty, lot.itemUnit);
        case Damage:
            return lot.lossQty > 0 ? qtyWithUnit(lot.lossQty, lot.itemUnit) : Dash;
        case Returned:
            return lot.returnQty > 0 ? qtyWithUnit(lot.returnQty, lot.itemUnit) : Dash;
        case Remaining:
            return qtyWithUnit(lot.remainingQty(), lot.itemUnit);
        case PricePerUnit:
            return formatCurrency(lot.purchasePrice);
        case Total:
            return formatCurrency(lot.quantity * lot.purchasePrice);
        case Expiry:
            return lot.expiryDate.isEmpty() ? Dash : formatDate(lot.expiryDate);
        default:
            return {};
        }
    case Qt::ForegroundRole:
        switch (column) {
        case Expiry: {
            const QColor color = expiryColor(expiryState(lot.expiryDate, QDate::currentDate(), warningDays_));
            return color.isValid() ? QVariant(color) : QVariant();
        }
        case Sold:
            return mutedColor();
        case Damage:
            return lot.lossQty > 0 ? QVariant(StatusColors::Red) : QVariant();
        case Returned:
            return lot.returnQty > 0 ? QVariant(StatusColors::Blue) : QVariant();
        case Remaining:
            return remainingColor(lot);
        default:
            return {};
        }
    case Qt::BackgroundRole:
        if (newLots_.contains(lot.id)) {
            // Laid over the row's own colour, so that it shows on the dark card as on the light one.
            QColor mark = StatusColors::Teal;
            mark.setAlphaF(0.2);
            return mark;
        }
        return {};
    case Qt::ToolTipRole:
        if (newLots_.contains(lot.id))
            return u"Recorded just now; sorted by date on the next reload"_s;
        if (column == Expiry) {
            switch (expiryState(lot.expiryDate, QDate::currentDate(), warningDays_)) {
            case ExpiryState::Expired:
                return expiredLotMessage(lot.expiryDate);
            case ExpiryState::Expiring:
                return u"Expires within %1 days"_s.arg(warningDays_);
            default:
                return {};
            }
        }
        return {};
    case Qt::FontRole:
        if (column == Item)
            return weightedFont(QFont::Medium);
        if (column == Remaining || column == Total)
            return weightedFont(QFont::Bold);
        if (column == Expiry && expiryState(lot.expiryDate, QDate::currentDate(), warningDays_) == ExpiryState::Expired)
            return weightedFont(QFont::Bold);
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(column);
    case CsvValueRole:
        switch (column) {
        case Date:
            return lot.purchaseDate;
        case Item:
            return lot.itemName;
        case Purchased:
            return lot.quantity;
        case Sold:
            return lot.soldQty;
        case Damage:
            return lot.lossQty;
        case Returned:
            return lot.returnQty;
        case Remaining:
            return lot.remainingQty();
        case PricePerUnit:
            return csvMoney(lot.purchasePrice);
        case Total:
            return csvMoney(lot.quantity * lot.purchasePrice);
        case Expiry:
            return lot.expiryDate;
        default:
            return {};
        }
    case RowActionsDelegate::ActionsRole: {
        if (column != Actions)
            return {};
        QList<int> actions;
        if (!showArchived_ && lot.remainingQty() > 0)
            actions << DamageAction << ReturnAction << ExpiryAction;
        actions << SalesLogAction;
        return QVariant::fromValue(actions);
    }
    default:
        return {};
    }
}

// --- consolidated

ConsolidatedModel::ConsolidatedModel(QObject *parent)
    : ColumnTableModel({left(u"Date"_s), left(u"Item"_s), left(u"Unit"_s), right(u"Purchased Qty"_s),
                        right(u"Remaining Qty"_s), right(u"Total Value"_s)},
                       parent)
{
}

void ConsolidatedModel::setLots(const QList<Purchase> &lots, bool complete)
{
    beginResetModel();
    complete_ = complete;
    if (complete) {
        rows_ = consolidate(lots);
    } else {
        // The newest lots only, in date order: every date but the oldest one read is whole; that
        // one and the total wait for the rest.
        qsizetype whole = lots.size();
        while (whole > 0 && lots.at(whole - 1).purchaseDate == lots.constLast().purchaseDate)
            --whole;
        rows_ = consolidate(lots.first(whole));
    }
    total_ = consolidatedTotal(rows_);
    endResetModel();
}

int ConsolidatedModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || rows_.isEmpty() ? 0 : int(rows_.size()) + (complete_ ? 1 : 0);
}

QVariant ConsolidatedModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const bool isTotal = index.row() == rows_.size();
    const ConsolidatedRow &row = isTotal ? total_ : rows_.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Date:
            return isTotal ? row.purchaseDate : formatDate(row.purchaseDate);
        case Item:
            return row.itemName;
        case Unit:
            return row.unit;
        case PurchasedQty:
            return formatQty(row.purchasedQty);
        case RemainingQty:
            return formatQty(row.remainingQty);
        case TotalValue:
            return formatCurrency(row.totalValue);
        default:
            return {};
        }
    case Qt::ForegroundRole:
        if (column == RemainingQty && !isTotal)
            return row.remainingQty > 0 ? StatusColors::Green : StatusColors::Red;
        return {};
    case Qt::BackgroundRole:
        if (isTotal) {
            QColor shade = AppTheme::current().primaryContainer;
            shade.setAlphaF(0.28);
            return shade;
        }
        return {};
    case Qt::FontRole:
        if (isTotal || column == RemainingQty || column == TotalValue)
            return weightedFont(QFont::Bold);
        if (column == Item)
            return weightedFont(QFont::Medium);
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(column);
    case CsvValueRole:
        switch (column) {
        case Date:
            return row.purchaseDate;
        case Item:
            return row.itemName;
        case Unit:
            return row.unit;
        case PurchasedQty:
            return row.purchasedQty;
        case RemainingQty:
            return row.remainingQty;
        case TotalValue:
            return csvMoney(row.totalValue);
        default:
            return {};
        }
    default:
        return {};
    }
}

// --- return log

ReturnLogModel::ReturnLogModel(QObject *parent)
    : ColumnTableModel(
          {left(u"Return Date"_s), left(u"Item"_s), right(u"Return Qty"_s), left(u"Reason"_s), left(u"Returned By"_s)},
          parent)
{
}

void ReturnLogModel::setReturns(const QList<PurchaseReturn> &returns)
{
    beginResetModel();
    returns_ = returns;
    endResetModel();
}

int ReturnLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(returns_.size());
}

QVariant ReturnLogModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const PurchaseReturn &r = returns_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ReturnDate:
            return formatDate(r.returnDate);
        case Item:
            return r.itemName;
        case ReturnQty:
            return qtyWithUnit(r.returnQty, r.itemUnit);
        case Reason:
            return r.reason.isEmpty() ? Dash : r.reason;
        case ReturnedBy:
            return r.returnedByName;
        default:
            return {};
        }
    case Qt::FontRole:
        return index.column() == Item ? QVariant(weightedFont(QFont::Medium)) : QVariant();
    case Qt::TextAlignmentRole:
        return columnAlignment(index.column());
    case CsvValueRole:
        switch (index.column()) {
        case ReturnDate:
            return r.returnDate;
        case Item:
            return r.itemName;
        case ReturnQty:
            return r.returnQty;
        case Reason:
            return r.reason;
        case ReturnedBy:
            return r.returnedByName;
        default:
            return {};
        }
    default:
        return {};
    }
}

// --- sales log

SalesLogModel::SalesLogModel(QObject *parent)
    : ColumnTableModel({left(u"Date"_s), left(u"Buyer"_s), right(u"Qty"_s), right(u"Price/Unit"_s), right(u"Amount"_s),
                        left(u"Receipt#"_s), left(u"Sold By"_s)},
                       parent)
{
}

void SalesLogModel::setSales(const QList<Sale> &sales)
{
    beginResetModel();
    sales_ = sales;
    endResetModel();
}

int SalesLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(sales_.size());
}

QVariant SalesLogModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Sale &s = sales_.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Date:
            return formatDate(s.saleDate);
        case Buyer:
            return s.buyerName.isEmpty() ? Dash : s.buyerName;
        case Qty:
            return qtyWithUnit(s.quantity, s.itemUnit);
        case PricePerUnit:
            return formatCurrency(s.salePricePerUnit);
        case Amount:
            return formatCurrency(fromPaise(lineAmountPaise(s.quantity, s.salePricePerUnit)));
        case Receipt:
            return s.receiptNumber;
        case SoldBy:
            return s.soldByName;
        default:
            return {};
        }
    case Qt::FontRole:
        if (column == Amount)
            return weightedFont(QFont::Bold);
        if (column == Receipt) {
            QFont font = weightedFont(QFont::Normal);
            font.setPointSizeF(font.pointSizeF() * 0.85);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(column);
    default:
        return {};
    }
}
