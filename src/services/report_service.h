#pragma once

#include "models/report_records.h"

#include <QList>
#include <QString>

#include <utility>

// Figures of a date range for the dashboard and the demand-versus-sale view. Reads only;
// synchronous, runs on the store thread inside DatabaseService::run. Ranges are two
// "yyyy-MM-dd" texts, both days included.
class ReportService final
{
public:
    static ReportService &instance();

    // Active items sold or bought in the range, by name; stock on hand is of all time.
    QList<PnlItemRow> getPnlReport(const QString &from, const QString &to);
    // What the dashboard shows for a range, the items' totals read once: sales, cost, damage of
    // the purchases dated in the range, purchases less the returns dated in the range, the
    // sales of each day and the six best-selling items; and the rows of getPnlReport.
    std::pair<DashboardStats, QList<PnlItemRow>> getDashboard(const QString &from, const QString &to);
    // Approved demand with a buyer beside the sales to that buyer, by buyer, then item.
    QList<DemandVsSaleRow> getDemandVsSale(const QString &from, const QString &to);

private:
    ReportService() = default;
};
