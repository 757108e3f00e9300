#include "sections/customers/buyer_table_model.h"

#include "utils/csv_export.h"
#include "widgets/stock_widgets.h"

using namespace Qt::StringLiterals;

void BuyerTableModel::setBuyers(const QList<Buyer> &buyers)
{
    replaceRows(buyers_, buyers, [](const Buyer &b) { return b.id; });
}

void BuyerTableModel::setAdmin(bool admin)
{
    if (admin_ == admin)
        return;
    // The actions column comes and goes with the role.
    beginResetModel();
    admin_ = admin;
    endResetModel();
}

int BuyerTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(buyers_.size());
}

int BuyerTableModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return admin_ ? ColumnCount : Actions;
}

QVariant BuyerTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Buyer &b = buyers_.at(index.row());
    const auto orDash = [](const QString &text) { return text.isEmpty() ? u"-"_s : text; };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case Name:
            return b.name;
        case Phone:
            return orDash(b.phone);
        case Address:
            return orDash(QString(b.address).replace(u'\n', u' '));
        default:
            return {};
        }
    case CsvValueRole:
        switch (index.column()) {
        case Name:
            return b.name;
        case Phone:
            return b.phone;
        case Address:
            return b.address;
        default:
            return {};
        }
    case Qt::ToolTipRole:
        if (index.column() == Address && !b.address.isEmpty())
            return b.address;
        return {};
    case Qt::FontRole:
        if (index.column() == Name)
            return weightedFont(QFont::Medium);
        return {};
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case RowActionsDelegate::ActionsRole:
        if (index.column() == Actions && admin_)
            return QVariant::fromValue(QList<int>{EditAction, DeleteAction});
        return QVariant::fromValue(QList<int>{});
    default:
        return {};
    }
}

QVariant BuyerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return u"Name"_s;
    case Phone:
        return u"Phone"_s;
    case Address:
        return u"Address"_s;
    case Actions:
        return u"Actions"_s;
    default:
        return {};
    }
}
