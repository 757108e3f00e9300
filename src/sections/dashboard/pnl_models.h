#pragma once

#include "models/report_records.h"

#include <QAbstractTableModel>

// The P&L by item, with a totals row under the items; the totals row shows its profit as a
// badge (BadgeDelegate).
class ItemPnlModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Number, Item, Unit, SoldQty, StockOnHand, DmgQty, SaleValue, DmgValue, CostOfSold, ProfitLoss,
                  ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QList<PnlItemRow> &rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<PnlItemRow> rows_;
    PnlItemRow total_;
};

// The P&L by day (damage not deducted), with a totals row under the days.
class DatePnlModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Date, SoldQty, SaleAmount, CostOfSold, ProfitLoss, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setDays(const QList<DailyStat> &days);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<DailyStat> days_;
    DailyStat total_;
};

