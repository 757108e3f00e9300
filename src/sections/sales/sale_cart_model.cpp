#include "sections/sales/sale_cart_model.h"

#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "widgets/stock_widgets.h"

#include <QDate>

using namespace Qt::StringLiterals;

SaleCartModel::SaleCartModel(SaleTill *till, QObject *parent)
    : ColumnTableModel({left(u"#"_s), left(u"Item"_s), left(u"Purchase Lot"_s), centred(u"Quantity"_s),
                        right(u"Rate"_s), right(u"Amount"_s), left(QString())},
                       parent)
    , till_(till)
{
    connect(till_, &SaleTill::aboutToInsert, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(till_, &SaleTill::inserted, this, [this] { endInsertRows(); });
    connect(till_, &SaleTill::aboutToRemove, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(till_, &SaleTill::removed, this, [this] { endRemoveRows(); });
    connect(till_, &SaleTill::linesChanged, this,
            [this](int first, int last) { emit dataChanged(index(first, 0), index(last, ColumnCount - 1)); });
}

QVariant SaleCartModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const CartLine &l = lines().at(index.row());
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
            QString text = l.lot.supplier.isEmpty() ? date : date + u" · "_s + l.lot.supplier;
            if (!l.lot.expiryDate.isEmpty())
                text += u" · Expires "_s + formatDate(l.lot.expiryDate);
            return text;
        }
        case Quantity:
            if (role == Qt::AccessibleTextRole)
                return u"Quantity %1 %2"_s.arg(l.quantityText, l.lot.unit);
            return QString(l.quantityText + u' ' + l.lot.unit);
        case Rate:
            return formatCurrency(l.rate());
        case Amount: {
            // The line's amount after its discounts, with GST where the shop charges it; the
            // discount named beside it (and spoken) when there is one.
            const PricedLine priced = till_->bill().lines.value(index.row());
            const QString amount = formatCurrency(fromPaise(priced.amountPaise));
            if (priced.discountPaise() == 0)
                return amount;
            return u"%1 (\u2212%2)"_s.arg(amount, formatCurrency(fromPaise(priced.discountPaise())));
        }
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
        if (index.column() == Quantity)
            return u"Type over it or press F2 to change the quantity"_s;
        if (index.column() == Amount) {
            const PricedLine priced = till_->bill().lines.value(index.row());
            QStringList parts{u"List %1"_s.arg(formatCurrency(fromPaise(priced.listAmountPaise)))};
            if (priced.lineDiscountPaise)
                parts << u"line discount %1"_s.arg(formatCurrency(fromPaise(priced.lineDiscountPaise)));
            if (priced.billDiscountPaise)
                parts << u"share of the bill's discount %1"_s.arg(formatCurrency(fromPaise(priced.billDiscountPaise)));
            if (priced.charged)
                parts << u"GST %1 %2"_s.arg(gstRateText(priced.taxRateBp),
                                            formatCurrency(fromPaise(priced.taxPaise())));
            return QString(parts.join(u", "_s) + u"; F4 for a discount"_s);
        }
        return QVariant();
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
    till_->setQuantityText(index.row(), value.toString());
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
