/*
 * Turns demand and sale rows into table cells: text, fonts, colours, tints and the status badge
 * are worked out from the row whenever data() is asked, with nothing cached. The two status
 * functions give the badge its word and colour. Rows appear in the order handed to setRows(), and
 * that order decides where a buyer's name is shown.
 */
#include "sections/sales/demand_vs_sale_model.h"

#include "theme/app_theme.h"
#include "utils/number_utils.h"
#include "widgets/badge_delegate.h"
#include "widgets/stock_widgets.h"

#include <QFont>

using namespace Qt::StringLiterals;

// The first test that holds decides, and a row passing none of them is taken as having no demand.
// demandStatusColor() tests in the same order, so a change here belongs there too.
QString demandStatusText(const DemandVsSaleRow &row)
{
    if (row.noSale())
        return u"No Sale"_s;
    if (row.isPartial())
        return u"Partial"_s;
    if (row.isFullyMet())
        return u"Met"_s;
    return u"No Demand"_s;
}

QColor demandStatusColor(const DemandVsSaleRow &row)
{
    if (row.noSale())
        return StatusColors::Red;
    if (row.isPartial())
        return StatusColors::Orange;
    if (row.isFullyMet())
        return StatusColors::Green;
    return StatusColors::Blue;
}

DemandVsSaleModel::DemandVsSaleModel(QObject *parent)
    : ColumnTableModel({left(u"Buyer"_s), left(u"Item"_s), left(u"Unit"_s), right(u"Demanded"_s), right(u"Sold"_s),
                        right(u"Shortfall"_s), left(u"Status"_s)},
                       parent)
{
}

// A full reset, after which views read everything again. The argument may be the model's own
// rows(), so the list must not be cleared before it is assigned.
void DemandVsSaleModel::setRows(const QList<DemandVsSaleRow> &rows)
{
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

QVariant DemandVsSaleModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const DemandVsSaleRow &r = rows_[index.row()];
    const int column = index.column();
    // Only the row just above is compared, so a buyer's rows must be adjacent: for A, A, B the
    // names show on rows 0 and 2, but A, B, A shows all three.
    const bool firstOfBuyer = index.row() == 0 || rows_[index.row() - 1].buyerName != r.buyerName;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Buyer: return firstOfBuyer ? r.buyerName : QString();
        case Item: return r.itemName;
        case Unit: return r.unit;
        case Demanded: return r.hasDemand() ? formatQty(r.demandedQty) : u"—"_s;
        case Sold: return r.hasSale() ? formatQty(r.soldQty) : u"—"_s;
        // A shortfall within the tolerance counts as none, here and in the font and colour below.
        case Shortfall: return r.shortfall() > DemandVsSaleRow::Tolerance ? formatQty(r.shortfall()) : u"—"_s;
        case Status: return demandStatusText(r);
        }
        return {};
    case Qt::AccessibleTextRole:
        // The buyer is named on every row for a screen reader.
        return column == Buyer ? r.buyerName : data(index, Qt::DisplayRole);
    case Qt::TextAlignmentRole:
        return columnAlignment(column);
    case Qt::FontRole:
        switch (column) {
        case Buyer: return weightedFont(QFont::Bold);
        case Item: return weightedFont(QFont::Medium);
        case Sold: return r.hasSale() ? QVariant(weightedFont(QFont::DemiBold)) : QVariant();
        case Shortfall:
            return r.shortfall() > DemandVsSaleRow::Tolerance ? QVariant(weightedFont(QFont::DemiBold)) : QVariant();
        }
        return {};
    case Qt::ForegroundRole:
        switch (column) {
        case Unit: return mutedColor();
        case Demanded: return r.hasDemand() ? QVariant() : QVariant(mutedColor());
        case Sold:
            if (!r.hasSale())
                return mutedColor();
            if (r.isPartial())
                return StatusColors::Orange;
            if (r.isFullyMet())
                return StatusColors::Green;
            return {};
        case Shortfall: return r.shortfall() > DemandVsSaleRow::Tolerance ? StatusColors::Red : mutedColor();
        }
        return {};
    // The column is not looked at, so the tint runs across the whole row. A partial row is tinted
    // red although its badge is orange, and one without demand stays plain.
    case Qt::BackgroundRole:
        if (r.noSale() || r.isPartial())
            return AppTheme::tint(StatusColors::Red);
        if (r.isFullyMet())
            return AppTheme::tint(StatusColors::Green);
        return {};
    case BadgeDelegate::BadgeColorRole:
        return column == Status ? QVariant(demandStatusColor(r)) : QVariant();
    }
    return {};
}
