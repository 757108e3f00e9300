#pragma once

#include "models/sale_till.h"
#include "widgets/column_table_model.h"

// The cart of the till as a table, read from the till and following it row by row. The
// quantity is edited in place; every edit is taken at once so that the amounts and the total
// follow while typing.
class SaleCartModel final : public ColumnTableModel
{
    Q_OBJECT

public:
    enum Column { Number, ItemName, Lot, Quantity, Rate, Amount, Remove, ColumnCount };
    enum Action { RemoveAction };

    explicit SaleCartModel(SaleTill *till, QObject *parent = nullptr);

    const QList<CartLine> &lines() const { return till_->lines(); }

    int rowCount(const QModelIndex &parent = {}) const override { return flatRows(parent, lines().size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    SaleTill *till_;
};
