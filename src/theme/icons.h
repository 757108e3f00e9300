#pragma once

#include "theme/app_theme.h"

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QLatin1StringView>
#include <QList>
#include <QPixmap>

#include <cstddef>

// Icons are glyphs of the embedded Material Icons font, named by their Material name written
// as a literal, "point_of_sale"_icon. The build reads the code point of every name written so
// under src/ from the font's own list of names; tst_icons fails for a name the font lacks.
//
//   button->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary)); // follows the theme
//   row->setIcon(Icons::icon("delete"_icon, 20, StatusColors::Red));       // a fixed colour
//   auto *mark = new IconLabel(Icons::icon("info_outline"_icon, 20, &ThemeColors::primary), parent);
//   painter.drawPixmap(pos, Icons::pixmap("settings"_icon, 20, colour));    // in a paint event
struct IconName
{
    QLatin1StringView name;
};

constexpr IconName operator""_icon(const char *name, std::size_t length)
{
    return IconName{QLatin1StringView(name, qsizetype(length))};
}

// The colour of an icon: a fixed colour, or a colour of the theme in force read each time the
// icon is drawn, so that the icon follows a theme switch.
class IconTint
{
public:
    IconTint() = default; // no colour: the user of the tint picks its own
    IconTint(const QColor &color) : color_(color) {}
    IconTint(QColor ThemeColors::*role) : role_(role) {}

    QColor color() const { return role_ ? AppTheme::current().*role_ : color_; }

private:
    QColor color_;
    QColor ThemeColors::*role_ = nullptr;
};

namespace Icons {
// A square icon of `size` pixels (asked for more, it stays that size, centred), sharp at every
// device pixel ratio; drawn at 38 % opacity when disabled.
QIcon icon(IconName name, int size, IconTint tint);
// The icon as one pixmap for the device pixel ratio `dpr` (the application's when 0).
QPixmap pixmap(IconName name, int size, const QColor &color, qreal dpr = 0);

// The font's code point for a name of the table the build made (0 for any other), and that
// table's names.
char32_t codepoint(QLatin1StringView name);
QList<QLatin1StringView> names();
// Where the embedded font is.
inline constexpr QLatin1StringView FontResource{":/fonts/MaterialIcons-Regular.ttf"};
} // namespace Icons

// A label showing one icon, redrawn whenever the theme changes.
class IconLabel final : public QLabel
{
    Q_OBJECT

public:
    IconLabel(const QIcon &icon, int size, QWidget *parent = nullptr);
    void setIcon(const QIcon &icon);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QIcon icon_;
    int size_;
};
