#pragma once

#include "models/buyer_account.h"
#include "widgets/keyed_table_model.h"

// A buyer's account, newest entry first, each with the dues after it. Payments that can still
// be taken back offer the reversal to admins.
class AccountTableModel final : public KeyedTableModel
{
    Q_OBJECT

public:
    enum Column { Date, Entry, By, Credit, Paid, Dues, Actions, ColumnCount };
    enum Action { ReverseAction };

    explicit AccountTableModel(QObject *parent = nullptr);

    void setAccount(const BuyerAccount &account);
    void setAdmin(bool admin);
    const AccountEntry &entryAt(int row) const { return entries_.at(row); }
    // A payment not yet taken back, and no reversal itself.
    static bool isReversible(const AccountEntry &entry);

    int rowCount(const QModelIndex &parent = {}) const override { return flatRows(parent, entries_.size()); }
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<AccountEntry> entries_;
    bool admin_ = false;
};

// The Dues report as a table: a row per buyer who owes, oldest unpaid first, then the totals.
class DuesTableModel final : public ColumnTableModel
{
    Q_OBJECT

public:
    enum Column { Buyer, Phone, OldestUnpaid, Days, Age0, Age30, Age60, Age90, ColumnCount };

    explicit DuesTableModel(QObject *parent = nullptr);

    void setReport(const DuesReport &report);
    const DuesReport &report() const { return report_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    DuesReport report_;
};
