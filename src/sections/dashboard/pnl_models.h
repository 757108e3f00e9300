#pragma once

#include "models/report_records.h"
#include "widgets/column_table_model.h"

// The P&L tables: headings in bold over the columns.
class PnlTableModel : public ColumnTableModel
{
public:
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    using ColumnTableModel::ColumnTableModel;
};

// The P&L by item, with a totals row under the items; the totals row shows its profit as a
// badge (BadgeDelegate).
class ItemPnlModel final : public PnlTableModel
{
    Q_OBJECT

public:
    // GstCollected is shown only for a shop that charges GST.
    enum Column {
        Number,
        Item,
        Unit,
        SoldQty,
        StockOnHand,
        DmgQty,
        SaleValue,
        GstCollected,
        DmgValue,
        CostOfSold,
        ProfitLoss,
        ColumnCount
    };

    explicit ItemPnlModel(QObject *parent = nullptr);

    void setRows(const QList<PnlItemRow> &rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<PnlItemRow> rows_;
    PnlItemRow total_;
};

// The P&L by day (damage not deducted), with a totals row under the days.
class DatePnlModel final : public PnlTableModel
{
    Q_OBJECT

public:
    // GstCollected is shown only for a shop that charges GST.
    enum Column { Date, SoldQty, SaleAmount, GstCollected, CostOfSold, ProfitLoss, ColumnCount };

    explicit DatePnlModel(QObject *parent = nullptr);

    void setDays(const QList<DailyStat> &days);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<DailyStat> days_;
    DailyStat total_;
};
