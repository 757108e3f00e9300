#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Small line icons drawn with QPainter, so the program needs no icon theme.
enum class IconKind {
    Store,
    Person,
    Lock,
    Eye,
    EyeOff,
};

namespace Icons {
QPixmap pixmap(IconKind kind, const QColor &color, int size);
QIcon icon(IconKind kind, const QColor &color, int size = 20);
} // namespace Icons
