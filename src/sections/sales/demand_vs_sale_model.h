#pragma once

#include "models/report_records.h"
#include "widgets/column_table_model.h"

// Approved demand against sales per buyer and item, each row tinted by whether the demand was
// met; a buyer's name shows on the first of that buyer's rows only.
class DemandVsSaleModel final : public ColumnTableModel
{
    Q_OBJECT

public:
    enum Column { Buyer, Item, Unit, Demanded, Sold, Shortfall, Status, ColumnCount };

    explicit DemandVsSaleModel(QObject *parent = nullptr);

    void setRows(const QList<DemandVsSaleRow> &rows);
    const QList<DemandVsSaleRow> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override { return flatRows(parent, rows_.size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<DemandVsSaleRow> rows_;
};

// "No Sale", "Partial", "Met" or "No Demand", and the colour of that status.
QString demandStatusText(const DemandVsSaleRow &row);
QColor demandStatusColor(const DemandVsSaleRow &row);
