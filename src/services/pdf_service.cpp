#include "services/pdf_service.h"

#include "models/demand_grid.h"
#include "models/purchase_groups.h"
#include "services/pdf_layout.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"

#include <QFontDatabase>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

PdfError::PdfError(const QString &message) : message_(message), utf8_(message.toUtf8())
{
}

PdfCancelled::PdfCancelled() : PdfError(u"The document was cancelled"_s)
{
}

namespace {

using namespace PdfLayout;

// ---- Receipt ----------------------------------------------------------------------------

Flow buildCopy(const Document &doc, const QList<Sale> &lines, const std::optional<Business> &business,
               const SalePayments &payment, const QString &label)
{
    const Sale first = lines.value(0);
    const double width = doc.area().width();
    Flow flow;

    // A copy too long for its page says on each further page whose copy it is.
    const QFont continuedFont = doc.font(7, false);
    const QString continued = u"%1 — %2 (continued)"_s.arg(label, first.receiptNumber);
    const double continuedH = doc.lineHeight(continuedFont);
    flow.continuation(continuedH + 6, [=](Document &d, double top) {
        d.drawText(QRectF(d.area().left(), top, width, continuedH), Qt::AlignRight | Qt::AlignTop, continued,
                   continuedFont, Grey);
    });

    const QList<StackLine> right{
        {u"RECEIPT"_s, doc.font(11, true), Black, 0, 1.5},
        {first.receiptNumber, doc.font(9, false), Black, 2},
        {u"Date: "_s + formatDate(first.saleDate), doc.font(9, false)},
        {label, doc.font(7, false), Grey, 2},
    };
    addTwoColumns(flow, doc, businessLines(doc, business, 15), right);
    flow.space(8);
    flow.rule(0.8, Grey);

    if (!first.buyerName.isEmpty()) {
        flow.space(4);
        const QFont bold = doc.font(9, true);
        const QFont regular = doc.font(9, false);
        const QString caption = u"Buyer: "_s;
        const double captionWidth = doc.textWidth(caption, bold);
        const double h =
            std::max(doc.lineHeight(bold), doc.textHeight(first.buyerName, regular, width - captionWidth, true));
        flow.add(h, [=](Document &d, double top) {
            const double x = d.area().left();
            d.drawText(QRectF(x, top, captionWidth, h), Qt::AlignLeft | Qt::AlignTop, caption, bold, Black);
            d.drawText(QRectF(x + captionWidth, top, width - captionWidth, h),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, first.buyerName, regular, Black);
        });
    }

    flow.space(4);
    const TableStyle style{{width * 3.5 / 9, width * 1.5 / 9, width * 2 / 9, width * 2 / 9}};
    QList<TableRow> rows{{{headerCell(u"Item"_s), headerCell(u"Qty"_s, Qt::AlignRight),
                           headerCell(u"Rate"_s, Qt::AlignRight), headerCell(u"Amount"_s, Qt::AlignRight)},
                          LightGrey}};
    double total = 0;
    for (const Sale &s : lines) {
        const double amount = s.quantity * s.salePricePerUnit;
        total += amount;
        rows.append({{Cell{s.itemName}, rightCell(quantityWithUnit(s.quantity, s.itemUnit)),
                      rightCell(formatCurrencyPdf(s.salePricePerUnit)), rightCell(formatCurrencyPdf(amount))}});
    }
    addTable(flow, doc, style, rows);

    // The total, the thanks and the signature stay together.
    flow.space(6);
    const QFont totalFont = doc.font(11, true);
    const QString totalText = u"Total: "_s + formatCurrencyPdf(total);
    const QSizeF totalBox(doc.textWidth(totalText, totalFont) + 20, doc.lineHeight(totalFont) + 8);

    // How it was paid, right under the total; nothing for a sale recorded before payments were.
    const QFont paidFont = doc.font(9, false);
    const QStringList paid = paymentLines(payment, formatCurrencyPdf);
    const double paidH = paid.isEmpty() ? 0 : 4 + paid.size() * doc.lineHeight(paidFont);

    const QFont thanksFont = doc.font(10, false);
    const QString thanks = u"Thank you for your purchase!"_s;
    const double thanksH = doc.textHeight(thanks, thanksFont, width, true);

    const QFont forFont = doc.font(9, true);
    const QFont nameFont = doc.font(8, true);
    const QFont roleFont = doc.font(8, false);
    const QString forText = u"For "_s + businessName(business);
    const QString signatory = business ? business->signatoryName : QString();
    const QString role = u"Authorized Signatory"_s;
    constexpr double LineLength = 120;
    const double signatureW = std::max({doc.textWidth(forText, forFont), LineLength, doc.textWidth(signatory, nameFont),
                                        doc.textWidth(role, roleFont)}) +
                              1;
    const double forH = doc.lineHeight(forFont);
    const double nameH = signatory.isEmpty() ? 0 : doc.lineHeight(nameFont);
    const double roleH = doc.lineHeight(roleFont);
    const double signatureH = forH + 28 + 0.5 + 3 + nameH + roleH;

    flow.add(totalBox.height() + paidH + 14 + thanksH + 20 + signatureH, [=](Document &d, double top) {
        const QRectF box(d.area().right() - totalBox.width(), top, totalBox.width(), totalBox.height());
        d.strokeRect(box, 0.5, Grey, 4);
        d.drawText(box.marginsRemoved(QMarginsF(10, 4, 10, 4)), Qt::AlignCenter, totalText, totalFont, Black);
        double y = box.bottom() + (paid.isEmpty() ? 0 : 4);
        for (const QString &line : paid) {
            const double h = d.lineHeight(paidFont);
            d.drawText(QRectF(d.area().left(), y, width, h), Qt::AlignRight | Qt::AlignTop, line, paidFont, DarkGrey);
            y += h;
        }
        y += 14;

        d.drawText(QRectF(d.area().left(), y, width, thanksH), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   thanks, thanksFont, DarkGrey);
        y += thanksH + 20;

        // The signature lines are centred on each other, the block at the right edge.
        const double x = d.area().right() - signatureW;
        d.drawText(QRectF(x, y, signatureW, forH), Qt::AlignHCenter | Qt::AlignTop, forText, forFont, Black);
        y += forH + 28;
        d.fillRect(QRectF(x + (signatureW - LineLength) / 2, y, LineLength, 0.5), Grey);
        y += 0.5 + 3;
        if (!signatory.isEmpty()) {
            d.drawText(QRectF(x, y, signatureW, nameH), Qt::AlignHCenter | Qt::AlignTop, signatory, nameFont, Black);
            y += nameH;
        }
        d.drawText(QRectF(x, y, signatureW, roleH), Qt::AlignHCenter | Qt::AlignTop, role, roleFont, Grey);
    });
    return flow;
}

// Across the full width: 80 segments 1 point high, white and light grey in turn.
void addCutLine(Flow &flow)
{
    flow.add(1, [](Document &d, double top) {
        const double segment = d.area().width() / 80;
        for (int i = 0; i < 80; ++i)
            d.fillRect(QRectF(d.area().left() + i * segment, top, segment, 1), i % 2 == 0 ? White : LightGrey);
    });
}

// A row of the demand grid, which repeats a few short texts over many thousands of cells: when
// every text fits its cell on one line the row is drawn from text shaped once per document, one
// run of glyphs per font, with its borders in one stroke; otherwise it is an ordinary table row.
void addGridRow(Flow &flow, Document &doc, const TableStyle &style, TableRow row, QHash<QString, Cell> &fits)
{
    struct Run
    {
        QFont font;
        QColor color;
        QList<Document::PlacedLine> lines;
    };
    QList<Run> runs;
    QList<QMarginsF> paddings;
    double height = 0;
    for (qsizetype i = 0; i < row.cells.size(); ++i) {
        Cell c = row.cells.at(i);
        const double width = style.widths.at(i);
        QFont font = doc.font(c.size, c.bold);
        QSizeF size = doc.lineSize(c.text, font);
        if (size.width() > width - c.padding.left() - c.padding.right()) {
            // Too wide at first sight: set as a table would, measured once per text and width.
            const QString key = c.text + u'\x1f' + QString::number(width) + (c.bold ? u"b"_s : u"r"_s);
            auto known = fits.constFind(key);
            if (known == fits.cend())
                known = fits.insert(key, fitted(doc, c, width));
            c = *known;
            font = doc.font(c.size, c.bold);
            size = doc.lineSize(c.text, font);
            if (size.width() > width - c.padding.left() - c.padding.right()) {
                addTable(flow, doc, style, {row}, false);
                return;
            }
        }
        height = std::max(height, size.height() + c.padding.top() + c.padding.bottom());
        row.cells[i] = c;
    }
    double x = doc.area().left();
    for (qsizetype i = 0; i < row.cells.size(); ++i) {
        const Cell &c = row.cells.at(i);
        const QFont font = doc.font(c.size, c.bold);
        auto run =
            std::find_if(runs.begin(), runs.end(), [&](const Run &r) { return r.font == font && r.color == c.color; });
        if (run == runs.end()) {
            runs.append({font, c.color, {}});
            run = std::prev(runs.end());
        }
        // Relative to the row's left and top, which are known only when it is placed.
        run->lines.append({QRectF(x, 0, style.widths.at(i), height).marginsRemoved(c.padding), c.align, c.text});
        x += style.widths.at(i);
    }
    flow.add(height, [runs = std::move(runs), widths = style.widths, border = style.borderWidth,
                      borderColor = style.borderColor, background = row.background, height](Document &d, double top) {
        const double left = d.area().left();
        double total = 0;
        for (double w : widths)
            total += w;
        if (background.isValid())
            d.fillRect(QRectF(left, top, total, height), background);
        for (const Run &run : runs) {
            QList<Document::PlacedLine> placed = run.lines;
            for (Document::PlacedLine &line : placed)
                line.rect.translate(0, top);
            d.drawLines(placed, run.font, run.color);
        }
        // The row above drew the line between them, except at the top of a page. The column
        // borders run down the page's rows as single lines.
        QList<QLineF> borders{QLineF(left, top + height, left + total, top + height),
                              QLineF(left, top, left, top + height)};
        if (d.atPageTop())
            borders.append(QLineF(left, top, left + total, top));
        double at = left;
        for (double w : widths) {
            at += w;
            borders.append(QLineF(at, top, at, top + height));
        }
        d.strokeAtPageEnd(borders, border, borderColor);
    });
}
} // namespace

PdfService &PdfService::instance()
{
    static PdfService service;
    return service;
}

QString PdfService::fontFamily()
{
    static const QString family = [] {
        QString name;
        for (const QString &face : {u"Regular"_s, u"Bold"_s}) {
            const int id = QFontDatabase::addApplicationFont(u":/fonts/NotoSans-"_s + face + u".ttf"_s);
            if (id < 0)
                return QString();
            name = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        return name;
    }();
    if (family.isEmpty())
        throw PdfError(u"The Noto Sans fonts of the documents could not be loaded"_s);
    return family;
}

QByteArray PdfService::generateReceipt(const QList<Sale> &lines, const std::optional<Business> &business,
                                      const SalePayments &payment) const
{
    Document doc(QPageLayout::Portrait, 24);
    const Flow shop = buildCopy(doc, lines, business, payment, u"SHOP COPY"_s);
    const Flow customer = buildCopy(doc, lines, business, payment, u"CUSTOMER COPY"_s);
    Flow page;
    page.append(shop);
    if (shop.height() + 14 + 1 + 14 + customer.height() <= doc.area().height()) {
        page.space(14);
        addCutLine(page);
        page.space(14);
    } else {
        // Too many lines for both copies on one page: each copy continues over pages of its
        // own, so that neither loses a line.
        page.pageBreak();
    }
    page.append(customer);
    page.layout(doc);
    return doc.finish();
}

namespace {
// Content blocks of a report besides its table rows (header block, rules, header and total
// rows, summary line): for the share of the work done.
constexpr qsizetype ReportBlocks = 6;

// One transaction of the sales log document.
struct SalesLogRow
{
    QString receipt;
    QString date;
    QString buyer;
    qsizetype itemCount = 0;
    double total = 0;
    double profit = 0;
};

QByteArray salesLogDocument(const QList<SalesLogRow> &rows, const std::optional<Business> &business,
                            const PdfProgress &progress, const QString &period = {})
{
    double total = 0;
    double profit = 0;
    for (const SalesLogRow &r : rows) {
        total += r.total;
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
                       rightCell(formatCurrencyPdf(r.total), true),
                       rightCell(formatCurrencyPdf(std::abs(r.profit)), false, profitColor(r.profit))}});
    }
    table.append({{headerCell(u"TOTAL"_s), Cell{}, Cell{}, rightCell(formatCount(rows.size()), true),
                   rightCell(formatCurrencyPdf(total), true),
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
        rows.append({t.receiptNumber, t.saleDate, t.buyerName, t.lines.size(), t.total, t.profit});
    std::stable_sort(rows.begin(), rows.end(), [](const SalesLogRow &a, const SalesLogRow &b) { return a.date > b.date; });
    return salesLogDocument(rows, business, progress, period);
}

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
        table.append({{Cell{s.itemName}, rightCell(formatQty(s.dailyRate)), rightCell(formatQty(s.stock)),
                       rightCell(formatQty(s.openDemand)), rightCell(left ? formatQty(std::floor(*left)) : u"—"_s),
                       rightCell(formatQty(s.quantity) + u' ' + s.unit, true),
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
    // Purchased − damaged − sold − returned = stock on hand, read left to right.
    LongTable table(doc, flow, {{121, 30, 64, 56, 56, 56, 68, 76}});
    table.append({{headerCell(u"Item"_s), headerCell(u"Unit"_s), headerCell(u"Total Purchased"_s, Qt::AlignRight),
                   headerCell(u"Damaged"_s, Qt::AlignRight), headerCell(u"Total Sold"_s, Qt::AlignRight),
                   headerCell(u"Returned"_s, Qt::AlignRight), headerCell(u"Stock on Hand"_s, Qt::AlignRight),
                   headerCell(u"Est. Value"_s, Qt::AlignRight)},
                  LightGrey});
    double purchased = 0;
    double damaged = 0;
    double sold = 0;
    double returned = 0;
    double onHand = 0;
    double value = 0;
    for (const InventoryEntry &e : rows) {
        purchased += e.totalPurchased;
        damaged += e.totalDamaged;
        sold += e.totalSold;
        returned += e.totalReturned;
        onHand += e.stockOnHand();
        value += e.stockValue();
        const bool out = e.isLowStock();
        table.append({{Cell{e.itemName, out, Qt::AlignLeft, out ? Red : Black}, Cell{e.unit},
                       rightCell(formatQty(e.totalPurchased)), rightCell(formatQty(e.totalDamaged)),
                       rightCell(formatQty(e.totalSold)), rightCell(formatQty(e.totalReturned)),
                       rightCell(formatQty(e.stockOnHand()), true, out ? Red : DarkGreen),
                       rightCell(formatCurrencyPdf(e.stockValue()))}});
    }
    table.append({{headerCell(u"TOTAL"_s), Cell{}, rightCell(formatQty(purchased), true),
                   rightCell(formatQty(damaged), true), rightCell(formatQty(sold), true),
                   rightCell(formatQty(returned), true), rightCell(formatQty(onHand), true),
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

QByteArray PdfService::generateDashboardDateWise(const QList<DailyStat> &dailyStats,
                                                 const std::optional<Business> &business, const QString &title,
                                                 const PdfProgress &progress) const
{
    double sold = 0;
    double revenue = 0;
    double cost = 0;
    for (const DailyStat &d : dailyStats) {
        sold += d.soldQty;
        revenue += d.revenue;
        cost += d.cost;
    }

    Document doc(QPageLayout::Portrait, 24);
    if (progress)
        doc.setProgress(progress, dailyStats.size() + ReportBlocks);
    Flow flow;
    addPageHeader(flow, doc, title, business);
    LongTable table(doc, flow, {{78, 68, 92, 105, 90}});
    table.append(
        {{headerCell(u"Date"_s), headerCell(u"Sold Qty"_s, Qt::AlignRight),
          headerCell(u"Sale Amount"_s, Qt::AlignRight), headerCell(u"Purchase Value of Sold"_s, Qt::AlignRight),
          headerCell(u"Profit / Loss"_s, Qt::AlignRight)},
         LightGrey});
    for (const DailyStat &d : dailyStats) {
        table.append({{Cell{formatDate(d.date), false, Qt::AlignLeft, Black, 9, {5, 4, 5, 4}, false},
                       rightCell(formatQty(d.soldQty)), rightCell(formatCurrencyPdf(d.revenue)),
                       rightCell(formatCurrencyPdf(d.cost)), profitCell(d.profit())}});
    }
    table.append(
        {{headerCell(u"TOTAL"_s), rightCell(formatQty(sold), true), rightCell(formatCurrencyPdf(revenue), true),
          rightCell(formatCurrencyPdf(cost), true), profitTotalCell(revenue - cost)},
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
    LongTable table(doc, flow, {{16, 100, 22, 38, 38, 38, 60, 60, 64, 64}});
    table.append({{headerCell(u"#"_s), headerCell(u"Item"_s), headerCell(u"Unit"_s), numberHeader(u"Sold\nQty"_s),
                   numberHeader(u"Stock\non Hand"_s), numberHeader(u"Dmg\nQty"_s), numberHeader(u"Sale\nValue"_s),
                   numberHeader(u"Dmg\nValue"_s), numberHeader(u"Cost\nof Sold"_s), numberHeader(u"Profit/\nLoss"_s)},
                  LightGrey});
    int number = 0;
    for (const PnlItemRow &r : pnlRows) {
        const double pl = r.profitLoss();
        table.append(
            {{body(QString::number(++number), Qt::AlignLeft), body(r.itemName, Qt::AlignLeft, false, Black, true),
              body(r.unit, Qt::AlignLeft, false, Black, true), body(formatQty(r.soldQty)),
              body(formatQty(r.inventoryOnHand)), body(formatQty(r.lossQty)), body(formatCurrencyPdf(r.saleValue)),
              body(formatCurrencyPdf(r.lossValue)), body(formatCurrencyPdf(r.pvOfSold)),
              body(formatCurrencyPdf(std::abs(pl)), Qt::AlignRight, true, profitColor(pl))}});
    }
    const double pl = sum.profitLoss();
    const QString sign = pl >= 0 ? u"+ "_s : u"- "_s;
    table.append({{body({}, Qt::AlignLeft), body(u"TOTAL"_s, Qt::AlignLeft, true), body({}, Qt::AlignLeft),
                   body(formatQty(sum.soldQty), Qt::AlignRight, true),
                   body(formatQty(sum.inventoryOnHand), Qt::AlignRight, true),
                   body(formatQty(sum.lossQty), Qt::AlignRight, true),
                   body(formatCurrencyPdf(sum.saleValue), Qt::AlignRight, true),
                   body(formatCurrencyPdf(sum.lossValue), Qt::AlignRight, true),
                   body(formatCurrencyPdf(sum.pvOfSold), Qt::AlignRight, true),
                   body(sign + formatCurrencyPdf(std::abs(pl)), Qt::AlignRight, true, profitColor(pl))},
                  LighterGrey});
    table.finish();
    flow.layout(doc);
    return doc.finish();
}

QByteArray PdfService::generateConsolidatedDemandReport(const QList<DemandEntry> &entries,
                                                        const std::optional<Business> &business,
                                                        const PdfProgress &progress) const
{
    // The grid of the demand section, over every entry not converted: a buyer with an entry
    // not yet approved is "Unapproved".
    const DemandGrid::Grid grid = DemandGrid::build(entries, DemandGrid::Scope::Unconverted);
    const QList<DemandGrid::ItemCol> &items = grid.columns;
    const QList<DemandGrid::ConsolidatedRow> &buyers = grid.rows;

    constexpr int ChunkSize = DemandGrid::ColumnsPerTable;
    const qsizetype itemCount = items.size();
    const qsizetype chunkCount = (itemCount + ChunkSize - 1) / ChunkSize;
    Document doc(QPageLayout::Landscape, 20);
    // A caption, a header row, a row per buyer and a totals row per chunk of items.
    if (progress)
        doc.setProgress(progress, chunkCount * (buyers.size() + 3) + ReportBlocks);
    Flow flow;
    addPageHeader(flow, doc, u"CONSOLIDATED DEMAND"_s, business);

    const QMarginsF padding(4, 4, 4, 4);
    QHash<QString, Cell> fits;
    const auto cell = [&padding](const QString &text, bool bold = false, Qt::Alignment align = Qt::AlignLeft) {
        return Cell{text, bold, align, Black, 9, padding, true};
    };
    for (qsizetype k = 0; k < chunkCount; ++k) {
        const QList<DemandGrid::ItemCol> chunk = items.mid(k * ChunkSize, ChunkSize);
        if (chunkCount > 1) {
            if (k > 0)
                flow.space(16);
            const QString caption =
                u"Items %1–%2 of %3"_s.arg(formatCount(k * ChunkSize + 1), formatCount(k * ChunkSize + chunk.size()), formatCount(itemCount));
            const QFont font = doc.font(9, true);
            const double h = doc.lineHeight(font);
            flow.add(h, [caption, font, h](Document &d, double top) {
                d.drawText(QRectF(d.area().left(), top, d.area().width(), h), Qt::AlignLeft | Qt::AlignTop, caption,
                           font, DarkGrey);
            });
            flow.keepLastWithNext();
            flow.space(4);
        }
        const double itemWidth = std::clamp(627.0 / chunk.size(), 60.0, 140.0);
        TableStyle style{{20, 100}, 0.8, Grey};
        TableRow header{{cell(u"#"_s, true), cell(u"Buyer"_s, true)}, LightGrey};
        for (const DemandGrid::ItemCol &item : chunk) {
            style.widths.append(itemWidth);
            header.cells.append(cell(item.itemName, true));
        }
        style.widths.append(55);
        header.cells.append(cell(u"Status"_s, true));

        addTable(flow, doc, style, {header}, false);
        flow.keepLastWithNext();
        for (qsizetype b = 0; b < buyers.size(); ++b) {
            const DemandGrid::ConsolidatedRow &buyer = buyers.at(b);
            TableRow row{{cell(QString::number(b + 1)), cell(buyer.buyerLabel)}, {}};
            for (const DemandGrid::ItemCol &item : chunk) {
                const auto q = buyer.quantities.constFind(item.itemId);
                row.cells.append(q == buyer.quantities.cend()
                                     ? cell(u"-"_s, false, Qt::AlignHCenter)
                                     : cell(quantityWithUnit(q.value(), item.unit), false, Qt::AlignHCenter));
            }
            row.cells.append(cell(buyer.approved ? u"Approved"_s : u"Unapproved"_s));
            addGridRow(flow, doc, style, std::move(row), fits);
        }
        TableRow totals{{cell({}), cell(u"TOTAL"_s, true)}, LighterGrey};
        for (const DemandGrid::ItemCol &item : chunk) {
            const double sum = grid.totals.value(item.itemId);
            totals.cells.append(cell(sum > 0 ? quantityWithUnit(sum, item.unit) : u"-"_s, true, Qt::AlignHCenter));
        }
        totals.cells.append(cell({}));
        addGridRow(flow, doc, style, std::move(totals), fits);
        // Laid out chunk by chunk: a grid of many items holds one chunk's blocks at a time and
        // reports its pages as it goes. The last stays with the summary line.
        if (k + 1 < chunkCount) {
            flow.layout(doc);
            flow = Flow();
        }
    }

    addSummaryLine(flow, doc, u"%1 buyers · %2 items"_s.arg(formatCount(buyers.size()), formatCount(itemCount)));
    flow.layout(doc);
    return doc.finish();
}

QByteArray PdfService::generateDemandStatusReport(const QList<DemandVsSaleRow> &rows,
                                                  const std::optional<Business> &business, const QString &period,
                                                  const PdfProgress &progress) const
{
    const QString none = u"—"_s;
    Document doc(QPageLayout::Portrait, 24);
    if (progress)
        doc.setProgress(progress, rows.size() + ReportBlocks);
    Flow flow;
    addPageHeader(flow, doc, u"DEMAND STATUS — "_s + period, business);
    LongTable table(doc, flow, {{100, 110, 26, 55, 55, 60, 65}});
    table.append({{headerCell(u"Buyer"_s), headerCell(u"Item"_s), headerCell(u"Unit"_s),
                   headerCell(u"Demanded"_s, Qt::AlignRight), headerCell(u"Sold"_s, Qt::AlignRight),
                   headerCell(u"Shortfall"_s, Qt::AlignRight), headerCell(u"Status"_s)},
                  LightGrey});
    int shortfalls = 0;
    QString previousBuyer;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DemandVsSaleRow &r = rows.at(i);
        const bool firstOfBuyer = i == 0 || r.buyerName != previousBuyer;
        previousBuyer = r.buyerName;
        QString status;
        QColor statusColor;
        QColor background;
        if (r.noSale()) {
            status = u"No Sale"_s;
            statusColor = Red;
            background = PaleRed;
        } else if (r.isPartial()) {
            status = u"Partial"_s;
            statusColor = Orange;
            background = PaleRed;
        } else if (r.isFullyMet()) {
            status = u"Met"_s;
            statusColor = DarkGreen;
            background = PaleGreen;
        } else {
            status = u"No Demand"_s;
            statusColor = Blue;
        }
        if (r.noSale() || r.isPartial())
            ++shortfalls;
        const QColor soldColor = r.isFullyMet() ? DarkGreen : r.isPartial() ? Orange : Black;
        const bool hasShortfall = r.shortfall() > DemandVsSaleRow::Tolerance;
        table.append({{Cell{firstOfBuyer ? r.buyerName : QString(), true}, Cell{r.itemName}, Cell{r.unit},
                       rightCell(r.hasDemand() ? formatQty(r.demandedQty) : none),
                       rightCell(r.hasSale() ? formatQty(r.soldQty) : none, false, soldColor),
                       rightCell(hasShortfall ? formatQty(r.shortfall()) : none, false, hasShortfall ? Red : Black),
                       Cell{status, true, Qt::AlignLeft, statusColor}},
                      background});
    }
    table.finish();
    addSummaryLine(flow, doc, u"%1 rows · %2 shortfalls"_s.arg(formatCount(rows.size()), formatCount(shortfalls)));
    flow.layout(doc);
    return doc.finish();
}
