/*
 * Builds two demand reports as PDF bytes: a buyer-by-item grid and a list of demand against sales.
 * Both queue blocks in a Flow, lay the Flow out on a Document and return what finish() gives. The
 * grid is cut into chunks of item columns, each a table of its own, and its rows share one cache
 * of fitted cells. Queued blocks draw only at layout, so their drawing code holds its own copies
 * of what it needs.
 */
#include "services/pdf_service.h"

#include "models/demand_grid.h"
#include "services/pdf_layout.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace PdfLayout;

// The consolidated demand (a buyer-by-item grid in blocks of items) and the demand status.
namespace {
// A row of the demand grid, which repeats a few short texts over many thousands of cells: when
// every text fits its cell on one line the row is drawn from text shaped once per document, one
// run of glyphs per font, with its borders in one stroke; otherwise it is an ordinary table row.
void addGridRow(Flow &flow, Document &doc, const TableStyle &style, TableRow row, QHash<QString, Cell> &fits)
{
    // The texts of one row that share a font and colour, so that a single drawLines call sets them
    // all.
    struct Run
    {
        QFont font;
        QColor color;
        QList<Document::PlacedLine> lines;
    };
    QList<Run> runs;
    QList<QMarginsF> paddings;
    double height = 0;
    // The first pass settles each cell's final font and the row's height. The rectangles of the
    // second pass need the height of the tallest cell, so they cannot be made here.
    for (qsizetype i = 0; i < row.cells.size(); ++i) {
        Cell c = row.cells.at(i);
        const double width = style.widths.at(i);
        QFont font = doc.font(c.size, c.bold);
        QSizeF size = doc.lineSize(c.text, font);
        // Padding counts against the column: a width of 60 with 4 on each side leaves 52 for the
        // text.
        if (size.width() > width - c.padding.left() - c.padding.right()) {
            // Too wide at first sight: set as a table would, measured once per text and width.
            const QString key = c.text + u'\x1f' + QString::number(width) + (c.bold ? u"b"_s : u"r"_s);
            // The cached cell replaces the whole of c, while the key holds only text, width and
            // weight. Size, padding, alignment and colour must therefore be the same for all cells
            // that share a key within one document.
            auto known = fits.constFind(key);
            if (known == fits.cend())
                known = fits.insert(key, fitted(doc, c, width));
            c = *known;
            // The font and line size are taken again because the fitted cell may carry another
            // size than the one measured above.
            font = doc.font(c.size, c.bold);
            size = doc.lineSize(c.text, font);
            if (size.width() > width - c.padding.left() - c.padding.right()) {
                // Nothing has been queued for this row yet, so handing all of it to addTable and
                // returning cannot leave a half-drawn row behind.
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
        // A linear search is enough, as a row has few cells and they share few fonts and colours.
        auto run =
            std::find_if(runs.begin(), runs.end(), [&](const Run &r) { return r.font == font && r.color == c.color; });
        if (run == runs.end()) {
            runs.append({font, c.color, {}});
            // The append may have moved the list's storage, so the iterator is taken afresh.
            run = std::prev(runs.end());
        }
        // Relative to the row's left and top, which are known only when it is placed.
        run->lines.append({QRectF(x, 0, style.widths.at(i), height).marginsRemoved(c.padding), c.align, c.text});
        x += style.widths.at(i);
    }
    // Everything is captured by value: the block is drawn during layout, when this row is gone and
    // the caller's style may be too.
    flow.add(height, [runs = std::move(runs), widths = style.widths, border = style.borderWidth,
                      borderColor = style.borderColor, background = row.background, height](Document &d, double top) {
        const double left = d.area().left();
        double total = 0;
        for (double w : widths)
            total += w;
        // The fill comes first, because text and borders are painted over it.
        if (background.isValid())
            d.fillRect(QRectF(left, top, total, height), background);
        for (const Run &run : runs) {
            // The stored rectangles stay relative to the row, so a copy is shifted to the page
            // position. The captured runs are also const inside this lambda.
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
        // Adds the right edge of each column: widths of 20 and 100 give lines at 20 and 120 from
        // the left.
        for (double w : widths) {
            at += w;
            borders.append(QLineF(at, top, at, top + height));
        }
        d.strokeAtPageEnd(borders, border, borderColor);
    });
}
} // namespace

// Without items there are no chunks, and the report is just the page header and a summary line.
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
    // Rounds up, so a partly filled last chunk counts. With a chunk size of 6, for example, 13
    // items give (13 + 5) / 6 = 3 chunks, and 0 items give 0.
    const qsizetype chunkCount = (itemCount + ChunkSize - 1) / ChunkSize;
    Document doc(QPageLayout::Landscape, 20);
    // A caption, a header row, a row per buyer and a totals row per chunk of items.
    if (progress)
        doc.setProgress(progress, chunkCount * (buyers.size() + 3) + ReportBlocks);
    Flow flow;
    addPageHeader(flow, doc, u"CONSOLIDATED DEMAND"_s, business);

    const QMarginsF padding(4, 4, 4, 4);
    // Lives across all chunks, since the same buyer labels return in each of them and need fitting
    // only once.
    QHash<QString, Cell> fits;
    const auto cell = [&padding](const QString &text, bool bold = false, Qt::Alignment align = Qt::AlignLeft) {
        return Cell{text, bold, align, Black, 9, padding, true};
    };
    for (qsizetype k = 0; k < chunkCount; ++k) {
        // mid() stops at the end of the list, so the last chunk may be shorter than ChunkSize.
        const QList<DemandGrid::ItemCol> chunk = items.mid(k * ChunkSize, ChunkSize);
        if (chunkCount > 1) {
            if (k > 0)
                flow.space(16);
            // Positions are shown from 1 and the upper one uses the chunk's real size. With chunks
            // of 6 and 13 items, the second caption reads "Items 7–12 of 13" and the third "Items
            // 13–13 of 13".
            const QString caption =
                u"Items %1–%2 of %3"_s.arg(formatCount(k * ChunkSize + 1), formatCount(k * ChunkSize + chunk.size()), formatCount(itemCount));
            const QFont font = doc.font(9, true);
            const double h = doc.lineHeight(font);
            flow.add(h, [caption, font, h](Document &d, double top) {
                d.drawText(QRectF(d.area().left(), top, d.area().width(), h), Qt::AlignLeft | Qt::AlignTop, caption,
                           font, DarkGrey);
            });
            // Acts on the block added last, so it has to come straight after the caption and
            // before the space.
            flow.keepLastWithNext();
            flow.space(4);
        }
        // The item columns share 627, within limits: 6 items get 104.5 each, 3 would get 209 and
        // are held to 140, 12 would get 52.25 and are raised to 60. A chunk has at least one item
        // here, so the division is sound.
        const double itemWidth = std::clamp(627.0 / chunk.size(), 60.0, 140.0);
        // Widths and cells are matched by position. Every row of the chunk must have the number,
        // the buyer, one cell per item and the status, in that order.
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
            // The number is the buyer's place in the grid, so a buyer keeps it in every chunk.
            TableRow row{{cell(QString::number(b + 1)), cell(buyer.buyerLabel)}, {}};
            for (const DemandGrid::ItemCol &item : chunk) {
                // A lookup that tells a missing item from a stored quantity: only a missing one
                // prints as a dash, while a stored 0 prints as a quantity.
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
            // value() gives 0 for an item without a total, which then prints as a dash.
            const double sum = grid.totals.value(item.itemId);
            totals.cells.append(cell(sum > 0 ? quantityWithUnit(sum, item.unit) : u"-"_s, true, Qt::AlignHCenter));
        }
        // The empty cell under Status keeps the totals row as long as the list of widths.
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
    // Places what is still queued: the last chunk with the summary line, or the header and summary
    // when the grid has no items.
    flow.layout(doc);
    return doc.finish();
}

// Prints one table row per input row, in the order given. Rows of one buyer must arrive together
// for the name to be shown once.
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
        // Compares with the row before only: buyers A, A, B, A print as A, blank, B, A.
        const bool firstOfBuyer = i == 0 || r.buyerName != previousBuyer;
        previousBuyer = r.buyerName;
        QString status;
        QColor statusColor;
        QColor background;
        // The first test that holds decides the status. The last branch leaves the background an
        // invalid QColor, the default that stands for no colour.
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
        // Counted by status, not by the amount in the Shortfall column, which has a test of its
        // own below.
        if (r.noSale() || r.isPartial())
            ++shortfalls;
        const QColor soldColor = r.isFullyMet() ? DarkGreen : r.isPartial() ? Orange : Black;
        // A difference up to the tolerance prints as a dash, so rounding remainders do not show as
        // shortfalls.
        const bool hasShortfall = r.shortfall() > DemandVsSaleRow::Tolerance;
        table.append({{Cell{firstOfBuyer ? r.buyerName : QString(), true}, Cell{r.itemName}, Cell{r.unit},
                       rightCell(r.hasDemand() ? formatQty(r.demandedQty) : none),
                       rightCell(r.hasSale() ? formatQty(r.soldQty) : none, false, soldColor),
                       rightCell(hasShortfall ? formatQty(r.shortfall()) : none, false, hasShortfall ? Red : Black),
                       Cell{status, true, Qt::AlignLeft, statusColor}},
                      background});
    }
    // The table is finished before the summary line is queued, so that the line follows the last
    // row.
    table.finish();
    addSummaryLine(flow, doc, u"%1 rows · %2 shortfalls"_s.arg(formatCount(rows.size()), formatCount(shortfalls)));
    flow.layout(doc);
    return doc.finish();
}
