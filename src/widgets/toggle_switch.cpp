/*
 * Paints a checkable button as a track with a knob, taking the on/off state from QAbstractButton
 * and the colours from the current theme at each paint. With a label, the text stands left of a 38
 * × 20 track; without one, the widget is fixed at 52 × 32 and the track fills it but for a
 * one-pixel margin. The size hint and the painting share these measures and must change together.
 */
#include "widgets/toggle_switch.h"

#include "theme/app_theme.h"

#include <QPainter>

namespace {
constexpr int LabelGap = 8;
} // namespace

ToggleSwitch::ToggleSwitch(const QString &label, QWidget *parent, Label placement)
    : QAbstractButton(parent), labelShown_(placement == Label::Shown)
{
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    if (!labelShown_)
        setFixedSize(52, 32);
}

QSize ToggleSwitch::sizeHint() const
{
    if (!labelShown_)
        return {52, 32};
    // The 52 covers the gap of 8, the track of 38 and 6 to spare. A label 60 wide gives a hint of
    // 112, with the track from 68 to 106.
    return {fontMetrics().horizontalAdvance(text()) + 52, 28};
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The margin of one pixel leaves room for the focus ring, which reaches half a pixel beyond
    // the track.
    double left = 1;
    if (labelShown_) {
        const int textWidth = fontMetrics().horizontalAdvance(text());
        p.setPen(isChecked() ? c.primary : c.onSurfaceVariant);
        p.drawText(QRect(0, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        left = textWidth + LabelGap;
    }
    // The track keeps the proportions of the Material switch at either size.
    const double trackHeight = labelShown_ ? 20 : height() - 2;
    const double trackWidth = labelShown_ ? 38 : width() - 2;
    const QRectF track(left, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const double radius = trackHeight / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? c.primary : c.surfaceContainerHighest);
    p.drawRoundedRect(track, radius, radius);
    if (!isChecked()) {
        // The outline is drawn on its centre line, so the track is inset by half the pen's width,
        // 0.75, to keep the stroke inside it.
        p.setPen(QPen(c.outline, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(0.75, 0.75, -0.75, -0.75), radius - 0.75, radius - 0.75);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? c.onPrimary : c.outline);
    // The knob grows when on: on a track 20 high it is 14.4 across, against 10.4 when off. Its
    // centre stays one radius from the track's end, so a track from 68 to 106 puts it at 96 or 78.
    const double knob = isChecked() ? trackHeight * 0.72 : trackHeight * 0.52;
    const double cx = isChecked() ? track.right() - radius : track.left() + radius;
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
    if (hasFocus()) {
        p.setPen(QPen(c.primary, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        const QRectF ring = track.adjusted(-0.5, -0.5, 0.5, 0.5);
        p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}
