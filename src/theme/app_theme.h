#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>

class QApplication;
class QPainter;
class QRectF;

// The two themes: tonal palettes from the teal seed #0F766E, plus the fixed page, card and
// text-button colours.
struct ThemeColors
{
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor outline, outlineVariant, inverseSurface, inverseOnSurface, inversePrimary;
    QColor pageBackground, card, textButton;
};

// Status colours shared by both themes.
namespace StatusColors {
inline const QColor Green{0x4C, 0xAF, 0x50};
inline const QColor Orange{0xFF, 0x98, 0x00};
inline const QColor Red{0xF4, 0x43, 0x36};
inline const QColor Blue{0x21, 0x96, 0xF3};
inline const QColor Teal{0x00, 0x96, 0x88};
inline const QColor DeepOrange{0xFF, 0x57, 0x22};
inline const QColor Purple{0x9C, 0x27, 0xB0};
inline const QColor DeepPurple{0x67, 0x3A, 0xB7};
inline const QColor Grey{0x9E, 0x9E, 0x9E};
} // namespace StatusColors

// Announces that the theme in force has changed, once `AppTheme::apply` has set the new
// palette and style sheet.
class ThemeNotifier final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void changed();
};

namespace AppTheme {
const ThemeColors &light();
const ThemeColors &dark();
// The theme in force.
const ThemeColors &current();
// Applies palette and style sheet to the whole application.
void apply(QApplication &app, bool dark);
// A status colour at 10–15 % over the surface, and the darker text used on such a tint.
QColor tint(const QColor &status);
QColor darkText(const QColor &status);
// The text colour over `tint(status)` in the theme in force.
QColor tintText(const QColor &status);
QString styleSheet(const ThemeColors &c);
// The keyboard's focus ring for what paints itself: 2 pixels of the primary colour just inside
// `r`, as the style sheet draws around a focused button.
void drawFocusRing(QPainter &painter, const QRectF &r, qreal radius);
ThemeNotifier &notifier();
// Runs `restyle` now and after every theme change while `owner` lives: for colours the style
// sheet cannot reach (painted pixmaps, per-widget colours).
void follow(QObject *owner, const std::function<void()> &restyle);
} // namespace AppTheme
