#pragma once

#include "widgets/keyed_table_model.h"
#include "models/inventory_entry.h"

#include <QAbstractTableModel>

// The stock snapshot table; out-of-stock rows are shaded light red.
class InventoryTableModel final : public KeyedTableModel
{
    Q_OBJECT

public:
    // Purchased − Damaged − Sold − Returned = Stock On Hand, read left to right.
    enum Column { Item, Unit, Purchased, Damaged, Sold, Returned, StockOnHand, EstValue, ColumnCount };

    using KeyedTableModel::KeyedTableModel;

    void setEntries(const QList<InventoryEntry> &entries);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<InventoryEntry> entries_;
};
