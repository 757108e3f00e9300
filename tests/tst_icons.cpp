/*
 * Draws icons from the embedded font and judges the result by its pixels. One helper checks that
 * the inked pixels have the expected colour, the other strips the colour so that two drawings can
 * be compared by shape alone. With these the tests cover the list of names, the switch between
 * light and dark, sharpness at several device pixel ratios, and a label that shows an icon.
 */
#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRawFont>
#include <QTest>

using namespace Qt::StringLiterals;

class IconsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, which matters because some tests switch to the dark
    // theme and leave it on.
    void init() { AppTheme::apply(*qApp, false); }

    void everyNameIsAGlyphOfTheFont_data();
    void everyNameIsAGlyphOfTheFont();
    void themeSwitchChangesOnlyTheColour_data();
    void themeSwitchChangesOnlyTheColour();
    void drawnAtDevicePixels_data();
    void drawnAtDevicePixels();
    void labelFollowsTheTheme();
};

namespace {

// The colour of every inked pixel, and the alpha of all of them; false with a reason otherwise.
bool inkedIn(const QImage &image, const QColor &color, QString *why)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor px = img.pixelColor(x, y);
            // Faint edge pixels cannot be judged by colour. In a premultiplied image a rounding of
            // half a step grows to about 13 at alpha 10, but only to about 1 at alpha 128, which
            // the tolerance below allows.
            if (px.alpha() < 128)
                continue;
            ++inked;
            if (qAbs(px.red() - color.red()) > 1 || qAbs(px.green() - color.green()) > 1 ||
                qAbs(px.blue() - color.blue()) > 1) {
                *why = u"pixel (%1, %2) is %3, not %4"_s.arg(x).arg(y).arg(px.name(), color.name());
                return false;
            }
        }
    }
    // An empty picture has no wrong pixel and would pass the loop, so drawing nothing is a failure
    // of its own.
    if (inked == 0)
        *why = u"nothing drawn"_s;
    return inked > 0;
}

// The coverage of the glyph, whatever the colour and device pixel ratio.
QImage alphaOf(const QImage &image)
{
    QImage alpha = image.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_Alpha8);
    // QCOMPARE also compares the ratio of two images, which would tell apart equal shapes drawn
    // for different screens.
    alpha.setDevicePixelRatio(1);
    return alpha;
}

} // namespace

void IconsTest::everyNameIsAGlyphOfTheFont_data()
{
    QTest::addColumn<QString>("name");
    const QList<QLatin1StringView> names = Icons::names();
    // Guards against a list that is empty or cut short, with which the test would pass while
    // checking little.
    QVERIFY(names.size() > 40);
    for (QLatin1StringView name : names)
        QTest::newRow(name.data()) << QString(name);
}

void IconsTest::everyNameIsAGlyphOfTheFont()
{
    QFETCH(QString, name);
    // Loaded once and shared by all rows. A file that cannot be opened gives an invalid font,
    // which the next check reports.
    static const QRawFont font = [] {
        QFile file(Icons::FontResource);
        return file.open(QIODevice::ReadOnly) ? QRawFont(file.readAll(), 24) : QRawFont();
    }();
    QVERIFY2(font.isValid(), "the icon font is not in the resources");
    // Kept in a variable because the string views made from it below do not own their characters.
    const QByteArray latin1 = name.toLatin1();
    const char32_t codepoint = Icons::codepoint(QLatin1StringView(latin1));
    // Code point 0 stands for a name that is not in the list.
    QVERIFY2(codepoint != 0, "not a name of the icon font's list (misspelt?)");
    QVERIFY2(font.supportsCharacter(codepoint), "the embedded font has no glyph for it");
    QString why;
    QVERIFY2(inkedIn(Icons::pixmap(IconName{QLatin1StringView(latin1)}, 24, Qt::black, 1).toImage(), Qt::black, &why),
             qPrintable(why));
}

void IconsTest::themeSwitchChangesOnlyTheColour_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow("print 18") << u"print"_s << 18;
    QTest::newRow("add 20") << u"add"_s << 20;
    QTest::newRow("warehouse 64") << u"warehouse"_s << 64;
}

void IconsTest::themeSwitchChangesOnlyTheColour()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    const QByteArray latin1 = name.toLatin1();
    // One icon, kept across the switch, as a button keeps it.
    const QIcon icon = Icons::icon(IconName{QLatin1StringView(latin1)}, size, &ThemeColors::primary);
    // Drawn before the switch and then again from the same icon, so the icon must look its colour
    // up when it draws, not when it is made.
    const QImage light = icon.pixmap(QSize(size, size), 1.0).toImage();
    AppTheme::apply(*qApp, true);
    const QImage dark = icon.pixmap(QSize(size, size), 1.0).toImage();

    QCOMPARE(light.size(), QSize(size, size));
    QCOMPARE(dark.size(), light.size());
    // If both themes had the same primary colour, the colour checks below would prove nothing.
    QVERIFY(AppTheme::light().primary != AppTheme::dark().primary);
    QString why;
    QVERIFY2(inkedIn(light, AppTheme::light().primary, &why), qPrintable(why));
    QVERIFY2(inkedIn(dark, AppTheme::dark().primary, &why), qPrintable(why));
    QCOMPARE(alphaOf(dark), alphaOf(light));
}

void IconsTest::drawnAtDevicePixels_data()
{
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("1.5x") << 1.5;
    QTest::newRow("2x") << 2.0;
    QTest::newRow("3x") << 3.0;
}

void IconsTest::drawnAtDevicePixels()
{
    QFETCH(qreal, dpr);
    const QIcon icon = Icons::icon("settings"_icon, 20, StatusColors::Blue);
    const QPixmap pm = icon.pixmap(QSize(20, 20), dpr);
    // At 1.5 the side is 20 × 1.5 = 30 device pixels.
    const int side = qRound(20 * dpr);
    QCOMPARE(pm.size(), QSize(side, side));
    QCOMPARE(pm.devicePixelRatio(), dpr);
    // The glyph drawn at the full pixel size, not a smaller picture scaled up.
    QCOMPARE(alphaOf(pm.toImage()), alphaOf(Icons::pixmap("settings"_icon, side, StatusColors::Blue, 1).toImage()));

    // Asked for more than its size, the icon keeps its size, centred.
    const QImage big = icon.pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(big.size(), QSize(32, 32));
    // The spare 32 − 20 = 12 pixels are split evenly, so the glyph starts at 6, 6.
    QCOMPARE(alphaOf(big.copy(6, 6, 20, 20)), alphaOf(icon.pixmap(QSize(20, 20), 1.0).toImage()));
}

void IconsTest::labelFollowsTheTheme()
{
    IconLabel label(Icons::icon("info_outline"_icon, 20, &ThemeColors::primary), 20);
    QString why;
    QVERIFY2(inkedIn(label.pixmap().toImage(), AppTheme::light().primary, &why), qPrintable(why));
    AppTheme::apply(*qApp, true);
    // The test runs no event loop after the switch, so the label must not depend on a later event
    // to take the new colour.
    QVERIFY2(inkedIn(label.pixmap().toImage(), AppTheme::dark().primary, &why), qPrintable(why));
}

QTEST_MAIN(IconsTest)
#include "tst_icons.moc"
