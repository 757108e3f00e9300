#include "services/pdf_service.h"

#include "services/pdf_layout.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace PdfLayout;

namespace {

// A shop that charges GST counts its sales without the tax and prints the tax beside them.
bool showsGst(const std::optional<Business> &business)
{
    return business && business->gstRegistration == GstRegistration::Regular;
}

// `cells` with `gst` put in after the sale value at `at`, for a shop that charges GST.
QList<Cell> withGst(QList<Cell> cells, qsizetype at, const Cell &gst, bool shown)
{
    if (shown)
        cells.insert(at, gst);
    return cells;
}

} // namespace

// The P&L of the dashboard, by date and by item.
QByteArray PdfService::generateDashboardDateWise(const QList<DailyStat> &dailyStats,
                                                 const std::optional<Business> &business, const QString &title,
                                                 const PdfProgress &progress) const
{
    double sold = 0;
    double revenue = 0;
    double cost = 0;
    double gst = 0;
    for (const DailyStat &d : dailyStats) {
        sold += d.soldQty;
        revenue += d.revenue;
        cost += d.cost;
        gst += d.gstCollected;
    }
    const bool taxed = showsGst(business);

    Document doc(QPageLayout::Portrait, 24);
    if (progress)
        doc.setProgress(progress, dailyStats.size() + ReportBlocks);
    Flow flow;
    addPageHeader(flow, doc, title, business);
    LongTable table(doc, flow, {taxed ? QList<double>{78, 60, 84, 80, 100, 90} : QList<double>{78, 68, 92, 105, 90}});
    table.append(
        {withGst({headerCell(u"Date"_s), headerCell(u"Sold Qty"_s, Qt::AlignRight),
                  headerCell(u"Sale Amount"_s, Qt::AlignRight), headerCell(u"Purchase Value of Sold"_s, Qt::AlignRight),
                  headerCell(u"Profit / Loss"_s, Qt::AlignRight)},
                 3, headerCell(u"GST collected"_s, Qt::AlignRight), taxed),
         LightGrey});
    for (const DailyStat &d : dailyStats) {
        table.append({withGst({Cell{formatDate(d.date), false, Qt::AlignLeft, Black, 9, {5, 4, 5, 4}, false},
                               rightCell(formatQty(d.soldQty)), rightCell(formatCurrencyPdf(d.revenue)),
                               rightCell(formatCurrencyPdf(d.cost)), profitCell(d.profit())},
                              3, rightCell(formatCurrencyPdf(d.gstCollected)), taxed)});
    }
    table.append(
        {withGst({headerCell(u"TOTAL"_s), rightCell(formatQty(sold), true), rightCell(formatCurrencyPdf(revenue), true),
                  rightCell(formatCurrencyPdf(cost), true), profitTotalCell(revenue - cost)},
                 3, rightCell(formatCurrencyPdf(gst), true), taxed),
         LighterGrey});
    table.finish();
    flow.layout(doc);
    return doc.finish();
}

QByteArray PdfService::generateDashboardItemWise(const QList<PnlItemRow> &pnlRows,
                                                 const std::optional<Business> &business, const QString &title,
                                                 const PdfProgress &progress) const
{
    PnlItemRow sum;
    for (const PnlItemRow &r : pnlRows) {
        sum.soldQty += r.soldQty;
        sum.inventoryOnHand += r.inventoryOnHand;
        sum.lossQty += r.lossQty;
        sum.saleValue += r.saleValue;
        sum.gstCollected += r.gstCollected;
        sum.lossValue += r.lossValue;
        sum.pvOfSold += r.pvOfSold;
    }

    // Denser than the other reports so that ten columns fit on a portrait page.
    const QMarginsF bodyPadding(3, 4, 3, 4);
    const auto numberHeader = [](const QString &text) {
        return Cell{text, true, Qt::AlignRight, Black, 7, {3, 3, 3, 3}, false};
    };
    const auto body = [&bodyPadding](const QString &text, Qt::Alignment align = Qt::AlignRight, bool bold = false,
                                     const QColor &color = Black, bool wrap = false) {
        return Cell{text, bold, align, color, 8, bodyPadding, wrap};
    };

    Document doc(QPageLayout::Portrait, 24);
    if (progress)
        doc.setProgress(progress, pnlRows.size() + ReportBlocks);
    Flow flow;
    addPageHeader(flow, doc, title, business);
    const bool taxed = showsGst(business);
    LongTable table(doc, flow,
                    {taxed ? QList<double>{16, 84, 22, 36, 38, 36, 56, 54, 52, 60, 60}
                           : QList<double>{16, 100, 22, 38, 38, 38, 60, 60, 64, 64}});
    table.append(
        {withGst({headerCell(u"#"_s), headerCell(u"Item"_s), headerCell(u"Unit"_s), numberHeader(u"Sold\nQty"_s),
                  numberHeader(u"Stock\non Hand"_s), numberHeader(u"Dmg\nQty"_s), numberHeader(u"Sale\nValue"_s),
                  numberHeader(u"Dmg\nValue"_s), numberHeader(u"Cost\nof Sold"_s), numberHeader(u"Profit/\nLoss"_s)},
                 7, numberHeader(u"GST\ncollected"_s), taxed),
         LightGrey});
    int number = 0;
    for (const PnlItemRow &r : pnlRows) {
        const double pl = r.profitLoss();
        table.append({withGst(
            {body(QString::number(++number), Qt::AlignLeft), body(r.itemName, Qt::AlignLeft, false, Black, true),
             body(r.unit, Qt::AlignLeft, false, Black, true), body(formatQty(r.soldQty)),
             body(formatQty(r.inventoryOnHand)), body(formatQty(r.lossQty)), body(formatCurrencyPdf(r.saleValue)),
             body(formatCurrencyPdf(r.lossValue)), body(formatCurrencyPdf(r.pvOfSold)),
             body(formatCurrencyPdf(std::abs(pl)), Qt::AlignRight, true, profitColor(pl))},
            7, body(formatCurrencyPdf(r.gstCollected)), taxed)});
    }
    const double pl = sum.profitLoss();
    const QString sign = pl >= 0 ? u"+ "_s : u"- "_s;
    table.append({withGst({body({}, Qt::AlignLeft), body(u"TOTAL"_s, Qt::AlignLeft, true), body({}, Qt::AlignLeft),
                           body(formatQty(sum.soldQty), Qt::AlignRight, true),
                           body(formatQty(sum.inventoryOnHand), Qt::AlignRight, true),
                           body(formatQty(sum.lossQty), Qt::AlignRight, true),
                           body(formatCurrencyPdf(sum.saleValue), Qt::AlignRight, true),
                           body(formatCurrencyPdf(sum.lossValue), Qt::AlignRight, true),
                           body(formatCurrencyPdf(sum.pvOfSold), Qt::AlignRight, true),
                           body(sign + formatCurrencyPdf(std::abs(pl)), Qt::AlignRight, true, profitColor(pl))},
                          7, body(formatCurrencyPdf(sum.gstCollected), Qt::AlignRight, true), taxed),
                  LighterGrey});
    table.finish();
    flow.layout(doc);
    return doc.finish();
}
