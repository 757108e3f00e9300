#include "services/pdf_service.h"

#include "models/purchase_groups.h"
#include "services/pdf_layout.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace PdfLayout;

// The stock documents: suggested purchases, the inventory report and the purchase summary.
QByteArray PdfService::generateSuggestedPurchases(const QList<Suggestion> &lines,
                                                  const std::optional<Business> &business,
                                                  const PdfProgress &progress) const
{
    Document doc(QPageLayout::Portrait, 24);
    if (progress)
        doc.setProgress(progress, lines.size() + ReportBlocks);
    Flow flow;
    addPageHeader(flow, doc, u"SUGGESTED PURCHASES — As of "_s + formatDate(todayStr()), business);
    LongTable table(doc, flow, {{181, 58, 56, 56, 50, 62, 64}});
    table.append({{headerCell(u"Item"_s), headerCell(u"Rate/Day"_s, Qt::AlignRight),
                   headerCell(u"Stock"_s, Qt::AlignRight), headerCell(u"Open Demand"_s, Qt::AlignRight),
                   headerCell(u"Days Left"_s, Qt::AlignRight), headerCell(u"Suggested"_s, Qt::AlignRight),
                   headerCell(u"Value"_s, Qt::AlignRight)},
                  LightGrey});
    double value = 0;
    for (const Suggestion &s : lines) {
        value += s.value();
        const std::optional<double> left = s.daysLeft();
        table.append({{Cell{s.itemName}, rightCell(formatOrderQty(s.dailyRate, s.unit)),
                       rightCell(formatOrderQty(s.stock, s.unit)), rightCell(formatOrderQty(s.openDemand, s.unit)),
                       rightCell(left ? formatQty(std::floor(*left)) : u"—"_s),
                       rightCell(formatOrderQty(s.quantity, s.unit), true),
                       rightCell(formatCurrencyPdf(s.value()))}});
    }
    table.append({{headerCell(u"TOTAL"_s), Cell{}, Cell{}, Cell{}, Cell{}, Cell{}, rightCell(formatCurrencyPdf(value), true)},
                  LighterGrey});
    table.finish();
    flow.layout(doc);
    return doc.finish();
}

QByteArray PdfService::generateInventoryReport(const QList<InventoryEntry> &rows,
                                               const std::optional<Business> &business,
                                               const PdfProgress &progress) const
{
    Document doc(QPageLayout::Portrait, 24);
    if (progress)
        doc.setProgress(progress, rows.size() + ReportBlocks);
    Flow flow;
    addPageHeader(flow, doc, u"INVENTORY REPORT — As of "_s + formatDate(todayStr()), business);
    // Purchased − damaged − sold − returned − expired = stock on hand, read left to right.
    LongTable table(doc, flow, {{107, 28, 60, 50, 52, 50, 48, 62, 70}});
    table.append({{headerCell(u"Item"_s), headerCell(u"Unit"_s), headerCell(u"Total Purchased"_s, Qt::AlignRight),
                   headerCell(u"Damaged"_s, Qt::AlignRight), headerCell(u"Total Sold"_s, Qt::AlignRight),
                   headerCell(u"Returned"_s, Qt::AlignRight), headerCell(u"Expired"_s, Qt::AlignRight),
                   headerCell(u"Stock on Hand"_s, Qt::AlignRight),
                   headerCell(u"Est. Value"_s, Qt::AlignRight)},
                  LightGrey});
    double purchased = 0;
    double damaged = 0;
    double sold = 0;
    double returned = 0;
    double expired = 0;
    double onHand = 0;
    double value = 0;
    for (const InventoryEntry &e : rows) {
        purchased += e.totalPurchased;
        damaged += e.totalDamaged;
        sold += e.totalSold;
        returned += e.totalReturned;
        expired += e.totalExpired;
        onHand += e.stockOnHand();
        value += e.stockValue();
        const bool out = e.isLowStock();
        table.append({{Cell{e.itemName, out, Qt::AlignLeft, out ? Red : Black}, Cell{e.unit},
                       rightCell(formatQty(e.totalPurchased)), rightCell(formatQty(e.totalDamaged)),
                       rightCell(formatQty(e.totalSold)), rightCell(formatQty(e.totalReturned)),
                       rightCell(formatQty(e.totalExpired)),
                       rightCell(formatQty(e.stockOnHand()), true, out ? Red : DarkGreen),
                       rightCell(formatCurrencyPdf(e.stockValue()))}});
    }
    table.append({{headerCell(u"TOTAL"_s), Cell{}, rightCell(formatQty(purchased), true),
                   rightCell(formatQty(damaged), true), rightCell(formatQty(sold), true),
                   rightCell(formatQty(returned), true), rightCell(formatQty(expired), true),
                   rightCell(formatQty(onHand), true),
                   rightCell(formatCurrencyPdf(value), true)},
                  LighterGrey});
    table.finish();
    flow.layout(doc);
    return doc.finish();
}

QByteArray PdfService::generateConsolidatedPurchases(const QList<Purchase> &purchases,
                                                     const std::optional<Business> &business,
                                                     const PdfProgress &progress) const
{
    // The rows of the consolidated view on screen, grouped by the same code.
    const QList<ConsolidatedRow> rows = consolidate(purchases);
    const ConsolidatedRow total = consolidatedTotal(rows);

    Document doc(QPageLayout::Portrait, 24);
    if (progress)
        doc.setProgress(progress, rows.size() + ReportBlocks);
    Flow flow;
    addPageHeader(flow, doc, u"PURCHASE SUMMARY"_s, business);
    LongTable table(doc, flow, {{78, 130, 30, 78, 78, 85}});
    table.append({{headerCell(u"Date"_s), headerCell(u"Item"_s), headerCell(u"Unit"_s),
                   headerCell(u"Purchased Qty"_s, Qt::AlignRight), headerCell(u"Remaining Qty"_s, Qt::AlignRight),
                   headerCell(u"Total Value"_s, Qt::AlignRight)},
                  LightGrey});
    for (const ConsolidatedRow &r : rows) {
        table.append({{Cell{formatDate(r.purchaseDate), false, Qt::AlignLeft, Black, 9, {5, 4, 5, 4}, false},
                       Cell{r.itemName}, Cell{r.unit}, rightCell(formatQty(r.purchasedQty)),
                       rightCell(formatQty(r.remainingQty)), rightCell(formatCurrencyPdf(r.totalValue))}});
    }
    table.append({{headerCell(total.purchaseDate), Cell{}, Cell{}, rightCell(formatQty(total.purchasedQty), true),
                   rightCell(formatQty(total.remainingQty), true), rightCell(formatCurrencyPdf(total.totalValue), true)},
                  LighterGrey});
    table.finish();
    addSummaryLine(flow, doc, u"Total rows: "_s + formatCount(rows.size()));
    flow.layout(doc);
    return doc.finish();
}
