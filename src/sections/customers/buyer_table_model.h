#pragma once

#include "widgets/keyed_table_model.h"
#include "models/buyer.h"

#include <QAbstractTableModel>

// The buyers table: one row per buyer in the register's order; actions for admins only.
class BuyerTableModel final : public KeyedTableModel
{
    Q_OBJECT

public:
    enum Column { Name, Phone, Address, Actions, ColumnCount };
    enum Action { EditAction, DeleteAction };

    using KeyedTableModel::KeyedTableModel;

    void setBuyers(const QList<Buyer> &buyers);
    void setAdmin(bool admin);
    bool isAdmin() const { return admin_; }
    const Buyer &buyerAt(int row) const { return buyers_.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Buyer> buyers_;
    bool admin_ = false;
};
