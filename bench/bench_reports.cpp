// Report figures: the dashboard for the store's last day, its month and the whole history,
// the P&L and demand against sales of a month, the forecast's history of one item, and the
// P&L report of a month as a PDF.

#include "bench.h"

#include "services/database_service.h"
#include "services/demand_history.h"
#include "services/pdf_service.h"
#include "services/report_service.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {


// The store's last day with sales stands for "today"; its month for "this month".
struct Range
{
    QString from, to;
};

const QString &lastDay()
{
    static const QString day = onStore(
        [] { return DatabaseService::instance().db().scalar(u"SELECT MAX(sale_date) FROM sales"_s).toString(); });
    if (day.isEmpty()) {
        std::fprintf(stderr, "reports: no sales; is this a generated store?\n");
        std::exit(1);
    }
    return day;
}

Range today()
{
    return {lastDay(), lastDay()};
}

Range month()
{
    const QString m = lastDay().left(7);
    return {m + u"-01"_s, m + u"-31"_s};
}

Range wholeHistory()
{
    return {u"2000-01-01"_s, lastDay()};
}

// What DashboardProvider.loadStats reads for a range.
void dashboard(const Range &r)
{
    const auto figures = onStore([r] { return ReportService::instance().getDashboard(r.from, r.to); });
    if (figures.first.transactionCount == 0) {
        std::fprintf(stderr, "reports: no sales in %s to %s\n", qPrintable(r.from), qPrintable(r.to));
        std::exit(1);
    }
}

const QList<PnlItemRow> &monthPnl()
{
    static const QList<PnlItemRow> rows = onStore([] {
        const Range r = month();
        return ReportService::instance().getPnlReport(r.from, r.to);
    });
    return rows;
}

// The item with the most demand entries: the forecast's worst case.
qint64 busiestDemandItem()
{
    static const qint64 id = onStore([] {
        return DatabaseService::instance()
            .db()
            .scalar(u"SELECT item_id FROM demand_log GROUP BY item_id ORDER BY COUNT(*) DESC LIMIT 1"_s)
            .toLongLong();
    });
    return id;
}

const bool registered = [] {
    addBench({"dashboard_today", 50, [] { dashboard(today()); }});
    addBench({"dashboard_month", 150, [] { dashboard(month()); }});
    addBench({"dashboard_all_history", 70, [] { dashboard(wholeHistory()); }, 3});
    addBench({"pnl_month", 5, [] {
                  const Range r = month();
                  onStore([r] { return ReportService::instance().getPnlReport(r.from, r.to); });
              }});
    addBench({"demand_vs_sale_month", 50, [] {
                  const Range r = month();
                  onStore([r] { return ReportService::instance().getDemandVsSale(r.from, r.to); });
              }});
    addBench({"forecast_history", 10, [] {
                  const qint64 id = busiestDemandItem();
                  onStore([id] { return getDemandHistoryForItem(id); });
              }});
    // Reading the month is not timed: only the document.
    addBench({"pnl_report_month_pdf", 300,
              [] {
                  Business b;
                  b.name = u"Green Grocers"_s;
                  b.address = u"12 Market Road, Pune"_s;
                  const QByteArray pdf =
                      PdfService::instance().generateDashboardItemWise(monthPnl(), b, u"Monthly Summary"_s);
                  if (!pdf.startsWith("%PDF")) {
                      std::fprintf(stderr, "pnl_report_month_pdf: no PDF was made\n");
                      std::exit(1);
                  }
              },
              5, [] { monthPnl(); }});
    return true;
}();

} // namespace
