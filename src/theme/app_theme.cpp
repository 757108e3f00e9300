#include "theme/app_theme.h"

#include "theme/icons.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPalette>
#include <QStyleFactory>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

ThemeColors makeLight()
{
    ThemeColors c;
    c.dark = false;
    c.primary = QColor(0x006A63);
    c.onPrimary = QColor(0xFFFFFF);
    c.primaryContainer = QColor(0x9DF2E7);
    c.onPrimaryContainer = QColor(0x00504A);
    c.secondary = QColor(0x4A6360);
    c.onSecondary = QColor(0xFFFFFF);
    c.secondaryContainer = QColor(0xCCE8E4);
    c.onSecondaryContainer = QColor(0x324B48);
    c.tertiary = QColor(0x47617A);
    c.onTertiary = QColor(0xFFFFFF);
    c.tertiaryContainer = QColor(0xCEE5FF);
    c.onTertiaryContainer = QColor(0x2F4961);
    c.error = QColor(0xBA1A1A);
    c.onError = QColor(0xFFFFFF);
    c.errorContainer = QColor(0xFFDAD6);
    c.onErrorContainer = QColor(0x93000A);
    c.surface = QColor(0xF4FBF8);
    c.onSurface = QColor(0x161D1C);
    c.surfaceVariant = QColor(0xDAE5E2);
    c.onSurfaceVariant = QColor(0x3F4947);
    c.surfaceContainerLowest = QColor(0xFFFFFF);
    c.surfaceContainerLow = QColor(0xEFF5F3);
    c.surfaceContainer = QColor(0xE9EFED);
    c.surfaceContainerHigh = QColor(0xE3EAE7);
    c.surfaceContainerHighest = QColor(0xDDE4E2);
    c.outline = QColor(0x6F7977);
    c.outlineVariant = QColor(0xBEC9C6);
    c.inverseSurface = QColor(0x2B3231);
    c.inverseOnSurface = QColor(0xECF2F0);
    c.inversePrimary = QColor(0x81D5CB);
    c.pageBackground = QColor(0xF0F4F4);
    c.card = QColor(0xFFFFFF);
    c.textButton = QColor(0x0F766E);
    return c;
}

ThemeColors makeDark()
{
    ThemeColors c;
    c.dark = true;
    c.primary = QColor(0x81D5CB);
    c.onPrimary = QColor(0x003733);
    c.primaryContainer = QColor(0x00504A);
    c.onPrimaryContainer = QColor(0x9DF2E7);
    c.secondary = QColor(0xB1CCC8);
    c.onSecondary = QColor(0x1C3532);
    c.secondaryContainer = QColor(0x324B48);
    c.onSecondaryContainer = QColor(0xCCE8E4);
    c.tertiary = QColor(0xAEC9E6);
    c.onTertiary = QColor(0x17324A);
    c.tertiaryContainer = QColor(0x2F4961);
    c.onTertiaryContainer = QColor(0xCEE5FF);
    c.error = QColor(0xFFB4AB);
    c.onError = QColor(0x690005);
    c.errorContainer = QColor(0x93000A);
    c.onErrorContainer = QColor(0xFFDAD6);
    c.surface = QColor(0x0E1514);
    c.onSurface = QColor(0xDDE4E2);
    c.surfaceVariant = QColor(0x3F4947);
    c.onSurfaceVariant = QColor(0xBEC9C6);
    c.surfaceContainerLowest = QColor(0x090F0E);
    c.surfaceContainerLow = QColor(0x161D1C);
    c.surfaceContainer = QColor(0x1A2120);
    c.surfaceContainerHigh = QColor(0x252B2A);
    c.surfaceContainerHighest = QColor(0x303635);
    c.outline = QColor(0x899391);
    c.outlineVariant = QColor(0x3F4947);
    c.inverseSurface = QColor(0xDDE4E2);
    c.inverseOnSurface = QColor(0x2B3231);
    c.inversePrimary = QColor(0x006A63);
    c.pageBackground = QColor(0x121212);
    c.card = QColor(0x1E1E1E);
    c.textButton = QColor(0x4DB6AC);
    return c;
}

const ThemeColors *currentTheme = nullptr;

QString hex(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

QColor tintOver(const QColor &status, const QColor &surface)
{
    const double a = 0.12;
    return QColor::fromRgbF(status.redF() * a + surface.redF() * (1 - a),
                            status.greenF() * a + surface.greenF() * (1 - a),
                            status.blueF() * a + surface.blueF() * (1 - a));
}

// Text over a status tint: darker than the status colour on the light surface, lighter on the
// dark one, so that it stands out in both.
QColor tintTextOn(const QColor &status, const ThemeColors &c)
{
    const QColor hsl = status.toHsl();
    if (!c.dark)
        return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), hsl.lightnessF() * 0.55);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), qMin(0.85, hsl.lightnessF() * 0.5 + 0.45));
}

QString rgba(const QColor &c, double alpha)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// The pop-up arrow of drop-downs and date fields as an image the style sheet can name: the
// icon font's glyph in that colour, written once (with its double-resolution twin) to a folder
// that lasts as long as the application.
QString arrowImage(const QColor &color)
{
    static const QTemporaryDir folder;
    const QString base = folder.path() + u"/arrow-"_s + color.name(QColor::HexArgb).mid(1);
    const QString path = base + u".png"_s;
    if (folder.isValid() && !QFileInfo::exists(path)) {
        Icons::pixmap("arrow_drop_down"_icon, 20, color, 1).save(path);
        Icons::pixmap("arrow_drop_down"_icon, 20, color, 2).save(base + u"@2x.png"_s);
    }
    return path;
}

} // namespace

namespace AppTheme {

const ThemeColors &light()
{
    static const ThemeColors c = makeLight();
    return c;
}

const ThemeColors &dark()
{
    static const ThemeColors c = makeDark();
    return c;
}

const ThemeColors &current()
{
    return currentTheme ? *currentTheme : light();
}

QColor tint(const QColor &status)
{
    return tintOver(status, current().surface);
}

QColor darkText(const QColor &status)
{
    const QColor hsl = status.toHsl();
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), hsl.lightnessF() * 0.55);
}

QColor tintText(const QColor &status)
{
    return tintTextOn(status, current());
}

QString styleSheet(const ThemeColors &c)
{
    // Object names and dynamic properties select the roles: cards, filled and text buttons,
    // error and caption lines.
    QString s;
    s += u"QWidget#page { background: %1; }"_s.arg(hex(c.pageBackground));
    s += u"QFrame[card=\"true\"] { background: %1; border: none; border-radius: 12px; }"_s.arg(hex(c.card));
    s += u"QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QDateEdit, QDoubleSpinBox, QSpinBox {"
         " border: 1px solid %1; border-radius: 8px; padding: 7px 10px; background: %2; color: %3; }"_s
             .arg(hex(c.outline), hex(c.card), hex(c.onSurface));
    s += u"QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QDateEdit:focus,"
         " QDoubleSpinBox:focus, QSpinBox:focus { border: 2px solid %1; padding: 6px 9px; }"_s
             .arg(hex(c.primary));
    s += u"QLineEdit[error=\"true\"], QPlainTextEdit[error=\"true\"], QComboBox[error=\"true\"],"
         " QDateEdit[error=\"true\"] { border: 2px solid %1; padding: 6px 9px; }"_s.arg(hex(c.error));
    // A field that cannot be changed: faint text and border on a fill set apart from the card.
    s += u"QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QComboBox:disabled, QDateEdit:disabled,"
         " QDoubleSpinBox:disabled, QSpinBox:disabled { color: %1; background: %2; border-color: %3; }"
         " QLabel[role=\"caption\"]:disabled { color: %1; }"_s
             .arg(rgba(c.onSurface, 0.38), hex(c.dark ? c.surfaceContainerLowest : c.surfaceContainer),
                  rgba(c.onSurface, 0.12));
    // The pop-up arrow sits inside the rounded field instead of in a square box of its own.
    s += u"QComboBox::drop-down, QDateEdit::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
         " width: 22px; border: none; background: transparent; }"
         " QComboBox::down-arrow, QDateEdit::down-arrow { image: url(%1); width: 20px; height: 20px; }"
         " QComboBox::down-arrow:disabled, QDateEdit::down-arrow:disabled { image: url(%2); }"_s
             .arg(arrowImage(c.onSurfaceVariant), arrowImage(c.outlineVariant));
    s += u"QComboBox QAbstractItemView { border: 1px solid %1; background: %2; color: %3;"
         " selection-background-color: %4; selection-color: %5; outline: none; }"_s
             .arg(hex(c.outlineVariant), hex(c.card), hex(c.onSurface), hex(c.secondaryContainer),
                  hex(c.onSecondaryContainer));
    // The calendar of a date field: a plain heading over the month, in the card's colours.
    s += u"QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; border-bottom: 1px solid %4; }"
         " QCalendarWidget QToolButton { color: %2; background: transparent; border: none; border-radius: 6px;"
         " padding: 4px 6px; font-weight: 600; }"
         " QCalendarWidget QToolButton:hover { background: %3; }"
         " QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }"
         " QCalendarWidget QSpinBox { padding: 2px 4px; border-radius: 4px; }"
         " QCalendarWidget QAbstractItemView { background: %1; color: %2; outline: none;"
         " selection-background-color: %5; selection-color: %6; }"_s
             .arg(hex(c.card), hex(c.onSurface), rgba(c.onSurface, 0.08), hex(c.outlineVariant), hex(c.primary),
                  hex(c.onPrimary));
    s += u"QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 4px; }"
         " QMenu::item { padding: 6px 24px 6px 10px; border-radius: 4px; background: transparent; }"
         " QMenu::item:selected { background: %4; color: %5; }"
         " QMenu::icon { padding-left: 8px; } QMenu::shortcut { color: %6; }"_s
             .arg(hex(c.card), hex(c.onSurface), hex(c.outlineVariant), hex(c.secondaryContainer),
                  hex(c.onSecondaryContainer), hex(c.onSurfaceVariant));
    s += u"QScrollBar:vertical { background: transparent; width: 12px; margin: 2px; }"
         " QScrollBar:horizontal { background: transparent; height: 12px; margin: 2px; }"
         " QScrollBar::handle { background: %1; border-radius: 4px; }"
         " QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %2; }"
         " QScrollBar::handle:vertical { min-height: 32px; } QScrollBar::handle:horizontal { min-width: 32px; }"
         " QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
         " QScrollBar::add-page, QScrollBar::sub-page { background: none; }"_s
             .arg(rgba(c.onSurface, 0.22), rgba(c.onSurface, 0.4));
    // Tabs drawn as underlined labels (Help, Purchases); the width does not change with the weight.
    s += u"QFrame[role=\"divider\"] { background: %4; border: none; }"
         " QTabBar[role=\"underline\"]::tab { padding: 10px 18px; border: none; color: %1; background: transparent;"
         " border-bottom: 3px solid transparent; font-weight: 600; margin: 0; }"
         " QTabBar[role=\"underline\"]::tab:selected { color: %2; border-bottom: 3px solid %2; }"
         " QTabBar[role=\"underline\"]::tab:hover:!selected { color: %3; }"
         " QTabBar[role=\"underline\"]:focus { outline: none; }"
         // The bar has the keyboard: a ring around the current tab, the padding giving way to it.
         " QTabBar[role=\"underline\"]::tab:selected:focus { border: 2px solid %2; border-bottom: 3px solid %2;"
         " border-top-left-radius: 6px; border-top-right-radius: 6px; padding: 8px 16px 10px 16px; }"_s
             .arg(hex(c.onSurfaceVariant), hex(c.primary), hex(c.onSurface), hex(c.outlineVariant));
    s += u"QPushButton { border-radius: 8px; padding: 8px 18px; border: 1px solid %1; color: %2;"
         " background: transparent; }"_s.arg(hex(c.outline), hex(c.primary));
    s += u"QPushButton:hover { background: %1; }"_s.arg(rgba(c.primary, 0.08));
    s += u"QPushButton[filled=\"true\"] { background: %1; color: %2; border: none; font-weight: 600; }"_s
             .arg(hex(c.primary), hex(c.onPrimary));
    s += u"QPushButton[filled=\"true\"]:hover { background: %1; }"_s.arg(hex(c.primary.lighter(112)));
    s += u"QPushButton[filled=\"true\"]:disabled { background: %1; color: %2; }"_s
             .arg(rgba(c.onSurface, 0.12), rgba(c.onSurface, 0.38));
    s += u"QPushButton:disabled { color: %1; border-color: %2; }"_s
             .arg(rgba(c.onSurface, 0.38), rgba(c.onSurface, 0.12));
    // Two buttons side by side as one segmented control; the checked one is filled.
    s += u"QPushButton[segment=\"first\"] { border-top-right-radius: 0; border-bottom-right-radius: 0; }"
         " QPushButton[segment=\"last\"] { border-top-left-radius: 0; border-bottom-left-radius: 0; }"_s;
    s += u"QPushButton[segment]:checked { background: %1; color: %2; border-color: %3; }"_s
             .arg(hex(c.secondaryContainer), hex(c.onSecondaryContainer), hex(c.primary));
    s += u"QLabel[role=\"chip\"] { background: %1; color: %2; border-radius: 10px; padding: 2px 10px;"
         " font-size: 9pt; }"_s.arg(hex(c.surfaceContainerHigh), hex(c.onSurfaceVariant));
    // A warning strip over a list ("3 item(s) are out of stock").
    s += u"QFrame[role=\"warningNotice\"] { background: %1; border-radius: 8px; }"
         " QLabel[role=\"warningText\"] { color: %2; font-weight: 600; background: transparent; }"_s
             .arg(hex(tintOver(StatusColors::Orange, c.surface)),
                  hex(tintTextOn(StatusColors::Orange, c)));
    s += u"QPushButton[tonal=\"true\"] { background: %1; color: %2; border: none; font-weight: 600; }"_s
             .arg(hex(c.secondaryContainer), hex(c.onSecondaryContainer));
    s += u"QPushButton[flat=\"true\"] { border: none; color: %1; }"_s.arg(hex(c.textButton));
    s += u"QPushButton[danger=\"true\"] { color: %1; border-color: %1; }"_s.arg(hex(c.error));
    s += u"QPushButton[segment=\"middle\"] { border-radius: 0; }"_s;
    // A disabled button of any kind reads as disabled: no colour of its own left.
    s += u"QPushButton[flat=\"true\"]:disabled, QPushButton[danger=\"true\"]:disabled,"
         " QPushButton[segment]:disabled { color: %1; border-color: %2; }"
         " QPushButton[tonal=\"true\"]:disabled { background: %2; color: %1; }"_s
             .arg(rgba(c.onSurface, 0.38), rgba(c.onSurface, 0.12));
    s += u"QLabel[role=\"error\"] { color: %1; font-size: 9pt; }"_s.arg(hex(c.error));
    s += u"QLabel[role=\"fieldError\"] { color: %1; font-size: 9pt; }"_s.arg(hex(c.error));
    s += u"QLabel[role=\"caption\"] { color: %1; font-size: 9pt; }"_s.arg(hex(c.onSurfaceVariant));
    s += u"QLabel[role=\"success\"] { color: %1; font-size: 9pt; }"_s.arg(hex(StatusColors::Green));
    s += u"QDialog { background: %1; }"_s.arg(hex(c.card));
    s += u"QToolTip { color: %1; background: %2; border: none; padding: 4px; }"_s
             .arg(hex(c.inverseOnSurface), hex(c.inverseSurface));
    // The selected row shows where the keyboard is; no dotted frame around one cell of it.
    s += u"QTableView { outline: 0; background: %1; alternate-background-color: %2; gridline-color: %3;"
         " border: 1px solid %3; border-radius: 8px; selection-background-color: %4;"
         " selection-color: %5; }"_s
             .arg(hex(c.card), hex(c.surfaceContainerLow), hex(c.outlineVariant), hex(c.secondaryContainer),
                  hex(c.onSecondaryContainer));
    // Where the keyboard is: a ring around a focused button or table (the padding gives way to
    // the wider border, so nothing moves).
    s += u"QPushButton:focus { border: 2px solid %1; padding: 7px 17px; outline: none; }"
         " QPushButton[filled=\"true\"]:focus, QPushButton[tonal=\"true\"]:focus, QPushButton[flat=\"true\"]:focus"
         " { border: 2px solid %2; padding: 6px 16px; }"
         " QTableView:focus { border: 2px solid %1; }"
         // A document preview scrolls with the keyboard: it shows the ring as well.
         " QPdfView { border: 2px solid transparent; border-radius: 8px; }"
         " QPdfView:focus { border: 2px solid %1; }"_s
             .arg(hex(c.primary), hex(c.onSurface));
    s += u"QHeaderView::section { background: %1; color: %2; border: none; border-bottom: 1px solid %3;"
         " padding: 6px; font-weight: 600; }"_s
             .arg(hex(c.surfaceContainerHigh), hex(c.onSurface), hex(c.outlineVariant));
    return s;
}

void drawFocusRing(QPainter &painter, const QRectF &r, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(current().primary, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

void apply(QApplication &app, bool darkMode)
{
    currentTheme = darkMode ? &dark() : &light();
    const ThemeColors &c = *currentTheme;
    app.setStyle(QStyleFactory::create(u"Fusion"_s));
    QPalette p;
    p.setColor(QPalette::Window, c.pageBackground);
    p.setColor(QPalette::WindowText, c.onSurface);
    p.setColor(QPalette::Base, c.card);
    p.setColor(QPalette::AlternateBase, c.surfaceContainerLow);
    p.setColor(QPalette::Text, c.onSurface);
    p.setColor(QPalette::Button, c.card);
    p.setColor(QPalette::ButtonText, c.primary);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::ToolTipBase, c.inverseSurface);
    p.setColor(QPalette::ToolTipText, c.inverseOnSurface);
    p.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::Mid, c.outlineVariant);
    p.setColor(QPalette::Disabled, QPalette::Text, c.outline);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.outline);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.outline);
    QColor faint = c.onSurface;
    faint.setAlphaF(0.38);
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, faint);
    app.setPalette(p);
    app.setStyleSheet(styleSheet(c));
    emit notifier().changed();
}

ThemeNotifier &notifier()
{
    static ThemeNotifier instance;
    return instance;
}

void follow(QObject *owner, const std::function<void()> &restyle)
{
    restyle();
    QObject::connect(&notifier(), &ThemeNotifier::changed, owner, restyle);
}

} // namespace AppTheme
