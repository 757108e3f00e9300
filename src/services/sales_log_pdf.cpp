#include "services/pdf_service.h"

#include "services/pdf_layout.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace PdfLayout;

// The sales log: one row per transaction, newest first, with the totals.
namespace {

// One transaction of the sales log document.
struct SalesLogRow
{
    QString receipt;
    QString date;
    QString buyer;
    qsizetype itemCount = 0;
    qint64 totalPaise = 0;
    double profit = 0;
};

QByteArray salesLogDocument(const QList<SalesLogRow> &rows, const std::optional<Business> &business,
                            const PdfProgress &progress, const QString &period = {})
{
    qint64 totalPaise = 0;
    double profit = 0;
    for (const SalesLogRow &r : rows) {
        totalPaise += r.totalPaise;
        profit += r.profit;
    }
    Document doc(QPageLayout::Portrait, 24);
    if (progress)
        doc.setProgress(progress, rows.size() + ReportBlocks);
    Flow flow;
    addPageHeader(flow, doc, period.isEmpty() ? u"SALES LOG"_s : u"SALES LOG — "_s + period, business);
    LongTable table(doc, flow, {{72, 88, 128, 35, 82, 72}});
    table.append({{headerCell(u"Date"_s), headerCell(u"Receipt #"_s), headerCell(u"Buyer"_s),
                   headerCell(u"Items"_s, Qt::AlignRight), headerCell(u"Total Amount"_s, Qt::AlignRight),
                   headerCell(u"Profit"_s, Qt::AlignRight)},
                  LightGrey});
    for (const SalesLogRow &r : rows) {
        table.append({{Cell{formatDate(r.date), false, Qt::AlignLeft, Black, 9, {5, 4, 5, 4}, false},
                       Cell{r.receipt, false, Qt::AlignLeft, Black, 9, {5, 4, 5, 4}, false},
                       Cell{r.buyer.isEmpty() ? u"—"_s : r.buyer}, rightCell(formatCount(r.itemCount)),
                       rightCell(formatCurrencyPdf(fromPaise(r.totalPaise)), true),
                       rightCell(formatCurrencyPdf(std::abs(r.profit)), false, profitColor(r.profit))}});
    }
    table.append({{headerCell(u"TOTAL"_s), Cell{}, Cell{}, rightCell(formatCount(rows.size()), true),
                   rightCell(formatCurrencyPdf(fromPaise(totalPaise)), true),
                   rightCell(formatCurrencyPdf(std::abs(profit)), true, profitColor(profit))},
                  LighterGrey});
    table.finish();
    addSummaryLine(flow, doc, formatCount(rows.size()) + u" transactions"_s);
    flow.layout(doc);
    return doc.finish();
}
} // namespace

QByteArray PdfService::generateSalesLogReport(const QList<SaleTransaction> &transactions,
                                              const std::optional<Business> &business,
                                              const PdfProgress &progress, const QString &period) const
{
    QList<SalesLogRow> rows;
    rows.reserve(transactions.size());
    for (const SaleTransaction &t : transactions)
        rows.append({t.receiptNumber, t.saleDate, t.buyerName, t.lines.size(), t.totalPaise, t.profit});
    std::stable_sort(rows.begin(), rows.end(), [](const SalesLogRow &a, const SalesLogRow &b) { return a.date > b.date; });
    return salesLogDocument(rows, business, progress, period);
}
