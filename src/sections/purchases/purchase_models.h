#pragma once

#include "widgets/keyed_table_model.h"
#include "models/purchase.h"
#include "models/purchase_groups.h"
#include "models/purchase_return.h"
#include "models/sale.h"

#include <QColor>
#include <QSet>

// Colour of a lot's remaining quantity: muted once archived; otherwise by the share left,
// green above 0.5, orange above 0.15, red at or below.
QColor remainingColor(const Purchase &lot);

// The by-lot table.
class LotTableModel final : public KeyedTableModel
{
    Q_OBJECT

public:
    enum Column {
        Date,
        Item,
        Purchased,
        Sold,
        Damage,
        Returned,
        Remaining,
        PricePerUnit,
        Total,
        Expiry,
        Actions,
        ColumnCount
    };
    enum Action { DamageAction, ReturnAction, SalesLogAction, ExpiryAction };

    explicit LotTableModel(QObject *parent = nullptr);

    void setLots(const QList<Purchase> &lots, bool showArchived);
    // Lots shown as new: tinted, "New" after the item's name.
    void setNewLots(const QSet<qint64> &ids) { newLots_ = ids; }
    // Lots expiring within this many days are marked orange; expired ones red.
    void setExpiryWarningDays(int days) { warningDays_ = days; }
    const Purchase &lotAt(int row) const { return lots_.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Purchase> lots_;
    QSet<qint64> newLots_;
    bool showArchived_ = false;
    int warningDays_ = 30;
};

// The text and colour of a lot's expiry date: none, plain, orange within the warning period,
// red (the error colour) once expired.
QColor expiryColor(ExpiryState state);

// The consolidated view, with its TOTAL row last.
class ConsolidatedModel final : public ColumnTableModel
{
    Q_OBJECT

public:
    enum Column { Date, Item, Unit, PurchasedQty, RemainingQty, TotalValue, ColumnCount };

    explicit ConsolidatedModel(QObject *parent = nullptr);

    // `complete` false: the lots are the newest ones of a longer list (newest date first); the
    // rows shown are the dates read in whole, without the total row.
    void setLots(const QList<Purchase> &lots, bool complete = true);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<ConsolidatedRow> rows_;
    ConsolidatedRow total_;
    bool complete_ = true;
};

// The return log.
class ReturnLogModel final : public ColumnTableModel
{
    Q_OBJECT

public:
    enum Column { ReturnDate, Item, ReturnQty, Reason, ReturnedBy, ColumnCount };

    explicit ReturnLogModel(QObject *parent = nullptr);

    void setReturns(const QList<PurchaseReturn> &returns);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<PurchaseReturn> returns_;
};

// The sales drawn from one lot.
class SalesLogModel final : public ColumnTableModel
{
    Q_OBJECT

public:
    enum Column { Date, Buyer, Qty, PricePerUnit, Amount, Receipt, SoldBy, ColumnCount };

    explicit SalesLogModel(QObject *parent = nullptr);

    void setSales(const QList<Sale> &sales);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<Sale> sales_;
};
