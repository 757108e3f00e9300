/*
 * Draws the icons as vector shapes in code, in whatever colour and size the caller asks for.
 * Icons::pixmap() sets up a transparent pixmap and a painter whose pen carries the colour and line
 * width, then picks one draw function by kind; Icons::icon() wraps the outcome. The draw functions
 * place their shapes in fractions of the icon's side, with y growing downwards, and multiply by
 * the side s. They take the colour from the pen alone, and switch the brush between that colour
 * and none as they go, so the order of brush changes and shapes matters.
 */
#include "widgets/icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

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
    // The front and the door both end at 0.84 (0.42 + 0.42 and 0.58 + 0.26), so they stand on one
    // floor line.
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
    // The curve rises only three quarters of the way to its control points: its top is at 0.86 -
    // 0.75 * 0.34 = 0.605. That leaves a gap below the head, which ends at 0.46.
    body.cubicTo(0.16 * s, 0.52 * s, 0.84 * s, 0.52 * s, 0.84 * s, 0.86 * s);
    body.closeSubpath();
    p.drawPath(body);
}

void drawLock(QPainter &p, double s)
{
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree, counterclockwise from three o'clock, so this is
    // the upper half of the ellipse. Its middle is at 0.12 + 0.22 = 0.34, where the two straight
    // sides take over and run down to the body at 0.44.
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
    // A quadratic curve goes halfway to its control point, so the lids reach 0.29 and 0.71, not
    // 0.08 and 0.92. The pupil, 0.37 to 0.63, fits between them.
    eye.quadTo(0.5 * s, 0.08 * s, 0.92 * s, 0.5 * s);
    eye.quadTo(0.5 * s, 0.92 * s, 0.08 * s, 0.5 * s);
    p.setBrush(Qt::NoBrush);
    p.drawPath(eye);
    p.setBrush(p.pen().color());
    p.drawEllipse(QPointF(0.5 * s, 0.5 * s), 0.13 * s, 0.13 * s);
    if (crossed)
        p.drawLine(QPointF(0.15 * s, 0.15 * s), QPointF(0.85 * s, 0.85 * s));
}


// Turns fractions of the side into pixels: pt(0.5, 0.74, 24) is (12, 17.76).
QPointF pt(double x, double y, double s)
{
    return QPointF(x * s, y * s);
}

// The third and fourth values are a width and a height, not the far corner: rc(0.14, 0.2, 0.72,
// 0.66, 24) starts at (3.36, 4.8) and is 17.28 by 15.84.
QRectF rc(double x, double y, double w, double h, double s)
{
    return QRectF(x * s, y * s, w * s, h * s);
}

void fill(QPainter &p)
{
    // The pen must still hold the icon's colour at this point; it is the only place the colour is
    // kept.
    p.setBrush(p.pen().color());
}

void hollow(QPainter &p)
{
    p.setBrush(Qt::NoBrush);
}

void drawDashboard(QPainter &p, double s)
{
    fill(p);
    // Comes after fill(), which reads the colour from the pen. The tiles are 0.08 apart, and an
    // outline of the usual s / 12 (about 0.083) would close those gaps.
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(rc(0.14, 0.14, 0.32, 0.4, s), 0.04 * s, 0.04 * s);
    p.drawRoundedRect(rc(0.54, 0.14, 0.32, 0.22, s), 0.04 * s, 0.04 * s);
    p.drawRoundedRect(rc(0.14, 0.62, 0.32, 0.24, s), 0.04 * s, 0.04 * s);
    p.drawRoundedRect(rc(0.54, 0.44, 0.32, 0.42, s), 0.04 * s, 0.04 * s);
}

void drawTrendingUp(QPainter &p, double s)
{
    hollow(p);
    QPainterPath line;
    line.moveTo(pt(0.1, 0.74, s));
    line.lineTo(pt(0.38, 0.46, s));
    line.lineTo(pt(0.54, 0.62, s));
    line.lineTo(pt(0.86, 0.3, s));
    p.drawPath(line);
    QPainterPath head;
    head.moveTo(pt(0.62, 0.28, s));
    head.lineTo(pt(0.88, 0.28, s));
    head.lineTo(pt(0.88, 0.54, s));
    p.drawPath(head);
}

void drawCart(QPainter &p, double s)
{
    hollow(p);
    QPainterPath basket;
    basket.moveTo(pt(0.08, 0.16, s));
    basket.lineTo(pt(0.22, 0.16, s));
    basket.lineTo(pt(0.32, 0.62, s));
    basket.lineTo(pt(0.8, 0.62, s));
    basket.lineTo(pt(0.88, 0.3, s));
    // The path stays open: it ends at the left post, which passes x = 0.25 at this height, so the
    // basket's rim meets the post without a closing line back to the handle.
    basket.lineTo(pt(0.26, 0.3, s));
    p.drawPath(basket);
    fill(p);
    p.drawEllipse(pt(0.36, 0.8, s), 0.07 * s, 0.07 * s);
    p.drawEllipse(pt(0.74, 0.8, s), 0.07 * s, 0.07 * s);
}

void drawPointOfSale(QPainter &p, double s)
{
    hollow(p);
    p.drawRoundedRect(rc(0.3, 0.1, 0.4, 0.24, s), 0.03 * s, 0.03 * s);
    p.drawLine(pt(0.5, 0.34, s), pt(0.5, 0.44, s));
    p.drawRoundedRect(rc(0.14, 0.44, 0.72, 0.42, s), 0.05 * s, 0.05 * s);
    fill(p);
    // Two rows of three keys, at x = 0.3, 0.5, 0.7 and y = 0.58, 0.72, inside the body that spans
    // 0.14 to 0.86 across and 0.44 to 0.86 down.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawEllipse(pt(0.3 + c * 0.2, 0.58 + r * 0.14, s), 0.035 * s, 0.035 * s);
}

void drawWarehouse(QPainter &p, double s)
{
    hollow(p);
    QPainterPath roof;
    roof.moveTo(pt(0.1, 0.88, s));
    roof.lineTo(pt(0.1, 0.34, s));
    roof.lineTo(pt(0.5, 0.14, s));
    roof.lineTo(pt(0.9, 0.34, s));
    roof.lineTo(pt(0.9, 0.88, s));
    // Left open at the bottom, so there is no floor line beside the door.
    p.drawPath(roof);
    p.drawRect(rc(0.28, 0.5, 0.44, 0.38, s));
    // The two lines cut the door, 0.5 to 0.88, into three nearly equal panels.
    p.drawLine(pt(0.28, 0.63, s), pt(0.72, 0.63, s));
    p.drawLine(pt(0.28, 0.76, s), pt(0.72, 0.76, s));
}

void drawAnalytics(QPainter &p, double s)
{
    hollow(p);
    p.drawRoundedRect(rc(0.12, 0.12, 0.76, 0.76, s), 0.08 * s, 0.08 * s);
    fill(p);
    // The bars differ in top and height but share the base 0.76, for example 0.5 + 0.26 and 0.3 +
    // 0.46; change both numbers of a bar together.
    p.drawRect(rc(0.26, 0.5, 0.1, 0.26, s));
    p.drawRect(rc(0.45, 0.3, 0.1, 0.46, s));
    p.drawRect(rc(0.64, 0.58, 0.1, 0.18, s));
}

void drawInventoryBox(QPainter &p, double s)
{
    hollow(p);
    // The lid ends at 0.16 + 0.18 = 0.34, just where the box below begins.
    p.drawRect(rc(0.12, 0.16, 0.76, 0.18, s));
    p.drawRect(rc(0.18, 0.34, 0.64, 0.52, s));
    p.drawLine(pt(0.4, 0.48, s), pt(0.6, 0.48, s));
}

void drawPeople(QPainter &p, double s)
{
    fill(p);
    p.drawEllipse(rc(0.18, 0.18, 0.26, 0.26, s));
    p.drawEllipse(rc(0.56, 0.18, 0.26, 0.26, s));
    QPainterPath left;
    left.moveTo(pt(0.04, 0.82, s));
    left.cubicTo(pt(0.04, 0.5, s), pt(0.58, 0.5, s), pt(0.58, 0.82, s));
    left.closeSubpath();
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(pt(0.62, 0.82, s));
    right.lineTo(pt(0.96, 0.82, s));
    // The near side of the second figure curves in towards the first one's shoulder instead of
    // repeating the full body shape, as the first body already reaches x = 0.58.
    right.cubicTo(pt(0.96, 0.54, s), pt(0.6, 0.5, s), pt(0.54, 0.58, s));
    right.cubicTo(pt(0.6, 0.64, s), pt(0.62, 0.72, s), pt(0.62, 0.82, s));
    p.drawPath(right);
}

void drawMoreHoriz(QPainter &p, double s)
{
    fill(p);
    for (double x : {0.22, 0.5, 0.78})
        p.drawEllipse(pt(x, 0.5, s), 0.08 * s, 0.08 * s);
}

void drawLogout(QPainter &p, double s)
{
    hollow(p);
    QPainterPath door;
    door.moveTo(pt(0.5, 0.14, s));
    door.lineTo(pt(0.16, 0.14, s));
    door.lineTo(pt(0.16, 0.86, s));
    door.lineTo(pt(0.5, 0.86, s));
    p.drawPath(door);
    // The shaft starts inside the door frame and leaves through its open right side.
    p.drawLine(pt(0.38, 0.5, s), pt(0.88, 0.5, s));
    QPainterPath head;
    head.moveTo(pt(0.72, 0.34, s));
    head.lineTo(pt(0.88, 0.5, s));
    head.lineTo(pt(0.72, 0.66, s));
    p.drawPath(head);
}

void drawHelp(QPainter &p, double s)
{
    hollow(p);
    p.drawEllipse(rc(0.1, 0.1, 0.8, 0.8, s));
    QPainterPath q;
    q.moveTo(pt(0.37, 0.4, s));
    // Two curves joined at (0.63, 0.38) make the hook and the stem of the question mark; the stem
    // stops at 0.6 to leave room for the dot at 0.72.
    q.cubicTo(pt(0.37, 0.22, s), pt(0.63, 0.22, s), pt(0.63, 0.38, s));
    q.cubicTo(pt(0.63, 0.5, s), pt(0.5, 0.48, s), pt(0.5, 0.6, s));
    p.drawPath(q);
    fill(p);
    p.drawEllipse(pt(0.5, 0.72, s), 0.045 * s, 0.045 * s);
}

// `centre` is already in pixels, while `radius` is a fraction of the side and is scaled here.
// Passing both in the same unit would misplace or missize the gear.
void drawGear(QPainter &p, double s, QPointF centre, double radius)
{
    QPainterPath gear;
    const int teeth = 8;
    // Sixteen steps of 22.5 degrees: even ones are tooth tips at the full radius, odd ones the
    // valleys at 0.76 of it. Each is a flat edge 7.875 degrees (0.7 * 11.25) to either side of its
    // angle. Tip 0 thus runs from -7.875 to 7.875 and valley 1 from 14.625 to 30.375; the line
    // across the 6.75 degrees between them is the tooth's slanted flank.
    for (int i = 0; i < teeth * 2; ++i) {
        const double a = i * M_PI / teeth;
        const double r = (i % 2 == 0) ? radius : radius * 0.76;
        const double a0 = a - M_PI / (teeth * 2) * 0.7;
        const double a1 = a + M_PI / (teeth * 2) * 0.7;
        const QPointF p0 = centre + QPointF(std::cos(a0), std::sin(a0)) * r * s;
        const QPointF p1 = centre + QPointF(std::cos(a1), std::sin(a1)) * r * s;
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    hollow(p);
    p.drawPath(gear);
    // The hole scales with the gear: 0.34 of the radius, so about 0.129 of the side for a radius
    // of 0.38.
    p.drawEllipse(centre, radius * 0.34 * s, radius * 0.34 * s);
}

void drawSettings(QPainter &p, double s)
{
    drawGear(p, s, pt(0.5, 0.5, s), 0.38);
}

// Draws the title bar symbols with a thinner, square-ended pen than the other icons use: at size
// 32 the line is 2 wide, and it never gets thinner than 1.
void drawWindowButton(QPainter &p, double s, IconKind kind)
{
    hollow(p);
    QPen pen = p.pen();
    pen.setWidthF(qMax(1.0, s / 16.0));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    // The first three symbols have only horizontal and vertical lines, which stay sharp without
    // smoothing.
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (kind) {
    case IconKind::Minimize:
        p.drawLine(pt(0.2, 0.5, s), pt(0.8, 0.5, s));
        break;
    case IconKind::Maximize:
        p.drawRect(rc(0.2, 0.2, 0.6, 0.6, s));
        break;
    case IconKind::Restore:
        // The front window is whole, from (0.2, 0.34) to (0.66, 0.8). Of the one behind it,
        // shifted by 0.14 right and up, only the parts that stick out are drawn: the lines start
        // on the front's top edge and end on its right edge at (0.66, 0.66).
        p.drawRect(rc(0.2, 0.34, 0.46, 0.46, s));
        p.drawLine(pt(0.34, 0.34, s), pt(0.34, 0.2, s));
        p.drawLine(pt(0.34, 0.2, s), pt(0.8, 0.2, s));
        p.drawLine(pt(0.8, 0.2, s), pt(0.8, 0.66, s));
        p.drawLine(pt(0.8, 0.66, s), pt(0.66, 0.66, s));
        break;
    default:
        // Close lands here. Its diagonals would look jagged without smoothing, so it is turned on
        // again.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawLine(pt(0.22, 0.22, s), pt(0.78, 0.78, s));
        p.drawLine(pt(0.78, 0.22, s), pt(0.22, 0.78, s));
        break;
    }
}

void drawSun(QPainter &p, double s)
{
    fill(p);
    p.drawEllipse(pt(0.5, 0.5, s), 0.18 * s, 0.18 * s);
    // One ray every 45 degrees, from 0.28 to 0.4 away from the centre. The disc has a radius of
    // 0.18, which keeps the rays apart from it.
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        const QPointF d(std::cos(a), std::sin(a));
        p.drawLine(pt(0.5, 0.5, s) + d * 0.28 * s, pt(0.5, 0.5, s) + d * 0.4 * s);
    }
}

void drawMoon(QPainter &p, double s)
{
    QPainterPath disc;
    disc.addEllipse(rc(0.14, 0.14, 0.72, 0.72, s));
    QPainterPath bite;
    bite.addEllipse(rc(0.36, 0.02, 0.62, 0.62, s));
    fill(p);
    // The crescent is cut out as a shape, since the pixmap is transparent and there is no
    // background colour to paint over the disc with. The second circle lies up and to the right,
    // so the crescent opens that way.
    p.drawPath(disc.subtracted(bite));
}

// Without `down` the chevron points right.
void drawChevron(QPainter &p, double s, bool down)
{
    hollow(p);
    QPainterPath c;
    if (down) {
        c.moveTo(pt(0.28, 0.4, s));
        c.lineTo(pt(0.5, 0.62, s));
        c.lineTo(pt(0.72, 0.4, s));
    } else {
        c.moveTo(pt(0.4, 0.26, s));
        c.lineTo(pt(0.64, 0.5, s));
        c.lineTo(pt(0.4, 0.74, s));
    }
    p.drawPath(c);
}

void drawPersonAdd(QPainter &p, double s)
{
    fill(p);
    p.drawEllipse(rc(0.26, 0.16, 0.3, 0.3, s));
    QPainterPath body;
    body.moveTo(pt(0.08, 0.86, s));
    body.cubicTo(pt(0.08, 0.52, s), pt(0.74, 0.52, s), pt(0.74, 0.86, s));
    body.closeSubpath();
    p.drawPath(body);
    // The plus is centred at (0.82, 0.34) with arms of 0.14, to the right of the head, which ends
    // at 0.56.
    p.drawLine(pt(0.82, 0.2, s), pt(0.82, 0.48, s));
    p.drawLine(pt(0.68, 0.34, s), pt(0.96, 0.34, s));
}

void drawEdit(QPainter &p, double s)
{
    fill(p);
    QPainterPath pencil;
    pencil.moveTo(pt(0.14, 0.86, s));
    pencil.lineTo(pt(0.18, 0.66, s));
    pencil.lineTo(pt(0.64, 0.2, s));
    pencil.lineTo(pt(0.8, 0.36, s));
    pencil.lineTo(pt(0.34, 0.82, s));
    pencil.closeSubpath();
    p.drawPath(pencil);
    // The blunt end of the pencil, (0.64, 0.2) to (0.8, 0.36), repeated 0.06 further right and up,
    // as a separate cap.
    p.drawLine(pt(0.7, 0.14, s), pt(0.86, 0.3, s));
}

void drawKey(QPainter &p, double s)
{
    hollow(p);
    p.drawEllipse(pt(0.3, 0.5, s), 0.16 * s, 0.16 * s);
    // The shaft starts at 0.3 + 0.16 = 0.46, the right edge of the ring, so it does not run into
    // the hole.
    p.drawLine(pt(0.46, 0.5, s), pt(0.9, 0.5, s));
    p.drawLine(pt(0.76, 0.5, s), pt(0.76, 0.66, s));
    p.drawLine(pt(0.88, 0.5, s), pt(0.88, 0.64, s));
}

void drawDelete(QPainter &p, double s)
{
    hollow(p);
    p.drawLine(pt(0.16, 0.24, s), pt(0.84, 0.24, s));
    p.drawLine(pt(0.4, 0.14, s), pt(0.6, 0.14, s));
    QPainterPath bin;
    bin.moveTo(pt(0.24, 0.24, s));
    bin.lineTo(pt(0.3, 0.86, s));
    bin.lineTo(pt(0.7, 0.86, s));
    bin.lineTo(pt(0.76, 0.24, s));
    // The path has no top edge of its own; the lid line at 0.24 closes the bin.
    p.drawPath(bin);
    p.drawLine(pt(0.43, 0.4, s), pt(0.43, 0.72, s));
    p.drawLine(pt(0.57, 0.4, s), pt(0.57, 0.72, s));
}

void drawImage(QPainter &p, double s)
{
    hollow(p);
    p.drawRoundedRect(rc(0.12, 0.16, 0.76, 0.68, s), 0.06 * s, 0.06 * s);
    // The frame had to be drawn before this: with the brush filled it would become a solid block
    // and hide the picture inside.
    fill(p);
    p.drawEllipse(pt(0.35, 0.38, s), 0.07 * s, 0.07 * s);
    QPainterPath hills;
    hills.moveTo(pt(0.18, 0.78, s));
    hills.lineTo(pt(0.4, 0.54, s));
    hills.lineTo(pt(0.54, 0.68, s));
    hills.lineTo(pt(0.66, 0.5, s));
    hills.lineTo(pt(0.82, 0.78, s));
    hills.closeSubpath();
    p.drawPath(hills);
}

void drawWarning(QPainter &p, double s)
{
    hollow(p);
    QPainterPath tri;
    tri.moveTo(pt(0.5, 0.12, s));
    tri.lineTo(pt(0.92, 0.86, s));
    tri.lineTo(pt(0.08, 0.86, s));
    tri.closeSubpath();
    p.drawPath(tri);
    // The stroke stops at 0.62, which separates it from the dot at 0.74.
    p.drawLine(pt(0.5, 0.38, s), pt(0.5, 0.62, s));
    fill(p);
    p.drawEllipse(pt(0.5, 0.74, s), 0.04 * s, 0.04 * s);
}

void drawCheckCircle(QPainter &p, double s)
{
    hollow(p);
    p.drawEllipse(rc(0.1, 0.1, 0.8, 0.8, s));
    QPainterPath tick;
    tick.moveTo(pt(0.3, 0.52, s));
    tick.lineTo(pt(0.44, 0.66, s));
    tick.lineTo(pt(0.7, 0.38, s));
    p.drawPath(tick);
}

void drawInfo(QPainter &p, double s)
{
    hollow(p);
    // The same ring as in drawHelp and drawCheckCircle; changing one alone makes the three differ
    // in size.
    p.drawEllipse(rc(0.1, 0.1, 0.8, 0.8, s));
    p.drawLine(pt(0.5, 0.46, s), pt(0.5, 0.7, s));
    fill(p);
    p.drawEllipse(pt(0.5, 0.32, s), 0.045 * s, 0.045 * s);
}

void drawAdminSettings(QPainter &p, double s)
{
    fill(p);
    p.drawEllipse(rc(0.18, 0.12, 0.3, 0.3, s));
    QPainterPath body;
    body.moveTo(pt(0.04, 0.84, s));
    body.cubicTo(pt(0.04, 0.5, s), pt(0.62, 0.5, s), pt(0.62, 0.6, s));
    // The body's right side slants back from (0.62, 0.6) to (0.5, 0.84) to make way for the gear
    // at the lower right.
    body.lineTo(pt(0.5, 0.84, s));
    body.closeSubpath();
    p.drawPath(body);
    // The gear comes last because drawGear() leaves the brush empty, and the figure needs it
    // filled.
    drawGear(p, s, pt(0.74, 0.72, s), 0.2);
}

void drawManageAccounts(QPainter &p, double s)
{
    fill(p);
    p.drawEllipse(rc(0.24, 0.12, 0.3, 0.3, s));
    QPainterPath body;
    body.moveTo(pt(0.08, 0.84, s));
    body.cubicTo(pt(0.08, 0.5, s), pt(0.7, 0.5, s), pt(0.7, 0.84, s));
    body.closeSubpath();
    p.drawPath(body);
    // The person is filled and the plus is only strokes, which need no brush.
    hollow(p);
    p.drawLine(pt(0.78, 0.14, s), pt(0.78, 0.42, s));
    p.drawLine(pt(0.64, 0.28, s), pt(0.92, 0.28, s));
}

void drawBusiness(QPainter &p, double s)
{
    hollow(p);
    p.drawRect(rc(0.14, 0.2, 0.42, 0.66, s));
    // The lower wing starts at 0.14 + 0.42 = 0.56, so the two buildings share one wall; both end
    // at 0.86.
    p.drawRect(rc(0.56, 0.42, 0.3, 0.44, s));
    fill(p);
    // Three floors of two windows, at y = 0.3, 0.46 and 0.62 in the tall building; the wing gets a
    // single one.
    for (int r = 0; r < 3; ++r) {
        p.drawRect(rc(0.24, 0.3 + r * 0.16, 0.08, 0.08, s));
        p.drawRect(rc(0.38, 0.3 + r * 0.16, 0.08, 0.08, s));
    }
    p.drawRect(rc(0.66, 0.54, 0.1, 0.08, s));
}

void drawHandshake(QPainter &p, double s)
{
    hollow(p);
    QPainterPath left;
    left.moveTo(pt(0.06, 0.36, s));
    left.lineTo(pt(0.26, 0.28, s));
    left.lineTo(pt(0.54, 0.36, s));
    left.lineTo(pt(0.38, 0.5, s));
    left.quadTo(pt(0.46, 0.58, s), pt(0.58, 0.48, s));
    left.lineTo(pt(0.8, 0.64, s));
    left.lineTo(pt(0.56, 0.82, s));
    left.lineTo(pt(0.22, 0.62, s));
    left.lineTo(pt(0.06, 0.62, s));
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(pt(0.94, 0.36, s));
    right.lineTo(pt(0.74, 0.28, s));
    right.lineTo(pt(0.54, 0.36, s));
    // The second moveTo starts a separate stroke in the same path. Both strokes touch points of
    // the left hand's path, (0.54, 0.36) and (0.8, 0.64), and that is what joins the hands; move
    // those points in both places.
    right.moveTo(pt(0.8, 0.64, s));
    right.lineTo(pt(0.94, 0.62, s));
    p.drawPath(right);
}

void drawDeleteSweep(QPainter &p, double s)
{
    hollow(p);
    p.drawLine(pt(0.06, 0.3, s), pt(0.5, 0.3, s));
    p.drawLine(pt(0.2, 0.22, s), pt(0.36, 0.22, s));
    QPainterPath bin;
    bin.moveTo(pt(0.12, 0.3, s));
    bin.lineTo(pt(0.16, 0.82, s));
    bin.lineTo(pt(0.4, 0.82, s));
    bin.lineTo(pt(0.44, 0.3, s));
    p.drawPath(bin);
    // The lines share their left end and shorten downwards by 0.08 each: 0.32, 0.24, 0.16.
    p.drawLine(pt(0.6, 0.4, s), pt(0.92, 0.4, s));
    p.drawLine(pt(0.6, 0.58, s), pt(0.84, 0.58, s));
    p.drawLine(pt(0.6, 0.76, s), pt(0.76, 0.76, s));
}

void drawGroup(QPainter &p, double s)
{
    // Both kinds show one picture, so a change to drawPeople() alters this icon too.
    drawPeople(p, s);
}

void drawSearch(QPainter &p, double s)
{
    hollow(p);
    p.drawEllipse(pt(0.42, 0.42, s), 0.24 * s, 0.24 * s);
    // The handle starts 0.18 right of and below the lens centre, about 0.255 away, just outside
    // the ring's radius of 0.24.
    p.drawLine(pt(0.6, 0.6, s), pt(0.86, 0.86, s));
}

void drawArrow(QPainter &p, double s, bool up)
{
    // A vertical arrow over a tray.
    hollow(p);
    const double top = 0.14, bottom = 0.64;
    p.drawLine(pt(0.5, top, s), pt(0.5, bottom, s));
    QPainterPath head;
    // Only the head moves between the two directions: its tip sits at the upper or the lower end
    // of the shaft, and its wings 0.2 back from the tip.
    if (up) {
        head.moveTo(pt(0.3, 0.34, s));
        head.lineTo(pt(0.5, top, s));
        head.lineTo(pt(0.7, 0.34, s));
    } else {
        head.moveTo(pt(0.3, 0.44, s));
        head.lineTo(pt(0.5, bottom, s));
        head.lineTo(pt(0.7, 0.44, s));
    }
    p.drawPath(head);
    QPainterPath tray;
    tray.moveTo(pt(0.16, 0.66, s));
    tray.lineTo(pt(0.16, 0.84, s));
    tray.lineTo(pt(0.84, 0.84, s));
    tray.lineTo(pt(0.84, 0.66, s));
    p.drawPath(tray);
}

void drawAdd(QPainter &p, double s)
{
    hollow(p);
    p.drawLine(pt(0.5, 0.18, s), pt(0.5, 0.82, s));
    p.drawLine(pt(0.18, 0.5, s), pt(0.82, 0.5, s));
}

void drawDownloadDone(QPainter &p, double s)
{
    hollow(p);
    QPainterPath tick;
    tick.moveTo(pt(0.22, 0.42, s));
    tick.lineTo(pt(0.42, 0.62, s));
    tick.lineTo(pt(0.8, 0.22, s));
    p.drawPath(tick);
    p.drawLine(pt(0.2, 0.82, s), pt(0.8, 0.82, s));
}

void drawArchive(QPainter &p, double s)
{
    hollow(p);
    // Differs from drawInventoryBox() only in the lid's rounded corners and a body 0.02 shorter.
    p.drawRoundedRect(rc(0.12, 0.16, 0.76, 0.18, s), 0.03 * s, 0.03 * s);
    p.drawRect(rc(0.18, 0.34, 0.64, 0.5, s));
    p.drawLine(pt(0.4, 0.48, s), pt(0.6, 0.48, s));
}

void drawPrint(QPainter &p, double s)
{
    hollow(p);
    p.drawRect(rc(0.28, 0.12, 0.44, 0.22, s));
    p.drawRoundedRect(rc(0.12, 0.34, 0.76, 0.34, s), 0.05 * s, 0.05 * s);
    // The sheet coming out spans 0.56 to 0.86 and crosses the printer's lower edge at 0.68.
    // Nothing is filled, so that edge shows through it.
    p.drawRect(rc(0.28, 0.56, 0.44, 0.3, s));
    fill(p);
    p.drawEllipse(pt(0.76, 0.44, s), 0.03 * s, 0.03 * s);
}

void drawRefresh(QPainter &p, double s)
{
    hollow(p);
    // Starts at 60 degrees and turns 300 counterclockwise, back to three o'clock. The gap is
    // therefore the 60 degrees at the upper right, and the arrowhead sits at its upper end, near
    // (0.66, 0.22).
    p.drawArc(rc(0.18, 0.18, 0.64, 0.64, s), 60 * 16, 300 * 16);
    QPainterPath head;
    head.moveTo(pt(0.58, 0.12, s));
    head.lineTo(pt(0.7, 0.24, s));
    head.lineTo(pt(0.56, 0.34, s));
    p.drawPath(head);
}

void drawUndo(QPainter &p, double s)
{
    hollow(p);
    QPainterPath path;
    path.moveTo(pt(0.2, 0.42, s));
    path.lineTo(pt(0.62, 0.42, s));
    // The bend reaches x = 0.62 + 0.75 * 0.3 = 0.845, not the 0.92 of its control points.
    path.cubicTo(pt(0.92, 0.42, s), pt(0.92, 0.82, s), pt(0.62, 0.82, s));
    path.lineTo(pt(0.4, 0.82, s));
    p.drawPath(path);
    QPainterPath head;
    head.moveTo(pt(0.36, 0.24, s));
    head.lineTo(pt(0.18, 0.42, s));
    head.lineTo(pt(0.36, 0.6, s));
    p.drawPath(head);
}

void drawReceipt(QPainter &p, double s)
{
    hollow(p);
    QPainterPath paper;
    paper.moveTo(pt(0.22, 0.1, s));
    paper.lineTo(pt(0.78, 0.1, s));
    paper.lineTo(pt(0.78, 0.9, s));
    // The torn lower edge, from right to left: each turn goes up to 0.82 and back down to 0.9,
    // moving 0.14. Four turns cover 0.56, the width from 0.78 to 0.22, so the last one ends on the
    // left corner. Another number of teeth needs another step.
    for (int i = 0; i < 4; ++i) {
        paper.lineTo(pt(0.71 - i * 0.14, 0.82, s));
        paper.lineTo(pt(0.64 - i * 0.14, 0.9, s));
    }
    paper.lineTo(pt(0.22, 0.9, s));
    paper.closeSubpath();
    p.drawPath(paper);
    p.drawLine(pt(0.34, 0.3, s), pt(0.66, 0.3, s));
    p.drawLine(pt(0.34, 0.46, s), pt(0.66, 0.46, s));
    p.drawLine(pt(0.34, 0.62, s), pt(0.56, 0.62, s));
}

// The picture of drawTrendingUp() upside down: each y is 1 minus the one there, such as 0.74 and
// 0.26. Change the two together.
void drawTrendingDown(QPainter &p, double s)
{
    hollow(p);
    QPainterPath line;
    line.moveTo(pt(0.1, 0.26, s));
    line.lineTo(pt(0.38, 0.54, s));
    line.lineTo(pt(0.54, 0.38, s));
    line.lineTo(pt(0.86, 0.7, s));
    p.drawPath(line);
    QPainterPath head;
    head.moveTo(pt(0.62, 0.72, s));
    head.lineTo(pt(0.88, 0.72, s));
    head.lineTo(pt(0.88, 0.46, s));
    p.drawPath(head);
}

void drawCalendar(QPainter &p, double s)
{
    hollow(p);
    p.drawRoundedRect(rc(0.14, 0.2, 0.72, 0.66, s), 0.06 * s, 0.06 * s);
    p.drawLine(pt(0.14, 0.4, s), pt(0.86, 0.4, s));
    // The two rings cross the sheet's top edge at 0.2 and end above the header line at 0.4.
    p.drawLine(pt(0.34, 0.1, s), pt(0.34, 0.26, s));
    p.drawLine(pt(0.66, 0.1, s), pt(0.66, 0.26, s));
    fill(p);
    p.drawRect(rc(0.3, 0.54, 0.14, 0.12, s));
}

} // namespace

namespace Icons {

QPixmap pixmap(IconKind kind, const QColor &color, int size)
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The pixmap holds device pixels: size 24 on a screen ratio of 1.5 gives 36 by 36. Setting the
    // ratio before the painter opens lets the drawing keep using 0 to 24.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so it must be cleared first.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The line is a twelfth of the size but at least 1.5: size 24 gives 2, while anything below 18
    // stays at 1.5 so that small icons do not fade.
    QPen pen(color, qMax(1.5, size / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const double s = size;
    // A new kind needs a case here; a kind without one comes out as an empty, transparent pixmap.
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
    case IconKind::Dashboard:
        drawDashboard(p, s);
        break;
    case IconKind::TrendingUp:
        drawTrendingUp(p, s);
        break;
    case IconKind::Cart:
        drawCart(p, s);
        break;
    case IconKind::PointOfSale:
        drawPointOfSale(p, s);
        break;
    case IconKind::Warehouse:
        drawWarehouse(p, s);
        break;
    case IconKind::Analytics:
        drawAnalytics(p, s);
        break;
    case IconKind::InventoryBox:
        drawInventoryBox(p, s);
        break;
    case IconKind::People:
        drawPeople(p, s);
        break;
    case IconKind::MoreHoriz:
        drawMoreHoriz(p, s);
        break;
    case IconKind::Logout:
        drawLogout(p, s);
        break;
    case IconKind::Help:
        drawHelp(p, s);
        break;
    case IconKind::Settings:
        drawSettings(p, s);
        break;
    case IconKind::Minimize:
    case IconKind::Maximize:
    case IconKind::Restore:
    case IconKind::Close:
        drawWindowButton(p, s, kind);
        break;
    case IconKind::Sun:
        drawSun(p, s);
        break;
    case IconKind::Moon:
        drawMoon(p, s);
        break;
    case IconKind::ChevronRight:
        drawChevron(p, s, false);
        break;
    case IconKind::ChevronDown:
        drawChevron(p, s, true);
        break;
    case IconKind::PersonAdd:
        drawPersonAdd(p, s);
        break;
    case IconKind::Edit:
        drawEdit(p, s);
        break;
    case IconKind::Key:
        drawKey(p, s);
        break;
    case IconKind::Delete:
        drawDelete(p, s);
        break;
    case IconKind::Image:
        drawImage(p, s);
        break;
    case IconKind::Warning:
        drawWarning(p, s);
        break;
    case IconKind::CheckCircle:
        drawCheckCircle(p, s);
        break;
    case IconKind::Info:
        drawInfo(p, s);
        break;
    case IconKind::AdminSettings:
        drawAdminSettings(p, s);
        break;
    case IconKind::ManageAccounts:
        drawManageAccounts(p, s);
        break;
    case IconKind::Business:
        drawBusiness(p, s);
        break;
    case IconKind::Handshake:
        drawHandshake(p, s);
        break;
    case IconKind::DeleteSweep:
        drawDeleteSweep(p, s);
        break;
    case IconKind::Group:
        drawGroup(p, s);
        break;
    case IconKind::Search:
        drawSearch(p, s);
        break;
    case IconKind::Upload:
        drawArrow(p, s, true);
        break;
    case IconKind::Add:
        drawAdd(p, s);
        break;
    case IconKind::DownloadDone:
        drawDownloadDone(p, s);
        break;
    case IconKind::Archive:
        drawArchive(p, s);
        break;
    case IconKind::Print:
        drawPrint(p, s);
        break;
    case IconKind::Refresh:
        drawRefresh(p, s);
        break;
    case IconKind::Undo:
        drawUndo(p, s);
        break;
    case IconKind::Receipt:
        drawReceipt(p, s);
        break;
    case IconKind::TrendingDown:
        drawTrendingDown(p, s);
        break;
    case IconKind::Calendar:
        drawCalendar(p, s);
        break;
    }
    return pm;
}

QIcon icon(IconKind kind, const QColor &color, int size)
{
    // The icon holds this one pixmap with its colour painted in, so another colour needs a new
    // icon.
    return QIcon(pixmap(kind, color, size));
}

} // namespace Icons
