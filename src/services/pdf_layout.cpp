#include "services/pdf_layout.h"

#include "services/pdf_service.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace PdfLayout {

namespace {
// A4 in points.
constexpr double PageShort = 595.28;
constexpr double PageLong = 841.89;
// Layout is in points; the writer works at 720 dpi so that text is measured without hinting.
constexpr int WriterDpi = 720;
constexpr double Unit = WriterDpi / 72.0;

QRectF scaled(const QRectF &r)
{
    return QRectF(r.x() * Unit, r.y() * Unit, r.width() * Unit, r.height() * Unit);
}

} // namespace

QString businessName(const std::optional<Business> &business)
{
    return business && !business->name.isEmpty() ? business->name : u"Quorvel"_s;
}

// Money of a profit or loss cell: the amount without its sign, coloured by the sign.
QColor profitColor(double value)
{
    return value >= 0 ? DarkGreen : DarkRed;
}

QString quantityWithUnit(double quantity, const QString &unit)
{
    return unit.isEmpty() ? formatQty(quantity) : formatQty(quantity) + u' ' + unit;
}

Document::Document(QPageLayout::Orientation orientation, double margin)
{
    const bool portrait = orientation == QPageLayout::Portrait;
    start(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)), portrait ? QSizeF(PageShort, PageLong)
                                                                                              : QSizeF(PageLong, PageShort),
          margin);
}

Document::Document(const QSizeF &page, double margin)
{
    start(QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                      QMarginsF(0, 0, 0, 0)),
          page, margin);
}

void Document::start(const QPageLayout &layout, const QSizeF &page, double margin)
{
    buffer_.setBuffer(&bytes_);
    buffer_.open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(&buffer_);
    writer_->setResolution(WriterDpi);
    writer_->setCreator(u"Quorvel"_s);
    writer_->setPageLayout(layout);
    area_ = QRectF(QPointF(margin, margin), page - QSizeF(2 * margin, 2 * margin));
    y_ = area_.top();
    if (!painter_.begin(writer_.get()))
        throw PdfError(u"The PDF writer could not start"_s);
    family_ = PdfService::fontFamily();
    symbolFamily_ = PdfService::symbolFamily();
}

Document::~Document() = default;

QByteArray Document::finish()
{
    flushPageLines();
    reportProgress(1);
    if (!painter_.end())
        throw PdfError(u"The PDF writer could not finish the document"_s);
    buffer_.close();
    return bytes_;
}

void Document::newPage()
{
    flushPageLines();
    if (!writer_->newPage())
        throw PdfError(u"The PDF writer could not start a page"_s);
    y_ = area_.top();
    ++pages_;
    if (progress_)
        reportProgress(blocksExpected_ > 0 ? std::min(1.0, double(blocksDone_) / double(blocksExpected_)) : 0);
}

void Document::setProgress(Progress progress, qsizetype expectedBlocks)
{
    progress_ = std::move(progress);
    blocksExpected_ = expectedBlocks;
    reportProgress(0);
}

void Document::reportProgress(double done)
{
    if (progress_ && !progress_(pages_, done))
        throw PdfCancelled();
}

QFont Document::font(double size, bool bold) const
{
    for (const auto &[key, made] : fonts_)
        if (key.first == size && key.second == bold)
            return made;
    QFont f(family_);
    f.setFamilies({family_, symbolFamily_});
    f.setPointSizeF(size);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: a copied or extracted "fi" must stay two letters.
    f.setStyleStrategy(QFont::PreferNoShaping);
    fonts_.append({{size, bold}, f});
    return f;
}

Document::Measure &Document::measure(const QFont &font) const
{
    for (const auto &m : measures_)
        if (m->font == font)
            return *m;
    const QFont deviceFont(font, writer_.get());
    measures_.push_back(std::make_unique<Measure>(Measure{font, deviceFont, QFontMetricsF(deviceFont, writer_.get()), {}}));
    return *measures_.back();
}

double Document::textWidth(const QString &text, const QFont &font) const
{
    // A line already shaped for drawing is not measured again.
    const Measure &m = measure(font);
    const auto it = m.shaped.constFind(TextKey{text});
    return it != m.shaped.cend() ? it->width : m.metrics.horizontalAdvance(text) / Unit;
}

double Document::lineHeight(const QFont &font) const
{
    return measure(font).metrics.height() / Unit;
}

double Document::textHeight(const QString &text, const QFont &font, double width, bool wrap) const
{
    const double one = lineHeight(font);
    if (text.isEmpty())
        return one;
    const int flags = wrap ? Qt::TextWordWrap : 0;
    const QRectF box = measure(font).metrics.boundingRect(QRectF(0, 0, std::max(width, 1.0) * Unit, 1e9), flags, text);
    return std::max(one, box.height() / Unit);
}

void Document::drawText(const QRectF &rect, int flags, const QString &text, const QFont &font, const QColor &color)
{
    painter_.setFont(font);
    painter_.setPen(color);
    painter_.drawText(scaled(rect), flags | Qt::TextDontClip, text);
}

double Document::trackedWidth(const QString &text, const QFont &font, double tracking) const
{
    return textWidth(text, font) + tracking * std::max<qsizetype>(0, text.size() - 1);
}

void Document::drawTracked(const QRectF &rect, Qt::Alignment align, const QString &text, const QFont &font,
                           const QColor &color, double tracking)
{
    const double width = trackedWidth(text, font, tracking);
    double x = rect.left();
    if (align & Qt::AlignRight)
        x = rect.right() - width;
    else if (align & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - width) / 2;
    const QFontMetricsF &metrics = measure(font).metrics;
    const double baseline = rect.top() + metrics.ascent() / Unit;
    QFont outlineFont = font;
    outlineFont.setPixelSize(qRound(font.pointSizeF() * Unit));
    QPainterPath outline;
    double letterX = x;
    for (const QChar letter : text) {
        outline.addText(QPointF(letterX * Unit, baseline * Unit), outlineFont, QString(letter));
        letterX += metrics.horizontalAdvance(letter) / Unit + tracking;
    }
    painter_.fillPath(outline, color);
    painter_.setFont(font);
    painter_.setPen(Qt::transparent);
    painter_.drawText(QPointF(x * Unit, baseline * Unit), text);
}

void Document::fillRect(const QRectF &rect, const QColor &color)
{
    painter_.fillRect(scaled(rect), color);
}

void Document::strokeRect(const QRectF &rect, double width, const QColor &color, double radius)
{
    painter_.setPen(QPen(color, width * Unit, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter_.setBrush(Qt::NoBrush);
    if (radius > 0)
        painter_.drawRoundedRect(scaled(rect), radius * Unit, radius * Unit);
    else
        painter_.drawRect(scaled(rect));
}

void Document::strokeLines(const QList<QLineF> &lines, double width, const QColor &color)
{
    painter_.setPen(QPen(color, width * Unit, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    QList<QLineF> device;
    device.reserve(lines.size());
    for (const QLineF &l : lines)
        device.append(QLineF(l.p1() * Unit, l.p2() * Unit));
    painter_.drawLines(device);
}

void Document::strokeAtPageEnd(const QList<QLineF> &lines, double width, const QColor &color)
{
    auto set = std::find_if(pageLines_.begin(), pageLines_.end(),
                            [&](const PageLines &p) { return p.width == width && p.color == color; });
    if (set == pageLines_.end()) {
        pageLines_.append({width, color, {}, {}});
        set = std::prev(pageLines_.end());
    }
    for (const QLineF &line : lines) {
        if (line.x1() != line.x2()) {
            set->lines.append(line);
            continue;
        }
        // A vertical segment that continues one of the same column extends it.
        auto joined = std::find_if(set->verticals.begin(), set->verticals.end(), [&line](const QLineF &l) {
            return l.x1() == line.x1() && std::abs(l.y2() - line.y1()) < 0.001;
        });
        if (joined != set->verticals.end())
            joined->setP2(line.p2());
        else
            set->verticals.append(line);
    }
}

void Document::flushPageLines()
{
    for (PageLines &p : pageLines_) {
        p.lines.append(p.verticals);
        strokeLines(p.lines, p.width, p.color);
    }
    pageLines_.clear();
}

const Document::Shaped &Document::shaped(const QString &text, const QFont &font) const
{
    Measure &m = measure(font);
    auto &cache = m.shaped;
    auto it = cache.constFind(TextKey{text});
    if (it == cache.cend()) {
        // A long table of texts that seldom repeat (names, receipt numbers) would keep every
        // one: the cache starts over now and then.
        if (cache.size() >= 20000)
            cache.clear();
        QTextLayout layout(text, m.deviceFont, writer_.get());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        Shaped s;
        s.height = lineHeight(font);
        if (line.isValid()) {
            const QList<QGlyphRun> runs = line.glyphRuns();
            for (const QGlyphRun &run : runs)
                s.runs.append({run.rawFont(), run.glyphIndexes(), run.positions()});
            s.width = line.naturalTextWidth() / Unit;
        }
        it = cache.insert(TextKey{text}, s);
    }
    return *it;
}

QSizeF Document::lineSize(const QString &text, const QFont &font) const
{
    const Shaped &s = shaped(text, font);
    return {s.width, s.height};
}

void Document::drawLines(const QList<PlacedLine> &lines, const QFont &font, const QColor &color)
{
    // Positions go out in whole device units (a tenth of a point): the writer prints each
    // glyph's offset, and whole numbers keep a page's text about a quarter shorter.
    QGlyphRun merged;
    // A copy, not a pointer into the cache of shaped texts: shaping the next text may move or
    // drop what the cache holds.
    QRawFont current;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    const auto flush = [&] {
        if (glyphs.isEmpty())
            return;
        merged.setRawFont(current);
        merged.setGlyphIndexes(glyphs);
        merged.setPositions(positions);
        painter_.drawGlyphRun(QPointF(0, 0), merged);
        glyphs.clear();
        positions.clear();
    };
    painter_.setPen(color);
    for (const PlacedLine &line : lines) {
        if (line.text.isEmpty())
            continue;
        const Shaped &s = shaped(line.text, font);
        double x = line.rect.left();
        if (line.align & Qt::AlignRight)
            x = line.rect.right() - s.width;
        else if (line.align & Qt::AlignHCenter)
            x = line.rect.left() + (line.rect.width() - s.width) / 2;
        const QPointF origin(x * Unit, (line.rect.top() + (line.rect.height() - s.height) / 2) * Unit);
        for (const ShapedRun &run : s.runs) {
            if (current.isValid() && !(run.font == current))
                flush();
            current = run.font;
            for (qsizetype g = 0; g < run.glyphs.size(); ++g) {
                const QPointF at = origin + run.positions.at(g);
                glyphs.append(run.glyphs.at(g));
                positions.append(QPointF(std::round(at.x()), std::round(at.y())));
            }
        }
    }
    flush();
}

void Flow::add(double height, std::function<void(Document &, double top)> draw)
{
    blocks_.append({Block::Content, height, std::move(draw)});
}

void Flow::space(double height)
{
    blocks_.append({Block::Space, height, {}});
}

void Flow::keepLastWithNext()
{
    if (!blocks_.isEmpty())
        blocks_.last().keepWithNext = true;
}

void Flow::pageBreak()
{
    blocks_.append({Block::PageBreak, 0, {}});
}

void Flow::continuation(double height, std::function<void(Document &, double top)> draw)
{
    blocks_.append({Block::Continuation, height, std::move(draw)});
}

void Flow::append(const Flow &other)
{
    blocks_.append(other.blocks_);
}

void Flow::rule(double thickness, const QColor &color)
{
    add(thickness, [thickness, color](Document &doc, double top) {
        doc.fillRect(QRectF(doc.area().left(), top, doc.area().width(), thickness), color);
    });
}

double Flow::height() const
{
    double h = 0;
    for (const Block &b : blocks_)
        h += b.kind == Block::Continuation ? 0 : b.height;
    return h;
}

void Flow::layout(Document &doc) const
{
    const Block *continuation = nullptr;
    const auto nextPage = [&] {
        doc.newPage();
        if (continuation) {
            continuation->draw(doc, doc.y());
            doc.advance(continuation->height);
        }
    };
    for (qsizetype i = 0; i < blocks_.size(); ++i) {
        const Block &b = blocks_.at(i);
        switch (b.kind) {
        case Block::Continuation:
            continuation = &b;
            break;
        case Block::PageBreak:
            continuation = nullptr;
            if (!doc.atPageTop())
                doc.newPage();
            break;
        case Block::Space:
            if (doc.atPageTop())
                break;
            if (!doc.fits(b.height))
                nextPage();
            else
                doc.advance(b.height);
            break;
        case Block::Content:
            if (!doc.fits(keptHeight(i)) && !doc.atPageTop())
                nextPage();
            b.draw(doc, doc.y());
            doc.advance(b.height);
            doc.blockLaidOut();
            break;
        }
    }
}

double Flow::keptHeight(qsizetype index) const
{
    double h = blocks_.at(index).height;
    bool keep = blocks_.at(index).keepWithNext;
    for (qsizetype j = index + 1; keep && j < blocks_.size(); ++j) {
        const Block &b = blocks_.at(j);
        if (b.kind == Block::PageBreak)
            break;
        h += b.kind == Block::Continuation ? 0 : b.height;
        if (b.kind == Block::Content)
            keep = b.keepWithNext;
    }
    return h;
}

double stackHeight(const Document &doc, const QList<StackLine> &lines, double width)
{
    double h = 0;
    for (const StackLine &l : lines)
        h += l.spaceBefore + doc.textHeight(l.text, l.font, width, l.tracking == 0);
    return h;
}

void drawStack(Document &doc, const QList<StackLine> &lines, double x, double top, double width, Qt::Alignment align)
{
    double y = top;
    for (const StackLine &l : lines) {
        y += l.spaceBefore;
        const double h = doc.textHeight(l.text, l.font, width, l.tracking == 0);
        if (l.tracking != 0)
            doc.drawTracked(QRectF(x, y, width, h), align, l.text, l.font, l.color, l.tracking);
        else
            doc.drawText(QRectF(x, y, width, h), int(align | Qt::AlignTop | Qt::TextWordWrap), l.text, l.font, l.color);
        y += h;
    }
}

double stackWidth(const Document &doc, const QList<StackLine> &lines)
{
    double w = 0;
    for (const StackLine &l : lines)
        w = std::max(w, doc.trackedWidth(l.text, l.font, l.tracking));
    return w;
}

// A row of two stacks pushed to the left and right edges, both aligned at the top.
void addTwoColumns(Flow &flow, const Document &doc, const QList<StackLine> &left, const QList<StackLine> &right)
{
    constexpr double Gap = 16;
    const double full = doc.area().width();
    const double rightWidth = std::min(stackWidth(doc, right) + 1, full * 0.6);
    const double leftWidth = full - rightWidth - Gap;
    const double height = std::max(stackHeight(doc, left, leftWidth), stackHeight(doc, right, rightWidth));
    flow.add(height, [left, right, leftWidth, rightWidth](Document &d, double top) {
        drawStack(d, left, d.area().left(), top, leftWidth, Qt::AlignLeft);
        drawStack(d, right, d.area().right() - rightWidth, top, rightWidth, Qt::AlignRight);
    });
}

QList<StackLine> businessLines(const Document &doc, const std::optional<Business> &business, double nameSize)
{
    QList<StackLine> lines{{businessName(business), doc.font(nameSize, true)}};
    if (business && !business->address.isEmpty())
        lines.append({business->address, doc.font(9, false), DarkGrey});
    if (business && !business->phone.isEmpty())
        lines.append({u"Ph: "_s + business->phone, doc.font(9, false)});
    return lines;
}

// The block at the top of the first page of every report.
void addPageHeader(Flow &flow, const Document &doc, const QString &title, const std::optional<Business> &business)
{
    const QList<StackLine> right{
        {title, doc.font(11, true)},
        {u"Generated: "_s + formatDate(todayStr()), doc.font(9, false), Grey},
    };
    addTwoColumns(flow, doc, businessLines(doc, business, 14), right);
    flow.space(8);
    flow.rule(0.8, Grey);
    flow.space(6);
}

void addSummaryLine(Flow &flow, const Document &doc, const QString &text)
{
    flow.space(8);
    const QFont font = doc.font(9, true);
    const double h = doc.textHeight(text, font, doc.area().width(), true);
    flow.add(h, [text, font](Document &d, double top) {
        d.drawText(QRectF(d.area().left(), top, d.area().width(), 1e3), Qt::AlignLeft | Qt::AlignTop, text, font,
                   Black);
    });
}


Cell headerCell(const QString &text, Qt::Alignment align)
{
    return {text, true, align};
}

Cell rightCell(const QString &text, bool bold, const QColor &color)
{
    return {text, bold, Qt::AlignRight, color, 9, {5, 4, 5, 4}, false};
}

Cell profitCell(double value)
{
    return rightCell(formatCurrencyPdf(std::abs(value)), true, profitColor(value));
}

// "+ 1,234.00" or "- 200.00".
Cell profitTotalCell(double value)
{
    const QString sign = value >= 0 ? u"+ "_s : u"- "_s;
    return rightCell(sign + formatCurrencyPdf(std::abs(value)), true, profitColor(value));
}



// A word wider than its cell would spill over the border. Such a cell gives up side padding
// down to 2 points first; what still does not fit is set smaller until it does.
Cell fitted(const Document &doc, Cell cell, double width)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const QFont font = doc.font(cell.size, cell.bold);
    const double sides = cell.padding.left() + cell.padding.right();
    // Most cells fit on one line as they are: no word of theirs is then too wide.
    // Measured as drawn: a cell set on one line is drawn from the same shaped line.
    if (!cell.text.contains(u'\n') && doc.lineSize(cell.text, font).width() <= width - sides)
        return cell;
    const QStringList parts = cell.wrap ? cell.text.split(blanks, Qt::SkipEmptyParts) : cell.text.split(u'\n');
    double widest = 0;
    for (const QString &part : parts)
        widest = std::max(widest, doc.textWidth(part, font));
    if (widest <= width - sides)
        return cell;
    constexpr double MinSide = 2;
    const double side = std::max(MinSide, std::min(sides, width - widest) / 2);
    cell.padding.setLeft(std::min(cell.padding.left(), side));
    cell.padding.setRight(std::min(cell.padding.right(), side));
    const double inner = width - cell.padding.left() - cell.padding.right();
    if (widest > inner)
        cell.size = std::max(5.0, std::floor(cell.size * inner / widest * 10) / 10);
    return cell;
}

// Each row is one block, so a long table continues on the next page row by row; the header row
// is an ordinary first row and is not repeated there.
void addTable(Flow &flow, const Document &doc, const TableStyle &style, const QList<TableRow> &rows, bool firstIsHeader)
{
    struct Measured
    {
        TableRow row;
        QList<QFont> fonts;
        QList<bool> oneLine; // set on one line: drawn with the row's other such cells as glyphs
    };
    double total = 0;
    for (double w : style.widths)
        total += w;
    for (const TableRow &row : rows) {
        Measured m{row, {}, {}};
        double height = 0;
        for (qsizetype i = 0; i < row.cells.size() && i < style.widths.size(); ++i) {
            const Cell &c = m.row.cells[i] = fitted(doc, row.cells.at(i), style.widths.at(i));
            const double inner = style.widths.at(i) - c.padding.left() - c.padding.right();
            const QFont font = doc.font(c.size, c.bold);
            m.fonts.append(font);
            const bool oneLine = !c.text.contains(u'\n') && (!c.wrap || doc.lineSize(c.text, font).width() <= inner);
            m.oneLine.append(oneLine);
            // A single line is as tall as the font's line: only wrapped text is set to be measured.
            const double text = oneLine ? doc.lineHeight(font) : doc.textHeight(c.text, font, inner, c.wrap);
            height = std::max(height, text + c.padding.top() + c.padding.bottom());
        }
        flow.add(height, [m, style, height, total](Document &d, double top) {
            const double left = d.area().left();
            if (m.row.background.isValid())
                d.fillRect(QRectF(left, top, total, height), m.row.background);
            // Single lines go out as one run of glyphs per font and colour; wrapped text as text.
            QList<std::pair<qsizetype, QList<Document::PlacedLine>>> runs; // first cell of the style, lines
            QList<QLineF> borders{{left, top, left + total, top}, {left, top + height, left + total, top + height},
                                  {left, top, left, top + height}};
            double x = left;
            for (qsizetype i = 0; i < m.fonts.size(); ++i) {
                const Cell &c = m.row.cells.at(i);
                const QRectF inner = QRectF(x, top, style.widths.at(i), height).marginsRemoved(c.padding);
                if (m.oneLine.at(i)) {
                    auto run = std::find_if(runs.begin(), runs.end(), [&](const auto &r) {
                        return m.fonts.at(r.first) == m.fonts.at(i) && m.row.cells.at(r.first).color == c.color;
                    });
                    if (run == runs.end())
                        run = runs.insert(runs.end(), {i, {}});
                    run->second.append({inner, c.align, c.text});
                } else {
                    d.drawText(inner, int(c.align | Qt::AlignVCenter) | (c.wrap ? Qt::TextWordWrap : 0), c.text,
                               m.fonts.at(i), c.color);
                }
                x += style.widths.at(i);
            }
            for (const auto &[first, lines] : std::as_const(runs))
                d.drawLines(lines, m.fonts.at(first), m.row.cells.at(first).color);
            x = left;
            for (double w : style.widths) {
                x += w;
                borders.append({x, top, x, top + height});
            }
            // Stroked once per page: a column's border as one line.
            d.strokeAtPageEnd(borders, style.borderWidth, style.borderColor);
        });
        if (firstIsHeader && &row == &rows.first() && rows.size() > 1)
            flow.keepLastWithNext();
    }
}

namespace {
// Rows measured and laid out at a time: a few pages, so that a stop is heard within a moment.
constexpr qsizetype LongTableBatch = 400;
} // namespace

LongTable::LongTable(Document &doc, Flow &flow, TableStyle style) : doc_(doc), flow_(flow), style_(std::move(style))
{
    batch_.reserve(LongTableBatch);
}

void LongTable::append(TableRow row)
{
    // A full batch is laid out only once a further row comes, so that the last one stays in
    // the flow with what follows the table.
    if (batch_.size() >= LongTableBatch) {
        addBatch();
        flow_.layout(doc_);
        flow_ = Flow();
    }
    batch_.append(std::move(row));
}

void LongTable::finish()
{
    addBatch();
}

void LongTable::addBatch()
{
    addTable(flow_, doc_, style_, batch_, !started_);
    started_ = true;
    batch_.clear();
}

} // namespace PdfLayout
