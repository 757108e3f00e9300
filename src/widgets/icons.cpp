#include "widgets/icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

void drawStore(QPainter &p, double s)
{
    // An awning over a shop front with a door.
    QPainterPath awning;
    awning.moveTo(0.12 * s, 0.38 * s);
    awning.lineTo(0.2 * s, 0.16 * s);
    awning.lineTo(0.8 * s, 0.16 * s);
    awning.lineTo(0.88 * s, 0.38 * s);
    awning.closeSubpath();
    p.setBrush(p.pen().color());
    p.drawPath(awning);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.18 * s, 0.42 * s, 0.64 * s, 0.42 * s));
    p.setBrush(p.pen().color());
    p.drawRect(QRectF(0.42 * s, 0.58 * s, 0.16 * s, 0.26 * s));
}

void drawPerson(QPainter &p, double s)
{
    p.setBrush(p.pen().color());
    p.drawEllipse(QRectF(0.34 * s, 0.14 * s, 0.32 * s, 0.32 * s));
    QPainterPath body;
    body.moveTo(0.16 * s, 0.86 * s);
    body.cubicTo(0.16 * s, 0.52 * s, 0.84 * s, 0.52 * s, 0.84 * s, 0.86 * s);
    body.closeSubpath();
    p.drawPath(body);
}

void drawLock(QPainter &p, double s)
{
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(0.3 * s, 0.12 * s, 0.4 * s, 0.44 * s), 0, 180 * 16);
    p.drawLine(QPointF(0.3 * s, 0.34 * s), QPointF(0.3 * s, 0.44 * s));
    p.drawLine(QPointF(0.7 * s, 0.34 * s), QPointF(0.7 * s, 0.44 * s));
    p.setBrush(p.pen().color());
    p.drawRoundedRect(QRectF(0.2 * s, 0.44 * s, 0.6 * s, 0.44 * s), 0.06 * s, 0.06 * s);
}

void drawEye(QPainter &p, double s, bool crossed)
{
    QPainterPath eye;
    eye.moveTo(0.08 * s, 0.5 * s);
    eye.quadTo(0.5 * s, 0.08 * s, 0.92 * s, 0.5 * s);
    eye.quadTo(0.5 * s, 0.92 * s, 0.08 * s, 0.5 * s);
    p.setBrush(Qt::NoBrush);
    p.drawPath(eye);
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(0.5 * s, 0.5 * s), 0.13 * s, 0.13 * s);
    if (crossed)
        p.drawLine(QPointF(0.15 * s, 0.15 * s), QPointF(0.85 * s, 0.85 * s));
}

} // namespace

namespace Icons {

QPixmap pixmap(IconKind kind, const QColor &color, int size)
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, qMax(1.5, size / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const double s = size;
    switch (kind) {
    case IconKind::Store:
        drawStore(p, s);
        break;
    case IconKind::Person:
        drawPerson(p, s);
        break;
    case IconKind::Lock:
        drawLock(p, s);
        break;
    case IconKind::Eye:
        drawEye(p, s, false);
        break;
    case IconKind::EyeOff:
        drawEye(p, s, true);
        break;
    }
    return pm;
}

QIcon icon(IconKind kind, const QColor &color, int size)
{
    return QIcon(pixmap(kind, color, size));
}

} // namespace Icons
