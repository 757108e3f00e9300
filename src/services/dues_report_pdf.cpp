// The Dues report: buyers who owe, oldest unpaid first, each balance split by the age of the
// sales on credit it is made of.
#include "services/pdf_layout.h"
#include "services/pdf_service.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

using namespace Qt::StringLiterals;
using namespace PdfLayout;

namespace {

// Title, summary and totals around the rows, as the progress counts them.
constexpr qsizetype DuesBlocks = 6;

QString amountText(qint64 paise)
{
    return paise == 0 ? QString() : formatCurrencyPdf(fromPaise(paise));
}

} // namespace

QByteArray PdfService::generateDuesReport(const DuesReport &report, const std::optional<Business> &business,
                                          const PdfProgress &progress) const
{
    Document doc(QPageLayout::Portrait, 24);
    if (progress)
        doc.setProgress(progress, report.lines.size() + DuesBlocks);
    Flow flow;
    addPageHeader(flow, doc, u"DUES REPORT — As of "_s + formatDate(report.asOf.toString(Qt::ISODate)), business);
    addSummaryLine(flow, doc,
                   u"%1 with dues · each balance by the age of its unpaid sales on credit"_s.arg(
                       countText(report.lines.size(), u"buyer"_s, u"buyers"_s)));
    constexpr int Ages = int(DuesAge::AgeCount);
    LongTable table(doc, flow, {{120, 66, 72, 30, 60, 60, 60, 60}});
    QList<Cell> header{headerCell(u"Buyer"_s), headerCell(u"Phone"_s), headerCell(u"Oldest Unpaid"_s),
                       headerCell(u"Days"_s, Qt::AlignRight)};
    for (int a = 0; a < Ages; ++a)
        header.append(headerCell(duesAgeLabel(DuesAge(a)), Qt::AlignRight));
    table.append({header, LightGrey});
    for (const DuesLine &line : report.lines) {
        // Phones and dates stay on one line.
        Cell phone{line.phone.isEmpty() ? u"-"_s : line.phone};
        phone.wrap = false;
        Cell oldest{formatDate(line.oldestUnpaid)};
        oldest.wrap = false;
        QList<Cell> cells{Cell{line.name}, phone, oldest, rightCell(QString::number(line.days))};
        for (int a = 0; a < Ages; ++a)
            cells.append(rightCell(amountText(line.agePaise[std::size_t(a)])));
        table.append({cells});
    }
    QList<Cell> totals{headerCell(u"TOTAL"_s), Cell{}, Cell{}, Cell{}};
    for (int a = 0; a < Ages; ++a)
        totals.append(rightCell(formatCurrencyPdf(fromPaise(report.agePaise[std::size_t(a)])), true));
    table.append({totals, LighterGrey});
    table.finish();
    addSummaryLine(flow, doc, u"Total dues: "_s + formatCurrencyPdf(fromPaise(report.totalPaise)));
    flow.layout(doc);
    return doc.finish();
}
