#include "services/returns_list_pdf.h"

#include "services/pdf_layout.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

using namespace Qt::StringLiterals;
using namespace PdfLayout;

QByteArray returnsListPdf(const QList<ReturnLogEntry> &entries, const std::optional<Business> &business,
                          const QString &period, const PdfProgress &progress)
{
    // Nine columns: the landscape page keeps each on a line or two.
    Document doc(QPageLayout::Landscape, 24);
    if (progress)
        doc.setProgress(progress, entries.size() + 6);
    Flow flow;
    addPageHeader(flow, doc, u"RETURNS — "_s + (period.isEmpty() ? u"As of "_s + formatDate(todayStr()) : period),
                  business);
    LongTable table(doc, flow, {{96, 100, 96, 88, 92, 62, 96, 90, 74}});
    table.append({{headerCell(u"Credit Note"_s), headerCell(u"Date"_s), headerCell(u"Receipt"_s),
                   headerCell(u"Buyer"_s), headerCell(u"Returned"_s), headerCell(u"Refund"_s, Qt::AlignRight),
                   headerCell(u"Refund Mode"_s), headerCell(u"Reason"_s), headerCell(u"Made By"_s)},
                  LightGrey});
    qint64 refunded = 0;
    for (const ReturnLogEntry &e : entries) {
        refunded += e.refundPaise;
        table.append({{Cell{e.returnNumber}, Cell{e.writtenText()}, Cell{e.transactionId},
                       Cell{e.buyerName.isEmpty() ? u"—"_s : e.buyerName}, Cell{e.quantityText()},
                       rightCell(formatCurrencyPdf(fromPaise(e.refundPaise))), Cell{e.refundModeText()},
                       Cell{e.reasonText()}, Cell{e.returnedByName}}});
    }
    table.append({{headerCell(u"TOTAL"_s), Cell{countText(entries.size(), u"return"_s, u"returns"_s)}, Cell{}, Cell{},
                   Cell{}, rightCell(formatCurrencyPdf(fromPaise(refunded)), true), Cell{}, Cell{}, Cell{}},
                  LighterGrey});
    table.finish();
    flow.layout(doc);
    return doc.finish();
}
