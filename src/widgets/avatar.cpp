/*
 * Paints a filled circle on a transparent square and centres one upper-case initial on it, in the
 * application font.
 */
#include "widgets/avatar.h"

#include "theme/app_theme.h"

#include <QGuiApplication>
#include <QPainter>

using namespace Qt::StringLiterals;

QPixmap avatarPixmap(const QString &name, int size)
{
    const ThemeColors &c = AppTheme::current();
    const qreal dpr = qGuiApp->devicePixelRatio();
    // The pixmap is sized in device pixels, and its ratio lets the drawing below keep to logical
    // units: size 40 at ratio 2 is 80 pixels wide.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.primaryContainer);
    p.drawEllipse(QRectF(0, 0, size, size));
    QFont f = QGuiApplication::font();
    f.setPixelSize(size * 2 / 5);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c.onPrimaryContainer);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name.isEmpty() ? u"?"_s : name.left(1).toUpper());
    return pm;
}
