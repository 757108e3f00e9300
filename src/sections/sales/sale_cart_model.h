#pragma once

#include "models/item.h"
#include "models/purchase.h"
#include "widgets/column_table_model.h"

// One line of the till's cart: the item, the lot as read when the item was chosen, and the
// quantity as typed.
struct CartLine
{
    Item item;
    PurchaseLot lot;
    QString quantityText;

    // Lot price × (1 + margin / 100), never rounded.
    double rate() const;
    // The typed quantity, 0 when it does not read as a number.
    double quantity() const;
    double amount() const { return quantity() * rate(); }
};

// The price of a lot's unit for an item: its purchase price plus the item's margin.
double saleRate(const PurchaseLot &lot, const Item &item);
// A typed quantity as a number; 0 when it does not read as one.
double readQuantity(const QString &text);

// The cart of the till. The quantity is edited in place; every edit is taken at once so that
// the amounts and the total follow while typing.
class SaleCartModel final : public ColumnTableModel
{
    Q_OBJECT

public:
    enum Column { Number, ItemName, Lot, Quantity, Rate, Amount, Remove, ColumnCount };
    enum Action { RemoveAction };

    explicit SaleCartModel(QObject *parent = nullptr);

    const QList<CartLine> &lines() const { return lines_; }
    void append(const CartLine &line);
    // One more of the lot: 1 added to its line, or a new line of 1. Returns the line's row.
    int addOne(const Item &item, const PurchaseLot &lot);
    void removeLine(int row);
    double total() const;
    // What is left of a lot for another line: its remaining quantity less every cart line of
    // that lot.
    double availableForLot(const PurchaseLot &lot) const;
    // What the line at `row` may take of its lot: the lot's remaining quantity less the other
    // lines drawn from it.
    double availableForLine(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override { return flatRows(parent, lines_.size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The lines or a quantity changed: counts, total and hints follow.
    void cartChanged();

private:
    QList<CartLine> lines_;
};
