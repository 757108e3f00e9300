#pragma once

#include "sections/demand/demand_models.h"

#include <QList>
#include <QWidget>

class ConsolidatedGridModel;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class StockTable;

// The open demand as a buyer-by-item grid, cut into tables of eight item columns, with the
// totals per item and "Convert All".
class ConsolidatedDemandView final : public QWidget
{
    Q_OBJECT

public:
    explicit ConsolidatedDemandView(QWidget *parent = nullptr);

    // Rebuilds the grid from all entries; only approved, unconverted ones count.
    void setEntries(const QList<DemandEntry> &entries);
    const DemandGrid::Grid &grid() const { return grid_; }
    bool hasOpenDemand() const { return !grid_.entryIds.isEmpty(); }

    int tableCount() const { return int(tables_.size()); }
    StockTable *table(int index) const { return tables_.at(index).table; }
    QLabel *tableLabel(int index) const { return tables_.at(index).label; }
    QPushButton *convertAllButton() const { return convertAll_; }

signals:
    void convertAllRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    struct GridTable
    {
        QLabel *label = nullptr;
        StockTable *table = nullptr;
        ConsolidatedGridModel *model = nullptr;
    };

    void fitHeight(StockTable *table);
    void restyle();

    DemandGrid::Grid grid_;
    QStackedWidget *stack_;
    QPushButton *convertAll_;
    QVBoxLayout *tablesColumn_;
    QList<GridTable> tables_;
};
