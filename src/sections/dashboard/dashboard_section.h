#pragma once

#include "models/partner.h"
#include "models/profit_share.h"
#include "providers/dashboard_provider.h"
#include "widgets/date_range_dialog.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class BusyButton;
class ChartPanel;
class DatePnlModel;
class ItemPnlModel;
class QButtonGroup;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StockTable;
class StatCard;

// Title of the P&L table and of its printed report.
QString pnlTitle(DateRangeMode mode, const QString &from, const QString &to);
// Title of the profit share card (month and custom ranges).
QString profitShareTitle(DateRangeMode mode, const QString &from, const QString &to);

// The owner's figures of a range: stat cards, revenue against cost, top items, the P&L table
// and the partners' shares of the profit; prints the P&L.
class DashboardSection final : public QWidget
{
    Q_OBJECT

public:
    explicit DashboardSection(QWidget *parent = nullptr);
    ~DashboardSection() override;

private:
    QHBoxLayout *buildRangeBar();
    QScrollArea *buildFigures();
    QHBoxLayout *buildCharts();
    QFrame *buildPnlCard();
    void buildShareCard();
    void redraw();
    void redrawCharts(const DashboardStats &stats);
    void redrawShares();
    QCoro::Task<> load(std::optional<DateRangeMode> mode, QString from = {}, QString to = {});
    QCoro::Task<> chooseRange(int id);
    QCoro::Task<> print();
    void checkMode();

    std::optional<DateRange> customRange_;
    bool checkingMode_ = false;
    bool pressing_ = false;
    QButtonGroup *segments_;
    BusyButton *printButton_;
    QLabel *error_;
    QLabel *barPeriod_; // what one bar of the revenue chart stands for
    QStackedWidget *stack_;
    StatCard *salesCard_;
    StatCard *purchasesCard_;
    StatCard *profitCard_;
    StatCard *costCard_;
    ChartPanel *revenueChart_;
    ChartPanel *topChart_;
    QVBoxLayout *topList_;
    QLabel *pnlTitle_;
    QStackedWidget *pnlStack_;
    ItemPnlModel *itemModel_;
    DatePnlModel *dateModel_;
    StockTable *itemTable_;
    StockTable *dateTable_;
    QFrame *shareCard_;
    QLabel *shareTitle_;
    QLabel *shareTotal_;
    QLabel *noPartners_;
    QWidget *shareTable_;
    QGridLayout *shareGrid_;
};
