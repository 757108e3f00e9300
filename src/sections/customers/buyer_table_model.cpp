/*
 * Holds the buyers behind a flat table and answers a view's role queries and the CSV export from
 * one list. The list is kept in display order, so a row number indexes it directly. New lists and
 * sort requests both pass through sorted(), which expects its input in name order, and the buyer
 * id identifies a row across either change. The role flag decides which actions each row offers.
 */
#include "sections/customers/buyer_table_model.h"

#include "utils/csv_export.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "widgets/stock_widgets.h"

#include <algorithm>

using namespace Qt::StringLiterals;

BuyerTableModel::BuyerTableModel(QObject *parent)
    : KeyedTableModel({left(u"Name"_s), left(u"Phone"_s), left(u"Address"_s), right(u"Dues"_s), left(u"Actions"_s)},
                      parent, Headings::Unaligned)
{
}

void BuyerTableModel::setBuyers(const QList<Buyer> &buyers)
{
    replaceRows(buyers_, sorted(buyers), [](const Buyer &b) { return b.id; });
}

QList<Buyer> BuyerTableModel::sorted(QList<Buyer> buyers) const
{
    // The register comes by name; a stable sort keeps that order among equal dues.
    if (sortColumn_ == Dues)
        std::stable_sort(buyers.begin(), buyers.end(), [this](const Buyer &a, const Buyer &b) {
            return sortOrder_ == Qt::AscendingOrder ? a.duesPaise < b.duesPaise : a.duesPaise > b.duesPaise;
        });
    else if (sortOrder_ == Qt::DescendingOrder)
        std::reverse(buyers.begin(), buyers.end());
    return buyers;
}

void BuyerTableModel::sort(int column, Qt::SortOrder order)
{
    // Phone, Address and Actions fall back to Name, still honouring the requested order.
    const int by = column == Dues ? Dues : Name;
    if (by == sortColumn_ && order == sortOrder_)
        return;
    // The current list may be reversed or in dues order, so name order is rebuilt first; otherwise
    // sorted() could reverse an already reversed list.
    QList<Buyer> byName = buyers_;
    std::stable_sort(byName.begin(), byName.end(), [](const Buyer &a, const Buyer &b) { return a.name < b.name; });
    emit layoutAboutToBeChanged();
    // Read after layoutAboutToBeChanged, because views may create persistent indexes in response
    // to it.
    const QModelIndexList before = persistentIndexList();
    QList<qint64> keys;
    for (const QModelIndex &index : before)
        keys.append(buyers_.at(index.row()).id);
    sortColumn_ = by;
    sortOrder_ = order;
    buyers_ = sorted(byName);
    // Moves selections along with their buyers. With dues A 0, B 500, C 200, sorting highest first
    // gives B, C, A, so an index on C goes from row 2 to row 1.
    QHash<qint64, int> rowOf;
    for (int row = 0; row < buyers_.size(); ++row)
        rowOf.insert(buyers_.at(row).id, row);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rowOf.value(keys.at(i)), before.at(i).column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void BuyerTableModel::setAdmin(bool admin)
{
    // Without this check every redraw would reset the model and drop the view's selection.
    if (admin_ == admin)
        return;
    // The actions column comes and goes with the role.
    beginResetModel();
    admin_ = admin;
    endResetModel();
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
        case Dues:
            return b.duesPaise == 0 ? u"-"_s : formatCurrency(fromPaise(b.duesPaise));
        default:
            return {};
        }
    // Export gets the raw values: no dashes, line breaks kept in the address, and zero dues as an
    // amount.
    case CsvValueRole:
        switch (index.column()) {
        case Name:
            return b.name;
        case Phone:
            return b.phone;
        case Address:
            return b.address;
        case Dues:
            return fromPaise(b.duesPaise);
        default:
            return {};
        }
    case Qt::ToolTipRole:
        if (index.column() == Address && !b.address.isEmpty())
            return b.address;
        return {};
    case Qt::FontRole:
        // Negative dues still display as an amount, but in normal weight.
        if (index.column() == Name || (index.column() == Dues && b.duesPaise > 0))
            return weightedFont(QFont::Medium);
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(index.column());
    case RowActionsDelegate::ActionsRole:
        if (index.column() != Actions)
            return QVariant::fromValue(QList<int>{});
        if (admin_)
            return QVariant::fromValue(QList<int>{AccountAction, EditAction, DeleteAction});
        return QVariant::fromValue(QList<int>{AccountAction});
    default:
        return {};
    }
}
