#pragma once

#include "sections/demand/demand_models.h"

#include <QHash>
#include <QList>
#include <QFontMetrics>
#include <QWidget>

class ConsolidatedGridModel;
class LoadingState;
class QPushButton;
class QStackedWidget;
class QTimer;
class StockTable;

// The open demand as a buyer-by-item grid, cut into tables of eight item columns shown one
// under the other in a single table view, with the totals per item and "Convert All".
class ConsolidatedDemandView final : public QWidget
{
    Q_OBJECT

public:
    explicit ConsolidatedDemandView(QWidget *parent = nullptr);

    // Rebuilds the grid from all entries; only approved, unconverted ones count.
    void setEntries(const QList<DemandEntry> &entries);
    void setLog(const DemandLog &log);
    // While the demand is being read (or could not be read) neither a grid nor "empty" is
    // known: the view says so and offers nothing to convert or print.
    void setPending(bool failed);
    bool isPending() const;
    const DemandGrid::Grid &grid() const { return grid_; }
    bool hasOpenDemand() const { return !grid_.entryIds.isEmpty(); }

    int tableCount() const;
    StockTable *table() const { return table_; }
    ConsolidatedGridModel *model() const { return model_; }
    QPushButton *convertAllButton() const { return convertAll_; }

signals:
    void convertAllRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void setGrid(DemandGrid::Grid grid);
    void fitRows();
    // Lines that an item name takes in a column of that inner width.
    int wrappedLines(const QString &name, int width, const QFontMetrics &metrics);
    void restyle();

    DemandGrid::Grid grid_;
    QStackedWidget *stack_;
    LoadingState *loading_;
    QPushButton *convertAll_;
    StockTable *table_;
    ConsolidatedGridModel *model_;
    QTimer *refit_;
    QHash<QString, int> headingHeights_;
    QHash<QString, int> wordWidths_;
    QList<int> sizedRows_; // the label and heading rows, taller than the others
};
