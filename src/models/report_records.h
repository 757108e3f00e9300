#pragma once

#include "models/row.h"

#include <QList>
#include <QString>

// Figures of one day with sales. The day's profit leaves damage out.
struct DailyStat
{
    QString date;         // "yyyy-MM-dd"
    double revenue = 0.0; // what the lines charged; a shop charging GST: their taxable value
    double cost = 0.0;
    double soldQty = 0.0;
    double gstCollected = 0.0; // the GST charged on the lines, not part of the revenue

    double profit() const { return revenue - cost; }
};

// The revenue of sale lines from their kept sums in paise: a shop that charges GST earns the
// taxable value (the tax it collects is owed to the government), any other what the lines charged.
qint64 revenuePaise(bool chargesGst, qint64 amountPaise, qint64 taxablePaise);

// Sales value of one item in a range.
struct ItemStat
{
    QString itemName;
    double revenue = 0.0;
};

// The figures of one date range; put together from several queries, so it has no fromMap.
struct DashboardStats
{
    // A shop registered for GST (Regular) counts the lines' taxable value as its revenue and
    // shows the GST it collected beside it; any other counts what the lines charged.
    bool showsGst = false;
    double revenue = 0.0;
    double gstCollected = 0.0;
    double cost = 0.0;
    double profit = 0.0; // revenue − cost − damage of the purchases dated in the range
    qint64 transactionCount = 0;
    qint64 purchaseCount = 0;
    double purchaseTotal = 0.0;  // purchases less returns, each by its own date
    QList<DailyStat> dailyStats; // oldest first
    QList<ItemStat> topItems;    // at most 6, highest revenue first
};

// One item of the profit-and-loss report.
struct PnlItemRow
{
    QString itemName;
    QString unit;
    double soldQty = 0.0;
    double inventoryOnHand = 0.0; // of all time, not of the range
    double lossQty = 0.0;
    double saleValue = 0.0; // as DashboardStats::revenue
    double lossValue = 0.0;
    double pvOfSold = 0.0;
    double gstCollected = 0.0;

    double profitLoss() const { return saleValue - pvOfSold - lossValue; }
};

// Approved demand of one buyer for one item beside what was sold to that buyer. Every
// comparison allows 0.001 for rounding.
struct DemandVsSaleRow
{
    static constexpr double Tolerance = 0.001;

    QString buyerName;
    QString itemName;
    QString unit;
    double demandedQty = 0.0;
    double soldQty = 0.0;

    bool hasDemand() const { return demandedQty > Tolerance; }
    bool hasSale() const { return soldQty > Tolerance; }
    bool isFullyMet() const { return hasDemand() && soldQty >= demandedQty - Tolerance; }
    bool isPartial() const { return hasDemand() && hasSale() && soldQty < demandedQty - Tolerance; }
    bool noSale() const { return hasDemand() && !hasSale(); }
    // Sold without approved demand.
    bool extraSale() const { return !hasDemand() && hasSale(); }
    // Never below 0.
    double shortfall() const;

    static DemandVsSaleRow fromMap(const Row &row);
};

// The bars of the revenue-versus-cost chart. A range of a few weeks shows a bar per day with
// sales; a longer one would crowd hundreds of bars into the chart, so its days are added up by
// week (Monday to Sunday) or, past a year, by month.
enum class ChartPeriod { Day, Week, Month };

struct ChartBar
{
    QString first; // "yyyy-MM-dd": the first day the bar covers (within the range)
    QString last;  // and the last
    double revenue = 0.0;
    double cost = 0.0;
};

// The period of the bars for the range from `from` to `to` ("yyyy-MM-dd", both included).
ChartPeriod chartPeriodFor(const QString &from, const QString &to);
// Days: one bar per day in `days`. Weeks and months: one bar for each week or month from the
// one holding `from` to the one holding `to`, also where nothing was sold, each bar the sum of
// its days; the first and last are cut to the range.
QList<ChartBar> chartBars(const QList<DailyStat> &days, ChartPeriod period, const QString &from, const QString &to);
