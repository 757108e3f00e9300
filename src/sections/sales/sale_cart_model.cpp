#include "sections/sales/sale_cart_model.h"

#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"
#include "widgets/stock_widgets.h"

#include <QDate>

#include <cmath>

using namespace Qt::StringLiterals;

double saleRate(const PurchaseLot &lot, const Item &item)
{
    return lot.purchasePrice * (1 + item.profitMargin / 100);
}

double readQuantity(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

double CartLine::rate() const
{
    return saleRate(lot, item);
}

double CartLine::quantity() const
{
    return readQuantity(quantityText);
}

SaleCartModel::SaleCartModel(QObject *parent)
    : ColumnTableModel({left(u"#"_s), left(u"Item"_s), left(u"Purchase Lot"_s), centred(u"Quantity"_s),
                        right(u"Rate"_s), right(u"Amount"_s), left(QString())},
                       parent)
{
}

void SaleCartModel::append(const CartLine &line)
{
    const int row = int(lines_.size());
    beginInsertRows({}, row, row);
    lines_.append(line);
    endInsertRows();
    emit cartChanged();
}

int SaleCartModel::addOne(const Item &item, const PurchaseLot &lot)
{
    for (int row = 0; row < lines_.size(); ++row) {
        CartLine &line = lines_[row];
        if (line.lot.id != lot.id)
            continue;
        line.quantityText = formatQty(line.quantity() + 1);
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        emit cartChanged();
        return row;
    }
    append({item, lot, u"1"_s});
    return int(lines_.size()) - 1;
}

void SaleCartModel::removeLine(int row)
{
    if (row < 0 || row >= lines_.size())
        return;
    beginRemoveRows({}, row, row);
    lines_.removeAt(row);
    endRemoveRows();
    // Later lines move up: their numbers change.
    if (row < lines_.size())
        emit dataChanged(index(row, Number), index(int(lines_.size()) - 1, Number));
    emit cartChanged();
}

double SaleCartModel::total() const
{
    double sum = 0;
    for (const CartLine &l : lines_)
        sum += l.amount();
    return sum;
}

double SaleCartModel::availableForLot(const PurchaseLot &lot) const
{
    double inCart = 0;
    for (const CartLine &l : lines_)
        if (l.lot.id == lot.id)
            inCart += l.quantity();
    return lot.remainingQty() - inCart;
}

double SaleCartModel::availableForLine(int row) const
{
    const CartLine &line = lines_.at(row);
    return availableForLot(line.lot) + line.quantity();
}

QVariant SaleCartModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const CartLine &l = lines_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case Number:
            return QString::number(index.row() + 1);
        case ItemName:
            return l.item.name;
        case Lot: {
            const QString date = QDate::fromString(l.lot.purchaseDate.left(10), u"yyyy-MM-dd"_s).toString(u"dd MMM"_s);
            return l.lot.supplier.isEmpty() ? date : date + u" · "_s + l.lot.supplier;
        }
        case Quantity:
            if (role == Qt::AccessibleTextRole)
                return u"Quantity %1 %2"_s.arg(l.quantityText, l.lot.unit);
            return QString(l.quantityText + u' ' + l.lot.unit);
        case Rate:
            return formatCurrency(l.rate());
        case Amount:
            return formatCurrency(l.amount());
        case Remove:
            return role == Qt::AccessibleTextRole ? u"Remove (Delete)"_s : QVariant();
        default:
            return {};
        }
    case Qt::EditRole:
        return index.column() == Quantity ? QVariant(l.quantityText) : QVariant();
    case Qt::FontRole:
        return index.column() == Amount ? QVariant(weightedFont(QFont::DemiBold)) : QVariant();
    case Qt::TextAlignmentRole:
        return columnAlignment(index.column());
    case Qt::ToolTipRole:
        return index.column() == Quantity ? u"Type to change the quantity"_s : QVariant();
    case RowActionsDelegate::ActionsRole:
        return QVariant::fromValue(index.column() == Remove ? QList<int>{RemoveAction} : QList<int>{});
    default:
        return {};
    }
}

bool SaleCartModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != Quantity || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    CartLine &l = lines_[index.row()];
    const QString text = value.toString();
    if (text == l.quantityText)
        return true;
    l.quantityText = text;
    emit dataChanged(index, this->index(index.row(), Amount));
    emit cartChanged();
    return true;
}

Qt::ItemFlags SaleCartModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == Quantity)
        f |= Qt::ItemIsEditable;
    return f;
}
