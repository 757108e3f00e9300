#pragma once

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class ExportCsvButton;
class ConsolidatedModel;
class IconLabel;
class LotTableModel;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class ReturnLogModel;
class Spinner;
class StockTable;
class ToggleSwitch;

// Purchase lots (consolidated or one row per lot, open or archived) and the return log.
class SuggestedView;

class PurchasesSection final : public QWidget
{
    Q_OBJECT

public:
    explicit PurchasesSection(QWidget *parent = nullptr);
    ~PurchasesSection() override;

    LotTableModel *lotModel() const { return lotModel_; }
    ConsolidatedModel *consolidatedModel() const { return consolidatedModel_; }
    ReturnLogModel *returnModel() const { return returnModel_; }
    SuggestedView *suggestedView() const { return suggested_; }
    bool isConsolidated() const;

private:
    // Labels of the lot chosen in the By Lot view, its quantity as the count.
    void printLotLabels();
    QHBoxLayout *buildHeader();
    void buildListTools();
    void buildPurchasesTab();
    void buildReturnsTab();
    void connectTabsAndRows();
    void redraw();
    QCoro::Task<> load();
    QCoro::Task<> loadCatalog();
    QCoro::Task<> printPurchases();

    QWidget *listTools_;
    IconLabel *archivedIcon_;
    ToggleSwitch *archivedSwitch_;
    Spinner *switchSpinner_;
    QPushButton *consolidatedButton_;
    BusyButton *printButton_;
    QPushButton *labelsButton_;
    ExportCsvButton *exportButton_;
    QTabBar *tabs_;
    QStackedWidget *tabStack_;
    QStackedWidget *purchasesStack_;
    QGraphicsOpacityEffect *staleRows_;
    QStackedWidget *returnsStack_;
    LotTableModel *lotModel_;
    ConsolidatedModel *consolidatedModel_;
    ReturnLogModel *returnModel_;
    StockTable *lotTable_;
    StockTable *consolidatedTable_;
    StockTable *returnTable_;
    SuggestedView *suggested_;
};
