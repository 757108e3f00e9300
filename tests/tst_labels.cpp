#include "models/barcode.h"
#include "models/label.h"
#include "services/label_pdf.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

using namespace Qt::StringLiterals;

namespace {

void keep(const QString &name, const QByteArray &pdf)
{
    QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
    QFile file(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u'/' + name + u".pdf"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pdf);
}

// A page as a printer of `dpi` prints it: on white paper.
QImage render(QPdfDocument &document, int page, int dpi)
{
    const QSize pixels = (document.pagePointSize(page) * dpi / 72.0).toSize();
    QImage sheet(pixels, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, document.render(page, pixels));
    return sheet;
}

QString decode(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::Code128);
    hints.setTryHarder(true);
    // As scanners differ in how they tell bar from space, each of the decoder's ways is tried.
    ZXing::Result result;
    for (const auto binarizer :
         {ZXing::Binarizer::LocalAverage, ZXing::Binarizer::GlobalHistogram, ZXing::Binarizer::FixedThreshold}) {
        hints.setBinarizer(binarizer);
        result = ZXing::ReadBarcode(
            {grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine())}, hints);
        if (result.isValid())
            break;
    }
    if (!result.isValid())
        return {};
    QString text = QString::fromStdString(result.text());
    // ZXing reads a UPC-A as the EAN-13 with a leading 0.
    if (result.format() == ZXing::BarcodeFormat::UPCA && text.size() == 13 && text.startsWith(u'0'))
        text.remove(0, 1);
    return text;
}

QRect pixelsOf(const QRectF &points, int dpi)
{
    const double scale = dpi / 72.0;
    return QRectF(points.x() * scale, points.y() * scale, points.width() * scale, points.height() * scale)
        .toAlignedRect();
}

// Labels of every kind a shop prints: in-store and bought-in codes, a UPC-A, letters, a long
// name, names in Devanagari and Tamil, with and without MRP and use-by date.
QList<LabelRecord> sampleLabels(int count)
{
    const QList<LabelRecord> kinds{
        {u"Basmati Rice Premium Long Grain Aged Two Years Extra Long Name"_s, u"kg"_s, inStoreCode(1), 11250, 12000,
         u"2027-03-12"_s},
        {u"तूर दाल"_s, u"kg"_s, u"8901234567890"_s, 14500, std::nullopt, {}},
        {u"Peanut Butter"_s, u"Nos"_s, u"036000291452"_s, 19900, 22000, {}},
        {u"நல்லெண்ணெய் Gingelly Oil"_s, u"lt"_s, u"OIL-5L"_s, std::nullopt, std::nullopt, u"2026-12-01"_s},
        {u"Home-made Mango Pickle"_s, u"Nos"_s, inStoreCode(987), 8000, std::nullopt, {}},
    };
    QList<LabelRecord> labels;
    for (int i = 0; i < count; ++i)
        labels.append(kinds.at(i % kinds.size()));
    return labels;
}

} // namespace

class TstLabels : public QObject
{
    Q_OBJECT

private slots:
    void everyLayoutReadsBack_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("buildDpi");
        QTest::addColumn<int>("first");
        for (const LabelLayout &layout : labelLayouts())
            for (int dpi : {203, 300})
                QTest::newRow(qPrintable(u"%1 at %2 dpi"_s.arg(layout.key).arg(dpi)))
                    << layout.key << dpi << (layout.roll ? 0 : 3);
    }
    // Each layout printed to PDF and rendered at 203 and 300 dpi: every label's barcode decodes to
    // its code; nothing is drawn outside the labels; laid out for a printer, the bars there are
    // whole dots (no grey edge on them).
    void everyLayoutReadsBack()
    {
        QFETCH(QString, layout);
        QFETCH(int, buildDpi);
        QFETCH(int, first);
        const LabelLayout &paper = labelLayout(layout);
        QCOMPARE(paper.key, layout);
        // A sheet and a bit from a part-used one; a roll of 20.
        const int count = paper.roll ? 20 : paper.perPage() - first + 5;
        const QList<LabelRecord> labels = sampleLabels(count);
        const QByteArray pdf = LabelPdf::build(labels, paper, first, buildDpi);
        keep(u"labels-%1-%2dpi"_s.arg(layout).arg(buildDpi), pdf);
        QBuffer buffer;
        buffer.setData(pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        QCOMPARE(document.status(), QPdfDocument::Status::Ready);
        QCOMPARE(document.pageCount(), paper.roll ? count : 2);
        QVERIFY(barsAreWholeDots(pdf, buildDpi));
        QCOMPARE(document.pagePointSize(0).toSize(),
                 QSizeF(paper.pageWidth * 72 / 25.4, paper.pageHeight * 72 / 25.4).toSize());

        for (int dpi : {203, 300}) {
            int label = 0;
            for (int page = 0; page < document.pageCount(); ++page) {
                const QImage sheet = render(document, page, dpi);
                QImage outside = sheet;
                const int from = page == 0 ? first : 0;
                for (int position = 0; position < paper.perPage(); ++position) {
                    const QRect rect = pixelsOf(LabelPdf::labelRect(paper, position), dpi);
                    if (position >= from && label < labels.size()) {
                        const QString read = decode(sheet.copy(rect));
                        QVERIFY2(read == labels.at(label).code,
                                 qPrintable(u"page %1 place %2 at %3 dpi read \"%4\", not %5"_s.arg(page + 1)
                                                .arg(position)
                                                .arg(dpi)
                                                .arg(read, labels.at(label).code)));
                        ++label;
                    }
                    QPainter(&outside).fillRect(rect, Qt::white);
                }
                // Everything left once the labels are blanked out was drawn outside them.
                const QImage blank = [&] {
                    QImage white(outside.size(), outside.format());
                    white.fill(Qt::white);
                    return white;
                }();
                QVERIFY2(outside == blank,
                         qPrintable(u"ink outside the labels on page %1 at %2 dpi"_s.arg(page + 1).arg(dpi)));
            }
            QCOMPARE(label, labels.size());
        }
    }

    void thousandLabelsAreQuick()
    {
        QElapsedTimer timer;
        timer.start();
        const QByteArray pdf = LabelPdf::build(sampleLabels(1000), labelLayout(u"a4-65"_s), 0, 300);
        const qint64 ms = timer.elapsed();
        qInfo("1,000 labels: %lld ms, %lld kB", ms, qint64(pdf.size() / 1024));
        QVERIFY(ms < 2000);
    }

    void cancels()
    {
        int pages = 0;
        QVERIFY_THROWS_EXCEPTION(
            PdfCancelled, LabelPdf::build(sampleLabels(200), labelLayout(u"a4-65"_s), 0, 300, [&](int page, double) {
                pages = page;
                return page < 2;
            }));
        QCOMPARE(pages, 2);
    }

private:
    // The bars as the PDF holds them: every rectangle's left edge and width a whole number of
    // the printer's dots from the page's left edge (the writer's unit is 1/7200 inch). A printer
    // rasterising the page at its own resolution then fills whole dots.
    static bool barsAreWholeDots(const QByteArray &pdf, int dpi)
    {
        const double dot = 7200.0 / dpi;
        const QRegularExpression streams(u"stream\\r?\\n"_s);
        const QRegularExpression rect(u"([-\\d.]+) ([-\\d.]+) ([-\\d.]+) ([-\\d.]+) re"_s);
        int bars = 0;
        for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
            if (at > 0 && pdf.at(at - 1) == 'd') // "endstream"
                continue;
            const qsizetype begin = at + 7;
            // Content and fonts are deflated; anything else holds no bars.
            if (!pdf.mid(std::max<qsizetype>(0, at - 200), 200).contains("/FlateDecode"))
                continue;
            const qsizetype end = pdf.indexOf("endstream", begin);
            QByteArray packed = pdf.mid(begin, end - begin);
            // qUncompress wants the length first; an upper bound will do.
            const quint32 bound = 64u << 20;
            packed.prepend(char(bound & 0xFF))
                .prepend(char((bound >> 8) & 0xFF))
                .prepend(char((bound >> 16) & 0xFF))
                .prepend(char(bound >> 24));
            const QString content = QString::fromLatin1(qUncompress(packed));
            for (auto match = rect.globalMatch(content); match.hasNext();) {
                const auto m = match.next();
                for (int part : {1, 3}) {
                    const double dots = m.captured(part).toDouble() / dot;
                    if (std::abs(dots - std::round(dots)) > 0.01) {
                        qWarning("bar at %s, %s wide: not whole dots of %d dpi", qPrintable(m.captured(1)),
                                 qPrintable(m.captured(3)), dpi);
                        return false;
                    }
                }
                ++bars;
            }
        }
        return bars > 0;
    }
};

QTEST_MAIN(TstLabels)
#include "tst_labels.moc"
