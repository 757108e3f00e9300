#include "sections/catalog/catalog_models.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/stock_widgets.h"
#include "models/pricing.h"
#include "utils/csv_export.h"
#include "utils/money.h"
#include "utils/number_utils.h"

using namespace Qt::StringLiterals;

CatalogTableModel::CatalogTableModel(QObject *parent)
    : KeyedTableModel({left(u"Item Name"_s), left(u"Code"_s), left(u"Description"_s), left(u"Unit"_s),
                       right(u"Margin %"_s), right(u"Price"_s), right(u"MRP"_s), left(u"HSN"_s), right(u"GST"_s),
                       left(u"Actions"_s)},
                      parent)
{
}

void CatalogTableModel::setItems(const QList<Item> &items)
{
    items_ = items;
    refilter();
}

void CatalogTableModel::setSearch(const QString &text)
{
    search_ = text;
    refilter();
}

void CatalogTableModel::setAdmin(bool admin)
{
    if (admin_ == admin)
        return;
    admin_ = admin;
    if (!shown_.isEmpty())
        emit dataChanged(index(0, Actions), index(int(shown_.size()) - 1, Actions));
}

void CatalogTableModel::refilter()
{
    QList<Item> shown;
    const QString needle = search_.toLower();
    for (const Item &item : items_)
        if (needle.isEmpty() || item.name.toLower().contains(needle) || item.code.toLower().contains(needle))
            shown.append(item);
    replaceRows(shown_, shown, [](const Item &i) { return i.id; });
}

QVariant CatalogTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Item &item = shown_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Name:
            return item.name;
        case Code:
            return item.code;
        case Description:
            return item.description;
        case Unit:
            return item.unit;
        case Margin:
            return QString(QString::number(item.profitMargin, 'f', 1) + u'%');
        case Price:
            return item.priceMode == PriceMode::Fixed && item.fixedPricePaise
                ? formatCurrency(fromPaise(*item.fixedPricePaise))
                : u"By margin"_s;
        case Mrp:
            return item.mrpPaise ? formatCurrency(fromPaise(*item.mrpPaise)) : QString();
        case Hsn:
            return item.hsn;
        case Gst:
            return gstRateText(item.gstRateBp);
        default:
            return {};
        }
    case Qt::FontRole:
        if (index.column() == Name)
            return weightedFont(QFont::Medium);
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(index.column());
    case CsvValueRole:
        switch (index.column()) {
        case Name:
            return item.name;
        case Code:
            return item.code;
        case Description:
            return item.description;
        case Unit:
            return item.unit;
        case Margin:
            return item.profitMargin;
        // As the import reads them back: rupees, the code, the rate in percent.
        case Price:
            return item.priceMode == PriceMode::Fixed && item.fixedPricePaise
                ? QVariant(fromPaise(*item.fixedPricePaise))
                : QVariant();
        case Mrp:
            return item.mrpPaise ? QVariant(fromPaise(*item.mrpPaise)) : QVariant();
        case Hsn:
            return item.hsn;
        case Gst:
            return item.gstRateBp / 100.0;
        default:
            return {};
        }
    case RowActionsDelegate::ActionsRole:
        if (index.column() == Actions && admin_)
            return QVariant::fromValue(QList<int>{EditAction, RemoveAction});
        return QVariant::fromValue(QList<int>{});
    default:
        return {};
    }
}

CsvPreviewModel::CsvPreviewModel(QObject *parent)
    : ColumnTableModel({left(u"#"_s), left(u"Name"_s), left(u"Unit"_s), right(u"Margin %"_s), left(u"Status"_s)},
                       parent)
{
}

void CsvPreviewModel::setRows(const QList<CsvItemRow> &rows)
{
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

QVariant CsvPreviewModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const CsvItemRow &row = rows_.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case RowNumber:
            return row.rowNumber;
        case Name:
            return row.name.isEmpty() ? u"(empty)"_s : row.name;
        case Unit:
            return row.unit;
        case Margin:
            return QString(QString::number(row.margin, 'f', 1) + u'%');
        default:
            return {};
        }
    case DescriptionRole:
        return row.description;
    case Qt::ForegroundRole:
        if (column == Name && row.name.isEmpty())
            return StatusColors::Red;
        return {};
    case Qt::DecorationRole:
        if (column == Status)
            return row.warning.isEmpty() ? Icons::icon("check_circle"_icon, 18, StatusColors::Green)
                                         : Icons::icon("warning"_icon, 18, StatusColors::Orange);
        return {};
    case Qt::ToolTipRole:
        if (column == Status && !row.warning.isEmpty())
            return row.warning;
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(column);
    default:
        return {};
    }
}
