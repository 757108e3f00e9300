// The day's close on paper: one close on its own page, and the list of closes.
#include "services/pdf_layout.h"
#include "services/pdf_service.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;
using namespace PdfLayout;

namespace {

QString closeTitle(const DayClose &close, bool showCounter)
{
    if (showCounter)
        return u"Day Close %1 — %2 — %3"_s.arg(close.number(), close.counter, formatDate(close.closeDate));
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

QByteArray PdfService::generateDayClose(const DayClose &close, const std::optional<Business> &business,
                                        bool showCounter) const
{
    Document doc(QPageLayout::Portrait, 36);
    Flow flow;
    addPageHeader(flow, doc, closeTitle(close, showCounter), business);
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
                                               const PdfProgress &progress, bool showCounters) const
{
    Document doc(QPageLayout::Portrait, 24);
    if (progress)
        doc.setProgress(progress, closes.size() + 6);
    Flow flow;
    addPageHeader(flow, doc, u"DAY CLOSES — As of "_s + formatDate(todayStr()), business);
    // The counter's column is taken out of the widest ones, so the page keeps its width.
    LongTable table(
        doc, flow,
        {showCounters ? QList<double>{76, 50, 70, 88, 88, 98, 77} : QList<double>{80, 56, 94, 94, 104, 119}});
    const auto withCounter = [showCounters](QList<Cell> cells, const Cell &counter) {
        if (showCounters)
            cells.insert(2, counter);
        return cells;
    };
    table.append({withCounter({headerCell(u"Date"_s), headerCell(u"Close"_s), headerCell(u"Expected"_s, Qt::AlignRight),
                               headerCell(u"Counted"_s, Qt::AlignRight), headerCell(u"Difference"_s, Qt::AlignRight),
                               headerCell(u"Closed By"_s)},
                              headerCell(u"Counter"_s)),
                  LightGrey});
    qint64 expected = 0;
    qint64 counted = 0;
    for (const DayClose &c : closes) {
        // A reopened close is listed as written, but its day's money is in the close after it.
        if (!c.reopening) {
            expected += toPaise(c.expectedCash);
            counted += toPaise(c.countedCash);
        }
        table.append({withCounter(
            {Cell{formatDate(c.closeDate)}, Cell{c.number()}, rightCell(formatCurrencyPdf(c.expectedCash)),
             rightCell(formatCurrencyPdf(c.countedCash)),
             rightCell(cashDifferenceText(c.expectedCash, c.countedCash, MoneyText::Paper), false, differenceColor(c)),
             Cell{c.reopening ? c.closedByName + u'\n' + c.reopenedText() : c.closedByName}},
            Cell{c.counter})});
    }
    table.append(
        {withCounter({headerCell(u"TOTAL"_s), Cell{}, rightCell(formatCurrencyPdf(fromPaise(expected)), true),
                      rightCell(formatCurrencyPdf(fromPaise(counted)), true),
                      rightCell(cashDifferenceText(fromPaise(expected), fromPaise(counted), MoneyText::Paper), true),
                      Cell{}},
                     Cell{}),
         LighterGrey});
    table.finish();
    flow.layout(doc);
    return doc.finish();
}

QByteArray PdfService::generateShopClose(const ShopClose &close, const std::optional<Business> &business) const
{
    // A column per counter and the shop's; many counters turn the page.
    const qsizetype columns = close.closes.size() + 1;
    Document doc(columns > 4 ? QPageLayout::Landscape : QPageLayout::Portrait, 36);
    Flow flow;
    addPageHeader(flow, doc, u"Shop Close — "_s + formatDate(close.date), business);
    QList<DayClose> shown = close.closes;
    const DayClose total = close.total();
    shown.append(total);

    QList<TableRow> rows;
    const auto heading = [&](const QString &text) {
        QList<Cell> cells{headerCell(text)};
        for (qsizetype i = 0; i < columns; ++i)
            cells.append(Cell{});
        rows.append({cells, LightGrey});
    };
    // One figure of every close, the shop's in bold; `strong` rows are the drawer's totals.
    const auto figure = [&](const QString &label, const std::function<double(const DayClose &)> &of,
                            bool strong = false) {
        QList<Cell> cells{strong ? headerCell(label) : Cell{label}};
        for (qsizetype i = 0; i < shown.size(); ++i)
            cells.append(rightCell(formatCurrencyPdf(of(shown.at(i))), strong || i == shown.size() - 1));
        rows.append({cells, strong ? LighterGrey : QColor()});
    };
    QList<Cell> header{headerCell(QString())};
    for (const DayClose &c : std::as_const(close.closes))
        header.append(headerCell(c.counter + u'\n' + c.number(), Qt::AlignRight));
    header.append(headerCell(u"Shop"_s, Qt::AlignRight));
    rows.append({header, LightGrey});

    heading(u"Sales"_s);
    figure(u"Cash (less change given)"_s, [](const DayClose &c) { return c.cashSales; });
    figure(u"UPI"_s, [](const DayClose &c) { return c.upiSales; });
    figure(u"Card"_s, [](const DayClose &c) { return c.cardSales; });
    figure(u"Credit"_s, [](const DayClose &c) { return c.creditSales; });
    figure(
        u"Total sales"_s,
        [](const DayClose &c) {
            return fromPaise(toPaise(c.cashSales) + toPaise(c.upiSales) + toPaise(c.cardSales) +
                             toPaise(c.creditSales));
        },
        true);
    heading(u"Payments received"_s);
    figure(u"Cash"_s, [](const DayClose &c) { return c.cashReceived; });
    figure(u"UPI"_s, [](const DayClose &c) { return c.upiReceived; });
    figure(u"Card"_s, [](const DayClose &c) { return c.cardReceived; });
    heading(u"Refunds"_s);
    figure(u"Cash"_s, [](const DayClose &c) { return fromPaise(c.cashRefundsPaise); });
    figure(u"UPI"_s, [](const DayClose &c) { return fromPaise(c.upiRefundsPaise); });
    figure(u"Card"_s, [](const DayClose &c) { return fromPaise(c.cardRefundsPaise); });
    figure(u"Credit (off the dues)"_s, [](const DayClose &c) { return fromPaise(c.creditRefundsPaise); });
    heading(u"Cash drawer"_s);
    figure(u"Opening float"_s, [](const DayClose &c) { return c.openingFloat; });
    figure(u"Cash paid in"_s, [](const DayClose &c) { return fromPaise(c.cashInPaise); });
    figure(u"Cash paid out"_s, [](const DayClose &c) { return -fromPaise(c.cashOutPaise); });
    figure(
        u"Expected cash"_s, [](const DayClose &c) { return c.expectedCash; }, true);
    figure(
        u"Cash counted"_s, [](const DayClose &c) { return c.countedCash; }, true);
    QList<Cell> difference{headerCell(u"Difference"_s)};
    for (const DayClose &c : std::as_const(shown))
        difference.append(
            rightCell(cashDifferenceText(c.expectedCash, c.countedCash, MoneyText::Paper), true, differenceColor(c)));
    rows.append({difference, LighterGrey});

    const double width = doc.area().width();
    const double labelWidth = std::min(width * 0.34, 170.0);
    QList<double> widths{labelWidth};
    for (qsizetype i = 0; i < columns; ++i)
        widths.append((width - labelWidth) / double(columns));
    addTable(flow, doc, {widths}, rows, true);
    for (const DayClose &c : std::as_const(close.closes))
        addSummaryLine(flow, doc,
                       u"%1: %2 closed by %3 on %4"_s.arg(c.counter, c.number(),
                                                          c.closedByName.isEmpty() ? u"—"_s : c.closedByName,
                                                          formatDateTime(c.closedAt)));
    flow.layout(doc);
    return doc.finish();
}
