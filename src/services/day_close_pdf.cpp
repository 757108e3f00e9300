// The day's close on paper: one close on its own page, and the list of closes.
#include "services/pdf_layout.h"
#include "services/pdf_service.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

using namespace Qt::StringLiterals;
using namespace PdfLayout;

namespace {

QString closeTitle(const DayClose &close)
{
    return u"Day Close %1 — %2"_s.arg(close.number(), formatDate(close.closeDate));
}

QColor differenceColor(const DayClose &close)
{
    const qint64 paise = toPaise(close.difference());
    return paise < 0 ? DarkRed : paise > 0 ? Orange : DarkGreen;
}

// A section of the close: a heading row, one row per figure, and a total row when given.
void addFigures(QList<TableRow> &rows, const QString &heading, const QList<std::pair<QString, double>> &figures,
                const QString &totalLabel = {})
{
    rows.append({{headerCell(heading), Cell{}}, LightGrey});
    qint64 total = 0;
    for (const auto &[label, amount] : figures) {
        rows.append({{Cell{label}, rightCell(formatCurrencyPdf(amount))}});
        total += toPaise(amount);
    }
    if (!totalLabel.isEmpty())
        rows.append({{headerCell(totalLabel), rightCell(formatCurrencyPdf(fromPaise(total)), true)}, LighterGrey});
}

} // namespace

QByteArray PdfService::generateDayClose(const DayClose &close, const std::optional<Business> &business) const
{
    Document doc(QPageLayout::Portrait, 36);
    Flow flow;
    addPageHeader(flow, doc, closeTitle(close), business);
    QList<TableRow> rows;
    addFigures(rows, u"Sales"_s,
               {{u"Cash (less change given)"_s, close.cashSales},
                {u"UPI"_s, close.upiSales},
                {u"Card"_s, close.cardSales},
                {u"Credit"_s, close.creditSales}},
               u"Total sales"_s);
    addFigures(rows, u"Payments received"_s,
               {{u"Cash"_s, close.cashReceived}, {u"UPI"_s, close.upiReceived}, {u"Card"_s, close.cardReceived}},
               u"Total received"_s);
    addFigures(rows, u"Refunds"_s,
               {{u"Cash"_s, fromPaise(close.cashRefundsPaise)},
                {u"UPI"_s, fromPaise(close.upiRefundsPaise)},
                {u"Card"_s, fromPaise(close.cardRefundsPaise)},
                {u"Credit (off the dues)"_s, fromPaise(close.creditRefundsPaise)}},
               u"Total refunded"_s);
    // What leaves the drawer is shown taken off.
    addFigures(rows, u"Cash drawer"_s,
               {{u"Opening float"_s, close.openingFloat},
                {u"Cash sales"_s, close.cashSales},
                {u"Cash received"_s, close.cashReceived},
                {u"Cash refunded"_s, -fromPaise(close.cashRefundsPaise)},
                {u"Cash paid in"_s, fromPaise(close.cashInPaise)},
                {u"Cash paid out"_s, -fromPaise(close.cashOutPaise)}});
    rows.append(
        {{headerCell(u"Expected cash"_s), rightCell(formatCurrencyPdf(close.expectedCash), true)}, LighterGrey});
    rows.append({{headerCell(u"Cash counted"_s), rightCell(formatCurrencyPdf(close.countedCash), true)}});
    rows.append({{headerCell(u"Difference"_s),
                  rightCell(cashDifferenceText(close.expectedCash, close.countedCash, MoneyText::Paper), true,
                            differenceColor(close))},
                 LighterGrey});
    const double width = doc.area().width();
    addTable(flow, doc, {{width * 0.62, width * 0.38}}, rows, false);
    addSummaryLine(flow, doc,
                   u"Closed by %1 on %2"_s.arg(close.closedByName.isEmpty() ? u"—"_s : close.closedByName,
                                               formatDateTime(close.closedAt)));
    if (close.reopening)
        addSummaryLine(flow, doc, close.reopenedText() + u": "_s + close.reopening->reason);
    flow.layout(doc);
    return doc.finish();
}

QByteArray PdfService::generateDayClosesReport(const QList<DayClose> &closes, const std::optional<Business> &business,
                                               const PdfProgress &progress) const
{
    Document doc(QPageLayout::Portrait, 24);
    if (progress)
        doc.setProgress(progress, closes.size() + 6);
    Flow flow;
    addPageHeader(flow, doc, u"DAY CLOSES — As of "_s + formatDate(todayStr()), business);
    LongTable table(doc, flow, {{80, 56, 94, 94, 104, 119}});
    table.append({{headerCell(u"Date"_s), headerCell(u"Close"_s), headerCell(u"Expected"_s, Qt::AlignRight),
                   headerCell(u"Counted"_s, Qt::AlignRight), headerCell(u"Difference"_s, Qt::AlignRight),
                   headerCell(u"Closed By"_s)},
                  LightGrey});
    qint64 expected = 0;
    qint64 counted = 0;
    for (const DayClose &c : closes) {
        // A reopened close is listed as written, but its day's money is in the close after it.
        if (!c.reopening) {
            expected += toPaise(c.expectedCash);
            counted += toPaise(c.countedCash);
        }
        table.append(
            {{Cell{formatDate(c.closeDate)}, Cell{c.number()}, rightCell(formatCurrencyPdf(c.expectedCash)),
              rightCell(formatCurrencyPdf(c.countedCash)),
              rightCell(cashDifferenceText(c.expectedCash, c.countedCash, MoneyText::Paper), false, differenceColor(c)),
              Cell{c.reopening ? c.closedByName + u'\n' + c.reopenedText() : c.closedByName}}});
    }
    table.append(
        {{headerCell(u"TOTAL"_s), Cell{}, rightCell(formatCurrencyPdf(fromPaise(expected)), true),
          rightCell(formatCurrencyPdf(fromPaise(counted)), true),
          rightCell(cashDifferenceText(fromPaise(expected), fromPaise(counted), MoneyText::Paper), true), Cell{}},
         LighterGrey});
    table.finish();
    flow.layout(doc);
    return doc.finish();
}
