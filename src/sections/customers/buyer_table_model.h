#pragma once

#include "widgets/keyed_table_model.h"
#include "models/buyer.h"

// The buyers table: one row per buyer in the register's order, or by dues (highest first) when
// sorted so; every role opens a buyer's account, admins also edit and delete.
class BuyerTableModel final : public KeyedTableModel
{
    Q_OBJECT

public:
    enum Column { Name, Phone, Address, Dues, Actions, ColumnCount };
    enum Action { AccountAction, EditAction, DeleteAction };

    explicit BuyerTableModel(QObject *parent = nullptr);

    void setBuyers(const QList<Buyer> &buyers);
    void setAdmin(bool admin);
    bool isAdmin() const { return admin_; }
    const Buyer &buyerAt(int row) const { return buyers_.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override { return flatRows(parent, buyers_.size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // By name (the register's order) or by dues; other columns keep the register's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }

private:
    QList<Buyer> sorted(QList<Buyer> buyers) const;

    QList<Buyer> buyers_;
    bool admin_ = false;
    int sortColumn_ = Name;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
