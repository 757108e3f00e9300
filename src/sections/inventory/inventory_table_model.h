#pragma once

#include "widgets/keyed_table_model.h"
#include "models/inventory_entry.h"
#include "models/purchase.h"

// The stock snapshot table; out-of-stock rows are shaded light red.
class InventoryTableModel final : public KeyedTableModel
{
    Q_OBJECT

public:
    // Purchased − Damaged − Sold − Returned − Expired = Stock On Hand, read left to right.
    enum Column { Item, Unit, Purchased, Damaged, Sold, Returned, Expired, StockOnHand, EstValue, ColumnCount };

    explicit InventoryTableModel(QObject *parent = nullptr);

    void setEntries(const QList<InventoryEntry> &entries);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<InventoryEntry> entries_;
};

// The "Expiring" view: lots with stock that have expired or expire within the warning period.
// Expired lots are marked in the error colour and offer "Write Off Expired".
class ExpiringLotsModel final : public KeyedTableModel
{
    Q_OBJECT

public:
    enum Column { Item, Purchased, Expiry, Remaining, Value, Actions, ColumnCount };
    enum Action { WriteOffAction };

    explicit ExpiringLotsModel(QObject *parent = nullptr);

    void setLots(const QList<Purchase> &lots);
    const Purchase &lotAt(int row) const { return lots_.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Purchase> lots_;
};
