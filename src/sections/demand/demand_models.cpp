/*
 * Supplies the demand tables with their cells. DemandLogModel holds no rows: it reads the
 * provider's log live and relays the provider's change signals as model signals, and
 * StatusChipDelegate paints the status it exposes. ConsolidatedGridModel instead keeps a copy of a
 * finished grid and presents it as one flat model, in which several tables stand one below the
 * other when there are too many items for one. Its cells are found by arithmetic on the row and
 * column, so rowKind(), itemAt() and data() must agree on the layout.
 */
#include "sections/demand/demand_models.h"

#include "providers/demand_provider.h"
#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"
#include "theme/icons.h"
#include "widgets/stock_widgets.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Stands for a missing value in both models.
const QString Dash = u"—"_s;
} // namespace


// --- status

DemandStatus demandStatus(const DemandEntry &entry)
{
    // Converted is tested first, so an entry that is both approved and converted counts as
    // converted.
    if (entry.isConverted)
        return DemandStatus::Converted;
    return entry.isApproved ? DemandStatus::Approved : DemandStatus::Unapproved;
}

QString statusText(DemandStatus status)
{
    // There is no default case, so a compiler can warn when a status is added. The return after
    // the switch also covers a number cast to the enum that matches no enumerator.
    switch (status) {
    case DemandStatus::Converted:
        return u"Converted"_s;
    case DemandStatus::Approved:
        return u"Approved"_s;
    case DemandStatus::Unapproved:
        break;
    }
    return u"Unapproved"_s;
}

QColor statusColor(DemandStatus status)
{
    // Built like statusText(): Unapproved and any unknown value share the final return.
    switch (status) {
    case DemandStatus::Converted:
        return StatusColors::Teal;
    case DemandStatus::Approved:
        return StatusColors::Green;
    case DemandStatus::Unapproved:
        break;
    }
    return StatusColors::Orange;
}

// --- log

DemandLogModel::DemandLogModel(QObject *parent)
    : ColumnTableModel({left(u"Date"_s), left(u"Item"_s), left(u"Buyer"_s), right(u"Quantity"_s),
                        left(u"Recorded By"_s), left(u"Status"_s), left(u"Actions"_s)},
                       parent)
{
}

void DemandLogModel::follow(DemandProvider *provider)
{
    // The provider must not be null, as its log is read below. The swap happens inside a reset, so
    // views drop their indexes into the old rows.
    beginResetModel();
    if (provider_)
        disconnect(provider_, nullptr, this, nullptr);
    provider_ = provider;
    endResetModel();
    const ListSignals *rows = &provider->log();
    // The row signals come from an object of their own, so disconnecting the provider does not
    // cover them. Dropping both first also keeps a second call with the same provider from
    // doubling the connections.
    if (rows_)
        disconnect(rows_, nullptr, this, nullptr);
    rows_ = rows;
    // log() reads the provider directly, so Qt's rule that begin calls precede a change and end
    // calls follow it is met by relaying the provider's own before and after signals.
    connect(rows, &ListSignals::aboutToReset, this, [this] { beginResetModel(); });
    connect(rows, &ListSignals::resetDone, this, [this] { endResetModel(); });
    connect(rows, &ListSignals::aboutToInsert, this, [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(rows, &ListSignals::inserted, this, [this] { endInsertRows(); });
    connect(rows, &ListSignals::aboutToRemove, this, [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(rows, &ListSignals::removed, this, [this] { endRemoveRows(); });
    connect(rows, &ListSignals::rowsChanged, this,
            [this](int first, int last) { emit dataChanged(index(first, 0), index(last, ColumnCount - 1)); });
    connect(provider, &DemandProvider::rowActionsChanged, this, [this] {
        // A change in the permitted actions leaves the rows as they are, so repainting one column
        // is enough. An empty log has no last row to build an index from.
        if (rowCount() > 0)
            emit dataChanged(index(0, Actions), index(rowCount() - 1, Actions));
    });
    // destroyed is emitted when the provider's own part is already gone, so the handler drops the
    // pointers without calling it. From then on log() returns the empty log.
    connect(provider, &QObject::destroyed, this, [this] {
        beginResetModel();
        provider_ = nullptr;
        rows_ = nullptr;
        endResetModel();
    });
}

const DemandLog &DemandLogModel::log() const
{
    // A shared empty log lets callers use the reference without testing for a provider.
    static const DemandLog none;
    return provider_ ? provider_->demands() : none;
}

DemandEntry DemandLogModel::entryAt(int row) const
{
    // The row must be valid; it is not checked here.
    return log().at(row);
}

QList<int> DemandLogModel::actionsFor(const DemandEntry &entry) const
{
    return actionsFor(entry.isApproved, entry.isConverted);
}

QList<int> DemandLogModel::actionsFor(bool approved, bool converted) const
{
    QList<int> actions;
    // Without a provider there are no actions. They become plain ints because
    // RowActionsDelegate::ActionsRole carries a list of int.
    if (provider_)
        for (const DemandRowAction action : provider_->rowActions(approved, converted))
            actions << int(action);
    return actions;
}

int DemandLogModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(log().size());
}

QVariant DemandLogModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const DemandLog &log = this->log();
    const int row = index.row();
    const int column = index.column();
    // Repeats the rule of demandStatus() on the log's separate columns, which avoids building a
    // whole DemandEntry for a cell. Both must change together. As a lambda it runs just for the
    // roles that need it.
    const auto status = [&] {
        if (log.isConverted(row))
            return DemandStatus::Converted;
        return log.isApproved(row) ? DemandStatus::Approved : DemandStatus::Unapproved;
    };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (column) {
        case Date:
            return formatDate(log.demandDate(row));
        case Item:
            return log.itemName(row);
        case Buyer:
            return log.buyerName(row).isEmpty() ? Dash : log.buyerName(row);
        case Quantity:
            return QString(formatQty(log.quantity(row)) + u' ' + log.itemUnit(row));
        case RecordedBy:
            return log.recordedByName(row);
        case Status:
            return statusText(status());
        case Actions:
            // The column shows no text, as the delegate draws its buttons, but a screen reader
            // still gets a name.
            return role == Qt::AccessibleTextRole ? u"Actions"_s : QVariant();
        default:
            return {};
        }
    case Qt::FontRole:
        if (column == Item)
            return weightedFont(QFont::Medium);
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(column);
    // Answered for any column, so a delegate can ask whichever cell it paints.
    case StatusRole:
        return int(status());
    case RowActionsDelegate::ActionsRole:
        if (column == Actions)
            return QVariant::fromValue(actionsFor(log.isApproved(row), log.isConverted(row)));
        return {};
    default:
        return {};
    }
}

void StatusChipDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cell without its text (QStyledItemDelegate::paint would fill the text in again).
    QStyleOptionViewItem plain = option;
    // Fills in the style option from the model, text included, which is why the text is cleared
    // after this call and not before.
    initStyleOption(&plain, index);
    plain.text.clear();
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);

    // The status travels as an int and is cast back here; colour and text both follow from it.
    const auto status = static_cast<DemandStatus>(index.data(DemandLogModel::StatusRole).toInt());
    const QColor color = statusColor(status);
    const QString text = statusText(status);
    QFont font = option.font;
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    // Leaves 10 pixels on either side of the text and 3 above and below: text of 60 by 14 makes a
    // pill of 80 by 20.
    const int width = metrics.horizontalAdvance(text) + 20;
    const int height = metrics.height() + 6;
    const QRect pill(option.rect.left() + 8, option.rect.center().y() - height / 2, width, height);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    fill.setAlphaF(0.14);
    painter->setPen(QPen(color, 1));
    painter->setBrush(fill);
    // The half-pixel inset puts the one-pixel outline in the middle of its pixels, so it stays
    // sharp. A radius of half the height makes the ends round.
    painter->drawRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), height / 2.0, height / 2.0);
    painter->setFont(font);
    painter->setPen(AppTheme::tintText(color));
    painter->drawText(pill, Qt::AlignCenter, text);
    painter->restore();
}

// --- grid table

void ConsolidatedGridModel::setGrid(const DemandGrid::Grid &grid)
{
    // The layout figures change together with the data inside one reset, since rowCount() and
    // columnCount() are computed from them.
    beginResetModel();
    rows_ = grid.rows;
    columns_ = grid.columns;
    totals_ = grid.totals;
    const int items = int(columns_.size());
    // Division rounded up: with 6 columns per table, 13 items give (13 + 5) / 6 = 3 tables. No
    // items give 0 tables, and the model is then empty.
    tableCount_ = (items + DemandGrid::ColumnsPerTable - 1) / DemandGrid::ColumnsPerTable;
    // All tables share one width, so a last table with fewer items has blank slots at its end.
    slots_ = std::min(items, DemandGrid::ColumnsPerTable);
    endResetModel();
}

ConsolidatedGridModel::RowKind ConsolidatedGridModel::rowKind(int row) const
{
    // With several tables of 3 buyers, each takes 6 rows: offset 0 is the label, 1 the heading, 2
    // to 4 the buyers and 5 the totals. After the label is taken off, the totals row has offset 4,
    // which is greater than 3. A single table has no label row.
    int offset = row % rowsPerTable();
    if (tableCount_ > 1) {
        if (offset == 0)
            return LabelRow;
        --offset;
    }
    if (offset == 0)
        return HeadingRow;
    return offset > rows_.size() ? TotalsRow : BuyerRow;
}

QString ConsolidatedGridModel::tableLabel(int index) const
{
    return DemandGrid::tableLabel(index, tableCount_, int(columns_.size()));
}

const DemandGrid::ItemCol *ConsolidatedGridModel::itemAt(int row, int column) const
{
    // Null for the number, buyer and status columns and for the blank slots of the last table. The
    // pointer leads into columns_ and lasts until the next setGrid().
    const int slot = column - FirstItem;
    if (slot < 0 || slot >= slots_)
        return nullptr;
    // With 6 columns per table, slot 2 in the second table is item 1 * 6 + 2 = 8.
    const qsizetype item = qsizetype(row / rowsPerTable()) * DemandGrid::ColumnsPerTable + slot;
    return item < columns_.size() ? &columns_.at(item) : nullptr;
}

int ConsolidatedGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : tableCount_ * rowsPerTable();
}

int ConsolidatedGridModel::columnCount(const QModelIndex &parent) const
{
    // The extra column is the status, to the right of the item slots.
    return parent.isValid() || tableCount_ == 0 ? 0 : FirstItem + slots_ + 1;
}

Qt::ItemFlags ConsolidatedGridModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    // The arrows pass over the labels between the tables.
    if (rowKind(index.row()) == LabelRow)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant ConsolidatedGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = index.row();
    const int column = index.column();
    const RowKind kind = rowKind(row);
    const DemandGrid::ItemCol *item = itemAt(row, column);
    const bool isStatus = column == statusColumn();
    const ThemeColors &c = AppTheme::current();
    // Answered before the row kinds part ways, so it works for every valid cell.
    if (role == RowKindRole)
        return int(kind);

    if (kind == LabelRow) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // The label is given once, in the first column's cell; the others stay empty.
            return column == Number ? tableLabel(row / rowsPerTable()) : QVariant();
        case Qt::FontRole:
            return weightedFont(QFont::DemiBold);
        case Qt::ForegroundRole:
            return mutedColor();
        case Qt::TextAlignmentRole:
            return int(Qt::AlignLeft | Qt::AlignBottom);
        default:
            return {};
        }
    }

    if (kind == HeadingRow) {
        switch (role) {
        case Qt::DisplayRole:
            if (column == Number)
                return u"#"_s;
            if (column == BuyerColumn)
                return u"Buyer"_s;
            return item ? QVariant(item->itemName) : QVariant();
        case Qt::AccessibleTextRole:
        // The tooltip gives an item's full name where a narrow heading may cut it off. The number
        // and buyer columns have an accessible name but no tooltip.
        case Qt::ToolTipRole:
            if (isStatus)
                return u"Status"_s;
            if (role == Qt::AccessibleTextRole && column == Number)
                return u"Number"_s;
            if (role == Qt::AccessibleTextRole && column == BuyerColumn)
                return u"Buyer"_s;
            return item ? QVariant(item->itemName) : QVariant();
        case Qt::DecorationRole:
            if (isStatus)
                return Icons::pixmap("check_circle"_icon, 18, mutedColor());
            return {};
        case Qt::FontRole:
            return weightedFont(item ? QFont::Bold : QFont::DemiBold);
        case Qt::TextAlignmentRole:
            if (column == BuyerColumn)
                return int(Qt::AlignLeft | Qt::AlignVCenter);
            return int(Qt::AlignCenter);
        case Qt::BackgroundRole:
            return c.surfaceContainerHigh;
        case Qt::ForegroundRole:
            return c.onSurface;
        default:
            return {};
        }
    }

    const bool totals = kind == TotalsRow;
    // Takes off the heading row and, with several tables, the label row: offset 2 is then buyer 0.
    // On the totals row the result equals rows_.size(), one past the end, so rows_ may be indexed
    // only when totals is false.
    const int buyer = (row % rowsPerTable()) - (tableCount_ > 1 ? 2 : 1);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (column == Number)
            return totals ? QVariant() : QVariant(QString::number(buyer + 1));
        if (column == BuyerColumn)
            return totals ? u"TOTAL"_s : rows_.at(buyer).buyerLabel;
        if (item) {
            // Read out of its column, a cell names its item.
            const QString prefix = role == Qt::AccessibleTextRole ? item->itemName + u": "_s : QString();
            if (totals)
                return QString(prefix + DemandGrid::quantityText(totals_.value(item->itemId), item->unit));
            const DemandGrid::ConsolidatedRow &r = rows_.at(buyer);
            const auto it = r.quantities.constFind(item->itemId);
            // An item the buyer did not ask for has no entry and shows the dash, spoken as "None";
            // an entry that exists is always printed as a quantity.
            if (it == r.quantities.cend())
                return role == Qt::AccessibleTextRole ? QString(prefix + u"None"_s) : Dash;
            // A buyer's cell takes the unit kept in that row, whereas the totals take it from the
            // item column.
            return QString(prefix + DemandGrid::quantityText(*it, r.units.value(item->itemId)));
        }
        if (isStatus && !totals && role == Qt::AccessibleTextRole)
            return u"Approved"_s;
        return {};
    case Qt::DecorationRole:
        // Buyer rows carry a fixed check mark, spoken as "Approved" above; the totals row has
        // none.
        if (isStatus && !totals)
            return Icons::pixmap("check_circle"_icon, 18, StatusColors::Green);
        return {};
    case Qt::TextAlignmentRole:
        if (column == BuyerColumn)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    case Qt::FontRole:
        if (column == BuyerColumn)
            return weightedFont(totals ? QFont::Bold : QFont::DemiBold);
        if (totals && item)
            return weightedFont(QFont::DemiBold);
        return {};
    case Qt::ForegroundRole:
        if (totals && column == BuyerColumn)
            return c.primary;
        // Uses the same test as the display text, so exactly the cells with a dash are muted.
        // Testing totals first keeps buyer from being used out of range.
        if (!totals && item && !rows_.at(buyer).quantities.contains(item->itemId))
            return mutedColor();
        return {};
    case Qt::BackgroundRole:
        if (totals) {
            QColor tint = c.primary;
            // A light tint sets the totals apart while the text stays readable on it.
            tint.setAlphaF(0.10);
            return tint;
        }
        return {};
    default:
        return {};
    }
}

QVariant ConsolidatedGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The view shows no header: each table carries its own heading row. These name the
    // columns for assistive technology.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() || role != Qt::DisplayRole)
        return {};
    if (section == Number)
        return u"#"_s;
    if (section == BuyerColumn)
        return u"Buyer"_s;
    if (section == statusColumn())
        return u"Status"_s;
    // One column holds a different item in each table, so it is named by position: the first item
    // column is "Item 1".
    return u"Item %1"_s.arg(section - FirstItem + 1);
}
