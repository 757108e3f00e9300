#include "services/label_pdf.h"

#include "models/barcode.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr double PointsPerMm = 72.0 / 25.4;
// The writer's own unit: fine enough that a dot of a 203, 300 or 600 dpi printer is placed
// to a hundredth of itself.
constexpr int WriterDpi = 7200;
constexpr double UnitsPerMm = WriterDpi / 25.4;

// The scripts a name may be written in: Noto Sans first, then the Indian scripts' own faces.
const QStringList &labelFamilies()
{
    static const QStringList families = [] {
        QStringList names{PdfService::fontFamily()};
        for (const char16_t *script : {u"Devanagari", u"Bengali", u"Gujarati", u"Gurmukhi", u"Tamil", u"Telugu",
                                       u"Kannada", u"Malayalam", u"Oriya"}) {
            QString family;
            for (const QString &face : {u"Regular"_s, u"Bold"_s}) {
                const int id = QFontDatabase::addApplicationFont(u":/fonts/NotoSans"_s + QString::fromUtf16(script) +
                                                                 u'-' + face + u".ttf"_s);
                if (id >= 0)
                    family = QFontDatabase::applicationFontFamilies(id).value(0);
            }
            if (!family.isEmpty())
                names.append(family);
        }
        return names;
    }();
    return families;
}

QFont labelFont(double points, bool bold)
{
    QFont font;
    font.setFamilies(labelFamilies());
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The bars of one code as zint encodes them: module runs of the symbol's one row.
struct Bars
{
    int modules = 0; // the symbol's width without quiet zones
    int quietLeft = 0, quietRight = 0;
    QList<std::pair<int, int>> runs; // first module, modules wide
    QString error;
};

Bars encode(const QString &code)
{
    Bars bars;
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol) {
        bars.error = u"The barcode library could not start"_s;
        return bars;
    }
    const QString kind = LabelPdf::symbologyOf(code);
    if (kind == u"EAN-13") {
        symbol->symbology = BARCODE_EANX_CHK;
        bars.quietLeft = 11;
        bars.quietRight = 7;
    } else if (kind == u"UPC-A") {
        symbol->symbology = BARCODE_UPCA_CHK;
        bars.quietLeft = 9;
        bars.quietRight = 9;
    } else {
        symbol->symbology = BARCODE_CODE128;
        bars.quietLeft = 10;
        bars.quietRight = 10;
    }
    symbol->show_hrt = 0;
    const QByteArray data = code.toLatin1();
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size())) >=
        ZINT_ERROR) {
        bars.error = QString::fromLatin1(symbol->errtxt);
        return bars;
    }
    bars.modules = symbol->width;
    const auto isSet = [&](int x) { return (symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1; };
    for (int x = 0; x < symbol->width;) {
        if (!isSet(x)) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < symbol->width && isSet(x))
            ++x;
        bars.runs.append({start, x - start});
    }
    return bars;
}

// One label's texts, laid out once for every copy of it.
struct Prepared
{
    QStringList nameLines;
    QString price;
    QString mrp;
    QString useBy;
    QString code;
    Bars bars;
};

// Sizes of one paper's labels, in the writer's units.
struct Metrics
{
    double padding = 0;
    QFont name, price, small;
    double nameLine = 0, priceLine = 0, smallLine = 0;
};

Metrics metricsFor(const LabelLayout &layout, QPaintDevice *device)
{
    Metrics m;
    const double scale = std::clamp(std::min(layout.labelHeight / 21.2, layout.labelWidth / 38.1), 1.0, 1.8);
    // A thermal head leaves the edges of a roll label; a sheet's label is cut by the die.
    m.padding = (layout.roll ? 2.0 : 1.5) * UnitsPerMm;
    m.name = labelFont(6.5 * scale, true);
    m.price = labelFont(7.5 * scale, true);
    m.small = labelFont(5.5 * scale, false);
    m.nameLine = QFontMetricsF(m.name, device).height();
    m.priceLine = QFontMetricsF(m.price, device).height();
    m.smallLine = QFontMetricsF(m.small, device).height();
    return m;
}

// At most two lines of `text` within `width`; the second cut with an ellipsis when it is longer.
QStringList twoLines(const QString &text, const QFont &font, double width, QPaintDevice *device)
{
    QStringList lines;
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text.size() && !lines.isEmpty()) {
        const QFontMetricsF metrics(font, device);
        lines.last() = metrics.elidedText(lines.last() + u' ' + text.mid(consumed).trimmed(), Qt::ElideRight, width);
    }
    return lines;
}

QString rupees(qint64 paise)
{
    return u"₹"_s + formatCurrencyPdf(double(paise) / 100.0);
}

Prepared prepare(const LabelRecord &label, const Metrics &m, double innerWidth, QPaintDevice *device,
                 QHash<QString, Bars> &barsByCode)
{
    Prepared p;
    p.nameLines = twoLines(label.name, m.name, innerWidth, device);
    if (label.pricePaise)
        p.price = rupees(*label.pricePaise) + u" / "_s + label.unit;
    else
        p.price = u"per "_s + label.unit;
    if (label.mrpPaise)
        p.mrp = u"MRP "_s + rupees(*label.mrpPaise);
    if (!label.useBy.isEmpty())
        p.useBy = u"Use by "_s + formatDate(label.useBy);
    p.code = label.code;
    if (!label.code.isEmpty()) {
        auto found = barsByCode.find(label.code);
        if (found == barsByCode.end())
            found = barsByCode.insert(label.code, encode(label.code));
        p.bars = *found;
    }
    return p;
}

// `rect` in the writer's units, whose origin is the page's corner: a whole number of dots of
// the printer there is a whole number of its pixels when the page is printed at `dpi`.
void drawLabel(QPainter &painter, const Prepared &p, const Metrics &m, const QRectF &rect, int dpi)
{
    const QRectF inner = rect.adjusted(m.padding, m.padding, -m.padding, -m.padding);
    const auto text = [&](const QRectF &r, int flags, const QString &s, const QFont &font) {
        painter.setFont(font);
        painter.drawText(r, flags, s);
    };
    painter.setPen(Qt::black);
    double y = inner.top();
    for (const QString &line : p.nameLines) {
        text(QRectF(inner.left(), y, inner.width(), m.nameLine), Qt::AlignLeft | Qt::AlignVCenter, line, m.name);
        y += m.nameLine;
    }
    text(QRectF(inner.left(), y, inner.width(), m.priceLine), Qt::AlignLeft | Qt::AlignVCenter, p.price, m.price);
    if (!p.mrp.isEmpty())
        text(QRectF(inner.left(), y, inner.width(), m.priceLine), Qt::AlignRight | Qt::AlignVCenter, p.mrp, m.small);
    y += m.priceLine;

    // Under the bars their digits, then the use-by date.
    const auto useBy = [&](double at) {
        if (!p.useBy.isEmpty())
            text(QRectF(inner.left(), at, inner.width(), m.smallLine), Qt::AlignHCenter | Qt::AlignVCenter, p.useBy,
                 m.small);
    };
    const double digitsTop = inner.bottom() - m.smallLine * (p.useBy.isEmpty() ? 1 : 2);
    if (p.bars.runs.isEmpty()) {
        useBy(inner.bottom() - m.smallLine);
        return;
    }

    // Whole printer dots: the widest module of whole dots (to half a millimetre) that fits the
    // label with its quiet zones; the label's own edges are left for the die's slack.
    const double dot = double(WriterDpi) / dpi;
    const int total = p.bars.modules + p.bars.quietLeft + p.bars.quietRight;
    const double widthInDots = (rect.width() - 0.5 * UnitsPerMm) / dot;
    const int dotsPerModule = std::max(1, std::min(int(widthInDots / total), int(std::ceil(0.5 / 25.4 * dpi))));
    const double moduleWidth = dotsPerModule * dot;
    const double symbolWidth = p.bars.modules * moduleWidth;
    // Centred between the quiet zones, every edge on the printer's grid of dots.
    const double quietShift = (p.bars.quietLeft - p.bars.quietRight) * moduleWidth / 2;
    const double left = std::round((rect.center().x() - symbolWidth / 2 + quietShift) / dot) * dot;
    const double top = std::ceil((y + 0.3 * UnitsPerMm) / dot) * dot;
    // On a tall label the bars stop at the usual proportion of a symbol, the digits under them.
    const double height = std::floor(std::min(digitsTop - top, 0.6 * symbolWidth) / dot) * dot;
    if (height < 2 * UnitsPerMm) {
        useBy(inner.bottom() - m.smallLine);
        return;
    }
    text(QRectF(inner.left(), top + height, inner.width(), m.smallLine), Qt::AlignHCenter | Qt::AlignVCenter, p.code,
         m.small);
    useBy(top + height + m.smallLine);
    QList<QRectF> bars;
    bars.reserve(p.bars.runs.size());
    for (const auto &[start, width] : p.bars.runs)
        bars.append(QRectF(left + start * moduleWidth, top, width * moduleWidth, height));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRects(bars);
    painter.setBrush(Qt::NoBrush);
}

} // namespace

namespace LabelPdf {

QString symbologyOf(const QString &code)
{
    if (isGtinShaped(code) && barcodeError(code).isEmpty())
        return code.size() == 13 ? u"EAN-13"_s : u"UPC-A"_s;
    return u"Code 128"_s;
}

QRectF labelRect(const LabelLayout &layout, int position)
{
    return QRectF(layout.labelLeft(position) * PointsPerMm, layout.labelTop(position) * PointsPerMm,
                  layout.labelWidth * PointsPerMm, layout.labelHeight * PointsPerMm);
}

QByteArray build(const QList<LabelRecord> &labels, const LabelLayout &layout, int firstPosition, int dpi,
                 const PdfProgress &progress)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(WriterDpi);
    writer.setPageSize(QPageSize(QSizeF(layout.pageWidth, layout.pageHeight), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(u"Labels"_s);
    writer.setCreator(u"Quorvel"_s);
    QPainter painter;
    if (!painter.begin(&writer))
        throw PdfError(u"The labels could not be written"_s);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const Metrics m = metricsFor(layout, &writer);
    const double innerWidth = layout.labelWidth * UnitsPerMm - 2 * m.padding;
    QHash<QString, Bars> barsByCode;
    // Copies of one label share its layout: a lot's labels are one record many times.
    const LabelRecord *previous = nullptr;
    Prepared prepared;
    const int perPage = layout.perPage();
    int position = std::clamp(firstPosition, 0, perPage - 1);
    int page = 1;
    if (progress && !progress(page, 0))
        throw PdfCancelled();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (position == perPage) {
            position = 0;
            ++page;
            if (progress && !progress(page, double(i) / double(labels.size())))
                throw PdfCancelled();
            writer.newPage();
        }
        const LabelRecord &label = labels.at(i);
        if (!previous || previous->name != label.name || previous->code != label.code ||
            previous->pricePaise != label.pricePaise || previous->mrpPaise != label.mrpPaise ||
            previous->unit != label.unit || previous->useBy != label.useBy) {
            prepared = prepare(label, m, innerWidth, &writer, barsByCode);
            if (!prepared.bars.error.isEmpty())
                throw PdfError(
                    u"The code %1 of %2 cannot be drawn: %3"_s.arg(label.code, label.name, prepared.bars.error));
        }
        previous = &label;
        const QRectF rect(layout.labelLeft(position) * UnitsPerMm, layout.labelTop(position) * UnitsPerMm,
                          layout.labelWidth * UnitsPerMm, layout.labelHeight * UnitsPerMm);
        drawLabel(painter, prepared, m, rect, dpi);
        ++position;
    }
    if (!painter.end())
        throw PdfError(u"The labels could not be written"_s);
    if (progress && !progress(page, 1))
        throw PdfCancelled();
    return bytes;
}

} // namespace LabelPdf
