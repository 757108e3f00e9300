#include "sections/customers/account_models.h"

#include "utils/csv_export.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "widgets/stock_widgets.h"

using namespace Qt::StringLiterals;

namespace {

QString money(qint64 paise)
{
    return formatCurrency(fromPaise(paise));
}

} // namespace

AccountTableModel::AccountTableModel(QObject *parent)
    : KeyedTableModel({left(u"Date"_s), left(u"Entry"_s), left(u"Received By"_s), right(u"Credit"_s), right(u"Paid"_s),
                       right(u"Dues"_s), left(u"Actions"_s)},
                      parent, Headings::Unaligned)
{
}

void AccountTableModel::setAccount(const BuyerAccount &account)
{
    replaceRows(entries_, account.entries, [](const AccountEntry &e) {
        // Sales, payments and returns are numbered apart: payments take the negative keys, returns
        // those past any sale's.
        constexpr qint64 ReturnKeys = qint64(1) << 40;
        if (e.kind == AccountEntry::Return)
            return ReturnKeys + e.id;
        return e.kind == AccountEntry::CreditSale ? e.id : -e.id;
    });
}

void AccountTableModel::setAdmin(bool admin)
{
    if (admin_ == admin)
        return;
    beginResetModel();
    admin_ = admin;
    endResetModel();
}

bool AccountTableModel::isReversible(const AccountEntry &entry)
{
    return entry.kind == AccountEntry::Payment && !entry.reversesId && !entry.reversed && entry.paise > 0;
}

int AccountTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (admin_ ? ColumnCount : Actions);
}

QVariant AccountTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const AccountEntry &e = entries_.at(index.row());
    const qint64 effect = e.effectPaise();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case Date:
            return formatDate(e.date);
        case Entry:
            return e.reversed ? e.description() + u" (taken back)"_s : e.description();
        case By:
            return e.kind == AccountEntry::Payment ? e.receivedByName : QString();
        case Credit:
            return effect > 0 ? money(effect) : QString();
        case Paid:
            return effect < 0 ? money(-effect) : QString();
        case Dues:
            return money(e.balancePaise);
        default:
            return {};
        }
    case CsvValueRole:
        switch (index.column()) {
        case Date:
            return e.date;
        case Credit:
            return effect > 0 ? QVariant(fromPaise(effect)) : QVariant();
        case Paid:
            return effect < 0 ? QVariant(fromPaise(-effect)) : QVariant();
        case Dues:
            return fromPaise(e.balancePaise);
        default:
            return data(index, Qt::DisplayRole);
        }
    case Qt::ToolTipRole:
        return index.column() == Entry ? data(index, Qt::DisplayRole) : QVariant();
    case Qt::FontRole:
        if (index.column() == Dues)
            return weightedFont(QFont::Medium);
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(index.column());
    case RowActionsDelegate::ActionsRole:
        if (index.column() == Actions && admin_ && isReversible(e))
            return QVariant::fromValue(QList<int>{ReverseAction});
        return QVariant::fromValue(QList<int>{});
    default:
        return {};
    }
}

DuesTableModel::DuesTableModel(QObject *parent)
    : ColumnTableModel({left(u"Buyer"_s), left(u"Phone"_s), left(u"Oldest Unpaid"_s), right(u"Days"_s),
                        right(duesAgeLabel(DuesAge::UpTo30)), right(duesAgeLabel(DuesAge::UpTo60)),
                        right(duesAgeLabel(DuesAge::UpTo90)), right(duesAgeLabel(DuesAge::Over90))},
                       parent, Headings::Unaligned)
{
}

void DuesTableModel::setReport(const DuesReport &report)
{
    beginResetModel();
    report_ = report;
    endResetModel();
}

int DuesTableModel::rowCount(const QModelIndex &parent) const
{
    // The totals follow the buyers, when there are any.
    return parent.isValid() || report_.lines.isEmpty() ? 0 : int(report_.lines.size()) + 1;
}

QVariant DuesTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const bool totals = index.row() == report_.lines.size();
    const int column = index.column();
    const int age = column - Age0;
    if (role == Qt::TextAlignmentRole)
        return columnAlignment(column);
    if (role == Qt::FontRole)
        return totals ? QVariant(weightedFont(QFont::DemiBold)) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != CsvValueRole)
        return {};
    const bool csv = role == CsvValueRole;
    if (totals) {
        if (column == Buyer)
            return u"Total"_s;
        if (age >= 0)
            return csv ? QVariant(fromPaise(report_.agePaise[std::size_t(age)]))
                       : QVariant(money(report_.agePaise[std::size_t(age)]));
        return {};
    }
    const DuesLine &line = report_.lines.at(index.row());
    switch (column) {
    case Buyer:
        return line.name;
    case Phone:
        return csv ? line.phone : (line.phone.isEmpty() ? u"-"_s : line.phone);
    case OldestUnpaid:
        return csv ? line.oldestUnpaid : formatDate(line.oldestUnpaid);
    case Days:
        return line.days;
    default:
        if (age < 0 || line.agePaise[std::size_t(age)] == 0)
            return {};
        return csv ? QVariant(fromPaise(line.agePaise[std::size_t(age)]))
                   : QVariant(money(line.agePaise[std::size_t(age)]));
    }
}
