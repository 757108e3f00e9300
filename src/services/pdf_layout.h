#pragma once

#include "models/business.h"
#include "services/pdf_service.h"
#include "utils/text_key.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPdfWriter;

// The page layout engine of the documents: a PDF being painted, content flowed over its pages,
// stacked lines and tables. Layout is in points on A4.
namespace PdfLayout {

// Material swatches: grey 500, 700, 300 and 100; green and red 800 for money; red, orange and
// blue 500 for states; red and green 50 for row tints.
// Content blocks of a report besides its table rows (header block, rules, header and total
// rows, summary line): for the share of the work done.
inline constexpr qsizetype ReportBlocks = 6;

inline const QColor Black(0x00, 0x00, 0x00);
inline const QColor White(0xFF, 0xFF, 0xFF);
inline const QColor Grey(0x9E, 0x9E, 0x9E);
inline const QColor DarkGrey(0x61, 0x61, 0x61);
inline const QColor LightGrey(0xE0, 0xE0, 0xE0);
inline const QColor LighterGrey(0xF5, 0xF5, 0xF5);
inline const QColor DarkGreen(0x2E, 0x7D, 0x32);
inline const QColor DarkRed(0xC6, 0x28, 0x28);
inline const QColor Red(0xF4, 0x43, 0x36);
inline const QColor Orange(0xFF, 0x98, 0x00);
inline const QColor Blue(0x21, 0x96, 0xF3);
inline const QColor PaleRed(0xFF, 0xEB, 0xEE);
inline const QColor PaleGreen(0xE8, 0xF5, 0xE9);

QString businessName(const std::optional<Business> &business);
// Money of a profit or loss cell: the amount without its sign, coloured by the sign.
QColor profitColor(double value);
QString quantityWithUnit(double quantity, const QString &unit);

using Progress = PdfProgress;

// One PDF being painted: pages, the content area and the place where the next block goes.
class Document final
{
public:
    Document(QPageLayout::Orientation orientation, double margin);
    // One page of the given size in points, upright (a receipt on a roll of paper).
    Document(const QSizeF &page, double margin);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    QByteArray finish();

    // Reports to `progress` as pages begin; `expectedBlocks` is about how many content blocks
    // the whole document lays out (a table row is one), which measures the share done.
    void setProgress(Progress progress, qsizetype expectedBlocks);
    // Counts one content block laid out.
    void blockLaidOut() { ++blocksDone_; }
    int pageCount() const { return pages_; }

    const QRectF &area() const { return area_; }
    double y() const { return y_; }
    bool atPageTop() const { return y_ <= area_.top(); }
    bool fits(double height) const { return y_ + height <= area_.bottom() + 0.01; }
    void advance(double height) { y_ += height; }
    void newPage();

    QFont font(double size, bool bold) const;
    double textWidth(const QString &text, const QFont &font) const;
    double lineHeight(const QFont &font) const;
    // Height of a text set in the given width: wrapped at words, or one line per "\n".
    double textHeight(const QString &text, const QFont &font, double width, bool wrap) const;
    void drawText(const QRectF &rect, int flags, const QString &text, const QFont &font, const QColor &color);
    // Width of a text whose letters stand `tracking` points apart.
    double trackedWidth(const QString &text, const QFont &font, double tracking) const;
    // Letter-spaced text. A PDF reader would read the gaps as blanks, so the letters are drawn
    // as outlines and the text itself is laid over them invisibly, to be selected and copied.
    void drawTracked(const QRectF &rect, Qt::Alignment align, const QString &text, const QFont &font,
                     const QColor &color, double tracking);
    void fillRect(const QRectF &rect, const QColor &color);
    void strokeRect(const QRectF &rect, double width, const QColor &color, double radius = 0);
    // Segments stroked together as one path.
    void strokeLines(const QList<QLineF> &lines, double width, const QColor &color);
    // Segments stroked together when the page is done, a vertical one joined to the one that
    // ends where it begins: the borders of many table rows go out as one path, a column border
    // as one line.
    void strokeAtPageEnd(const QList<QLineF> &lines, double width, const QColor &color);

    // Single lines of text, not wrapped, each vertically centred in its rectangle and aligned
    // left, centred or right, all in one font and colour. Each text is shaped once per font and
    // then only placed, and the lines go out as one run of glyphs: for tables that repeat a few
    // texts over thousands of cells.
    struct PlacedLine
    {
        QRectF rect;
        Qt::Alignment align;
        QString text;
    };
    void drawLines(const QList<PlacedLine> &lines, const QFont &font, const QColor &color);
    // Width and height of such a line.
    QSizeF lineSize(const QString &text, const QFont &font) const;

private:
    struct ShapedRun
    {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions; // device units, from the line's left and top
    };
    struct Shaped
    {
        QList<ShapedRun> runs;
        double width = 0; // points
        double height = 0;
    };
    void start(const QPageLayout &layout, const QSizeF &page, double margin);
    // A font as the writer sets it, its metrics and its shaped lines, made once per font: a
    // QFontMetricsF or a QTextLayout made afresh for the writer looks the font up in the font
    // database again, and a long table measures and shapes cell by cell.
    struct Measure
    {
        QFont font;
        QFont deviceFont;
        QFontMetricsF metrics;
        QHash<TextKey, Shaped> shaped;
    };
    Measure &measure(const QFont &font) const;
    // The same cache serves measuring and drawing: a cell is shaped once.
    const Shaped &shaped(const QString &text, const QFont &font) const;
    void reportProgress(double done);
    void flushPageLines();

    QByteArray bytes_;
    QBuffer buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    QString family_;
    QString symbolFamily_;
    QRectF area_;
    double y_ = 0;
    int pages_ = 1;
    Progress progress_;
    qsizetype blocksExpected_ = 0;
    qsizetype blocksDone_ = 0;
    struct PageLines
    {
        double width = 0;
        QColor color;
        QList<QLineF> lines;
        QList<QLineF> verticals;
    };
    QList<PageLines> pageLines_;
    // Fonts by size and weight, made once: a table asks for them cell by cell.
    mutable QList<std::pair<std::pair<double, bool>, QFont>> fonts_;
    mutable std::vector<std::unique_ptr<Measure>> measures_;
};

// Content laid out top to bottom: each block has a height known in advance and is moved to the
// next page as a whole when it does not fit. Space at the top of a page is dropped.
struct Block
{
    enum Kind { Content, Space, PageBreak, Continuation };
    Kind kind = Content;
    double height = 0;
    std::function<void(Document &, double top)> draw;
    // Moves to the next page with the following content block rather than stay without it.
    bool keepWithNext = false;
};

class Flow final
{
public:
    void add(double height, std::function<void(Document &, double top)> draw);
    void space(double height);
    void keepLastWithNext();
    void pageBreak();
    // Drawn at the top of every further page that this flow's content runs onto, until the
    // next page break. Takes no room where it is added.
    void continuation(double height, std::function<void(Document &, double top)> draw);
    void append(const Flow &other);
    void rule(double thickness, const QColor &color);
    // Height on one page, without breaks.
    double height() const;
    void layout(Document &doc) const;

private:
    // The height of a content block together with the blocks it is kept with.
    double keptHeight(qsizetype index) const;

    QList<Block> blocks_;
};

// Lines stacked in one column, each aligned within the column's width.
struct StackLine
{
    QString text;
    QFont font;
    QColor color = Black;
    double spaceBefore = 0;
    double tracking = 0; // points between letters; such a line does not wrap
};

double stackHeight(const Document &doc, const QList<StackLine> &lines, double width);
void drawStack(Document &doc, const QList<StackLine> &lines, double x, double top, double width, Qt::Alignment align);
double stackWidth(const Document &doc, const QList<StackLine> &lines);
// A row of two stacks pushed to the left and right edges, both aligned at the top.
void addTwoColumns(Flow &flow, const Document &doc, const QList<StackLine> &left, const QList<StackLine> &right);
QList<StackLine> businessLines(const Document &doc, const std::optional<Business> &business, double nameSize);
// The block at the top of the first page of every report.
void addPageHeader(Flow &flow, const Document &doc, const QString &title, const std::optional<Business> &business);
void addSummaryLine(Flow &flow, const Document &doc, const QString &text);

// One table cell: 9-point text padded 5 by 4 unless a report asks for another.
struct Cell
{
    QString text;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    QColor color = Black;
    double size = 9;
    QMarginsF padding{5, 4, 5, 4};
    // Codes, dates and numbers stay on one line; names and labels wrap at words.
    bool wrap = true;
};

Cell headerCell(const QString &text, Qt::Alignment align = Qt::AlignLeft);
// The cell as a table of the given column width sets it: a word wider than the cell takes less
// side padding, then a smaller size.
Cell fitted(const Document &doc, Cell cell, double width);
Cell rightCell(const QString &text, bool bold = false, const QColor &color = Black);
Cell profitCell(double value);
// "+ 1,234.00" or "- 200.00".
Cell profitTotalCell(double value);

struct TableRow
{
    TableRow(QList<Cell> rowCells, const QColor &rowBackground = {})
        : cells(std::move(rowCells)), background(rowBackground)
    {
    }

    QList<Cell> cells;
    QColor background; // invalid: none
};

struct TableStyle
{
    QList<double> widths;
    double borderWidth = 0.5;
    QColor borderColor = LightGrey;
};

// Each row is one block, so a long table continues on the next page row by row; the header row
// is an ordinary first row and is not repeated there. A header row never stands alone at the
// foot of a page.
void addTable(Flow &flow, const Document &doc, const TableStyle &style, const QList<TableRow> &rows,
              bool firstIsHeader = true);

// A table of any length laid out a batch of rows at a time as its rows come: only one batch is
// held as blocks, and a long build reports its pages and can stop between them. Whatever the
// flow holds before the table is laid out with the first batch; finish() leaves the last batch
// in the flow, to be laid out with what follows the table.
class LongTable final
{
public:
    LongTable(Document &doc, Flow &flow, TableStyle style);
    void append(TableRow row);
    void finish();

private:
    void addBatch();

    Document &doc_;
    Flow &flow_;
    TableStyle style_;
    QList<TableRow> batch_;
    bool started_ = false;
};

} // namespace PdfLayout
