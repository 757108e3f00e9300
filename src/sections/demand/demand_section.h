#pragma once

#include "models/demand_entry.h"

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class ConsolidatedDemandView;
class DemandLog;
class DemandLogModel;
class ExportCsvButton;
struct CsvRows;
class LoadingState;
class QStackedWidget;
class QTabBar;
class StockTable;

// The demand log as a CSV file, one row per entry in the log's order.
CsvRows demandLogCsv(const DemandLog &log);

// Buyers' demand: the consolidated grid of open demand and the log of every entry, with
// recording, approval, conversion into purchases and the printed grid.
class DemandSection final : public QWidget
{
    Q_OBJECT

public:
    enum Tab { DemandViewTab, DemandLogTab };

    explicit DemandSection(QWidget *parent = nullptr);
    ~DemandSection() override;

    DemandLogModel *logModel() const { return logModel_; }
    StockTable *logTable() const { return logTable_; }
    ConsolidatedDemandView *consolidatedView() const { return consolidated_; }
    QTabBar *tabs() const { return tabs_; }

private:
    void redraw();
    void updateTools();
    void runAction(int row, int action);
    void editEntry(const DemandEntry &entry);
    void convertEntry(const DemandEntry &entry);
    void convertAll();
    QCoro::Task<> approveEntry(DemandEntry entry);
    QCoro::Task<> deleteEntry(DemandEntry entry);
    QCoro::Task<> printDemand();
    QCoro::Task<> loadOnce();

    BusyButton *printButton_;
    ExportCsvButton *exportButton_;
    QTabBar *tabs_;
    QStackedWidget *tabStack_;
    ConsolidatedDemandView *consolidated_;
    QStackedWidget *logStack_;
    LoadingState *logLoading_ = nullptr;
    DemandLogModel *logModel_;
    StockTable *logTable_;
};
