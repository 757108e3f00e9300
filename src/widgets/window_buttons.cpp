/*
 * Provides the window buttons and the dragging for a window without a system frame. In
 * WindowButton, enter and leave events start a fade, the fade writes hover_, and painting reads
 * it. WindowControls watches its top-level window through an event filter, so the middle button
 * follows state changes from whatever source. WindowMover carries a drag from press through move
 * to release, and its owner must forward all three.
 */
#include "widgets/window_buttons.h"

#include "theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWindow>

using namespace Qt::StringLiterals;

WindowButton::WindowButton(IconName icon, const QString &label, bool isClose, QWidget *parent)
    : QAbstractButton(parent), icon_(icon), isClose_(isClose), fade_(new QVariantAnimation(this)),
      tipTimer_(new QTimer(this))
{
    setFixedSize(46, 56);
    setCursor(Qt::ArrowCursor);
    // Left out of the Tab order until setTabReachable is called on the controls.
    setFocusPolicy(Qt::NoFocus);
    setIconName(icon, label);
    fade_->setDuration(100);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        hover_ = v.toDouble();
        update();
    });
    tipTimer_->setSingleShot(true);
    tipTimer_->setInterval(600);
    connect(tipTimer_, &QTimer::timeout, this, [this] {
        // The pointer may have gone by the time the timer fires. The tip opens below the middle of
        // the button's lower edge.
        if (underMouse())
            QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), toolTip(), this);
    });
}

void WindowButton::setIconName(IconName icon, const QString &label)
{
    icon_ = icon;
    // The object name follows the label, so the middle button is "windowMaximize" or
    // "windowRestore" depending on the state. Anything that finds it by name must allow for both.
    setObjectName(u"window"_s + QString(label).remove(u' '));
    setText(label);
    setToolTip(label);
    setAccessibleName(label);
    update();
}

bool WindowButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        // Each fade starts from the present value: a pointer leaving at 0.4 fades from 0.4 to 0
        // without a jump. Stopping first keeps the running fade from going on towards its old end.
        fade_->stop();
        fade_->setStartValue(hover_);
        fade_->setEndValue(1.0);
        fade_->start();
        tipTimer_->start();
        break;
    case QEvent::Leave:
        fade_->stop();
        fade_->setStartValue(hover_);
        fade_->setEndValue(0.0);
        fade_->start();
        tipTimer_->stop();
        QToolTip::hideText();
        break;
    case QEvent::ToolTip:
        // Our own timer shows the tip.
        return true;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void WindowButton::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = AppTheme::current();
    QPainter p(this);
    if (hover_ > 0.0) {
        QColor bg = isClose_ ? c.error : c.onSurface;
        // Close fades to a solid colour, the others to a tint of 8 percent; halfway they stand at
        // 0.5 and 0.04.
        bg.setAlphaF((isClose_ ? 1.0 : 0.08) * hover_);
        p.fillRect(rect(), bg);
    }
    QColor fg = c.onSurfaceVariant;
    // The icon's colour does not fade but switches past the halfway point, when the close button's
    // background is more than half opaque.
    if (isClose_ && hover_ > 0.5)
        fg = c.onError;
    // The insets turn the 46 × 56 area into a 42 × 42 square for the ring.
    if (hasFocus())
        AppTheme::drawFocusRing(p, QRectF(rect()).adjusted(2, 7, -2, -7), 6);
    const int s = 16;
    p.drawPixmap((width() - s) / 2, (height() - s) / 2, Icons::pixmap(icon_, s, fg));
}

WindowControls::WindowControls(QWidget *parent)
    : QWidget(parent),
      minimize_(new WindowButton("minimize"_icon, u"Minimize"_s, false, this)),
      maximize_(new WindowButton("crop_square"_icon, u"Maximize"_s, false, this)),
      close_(new WindowButton("close"_icon, u"Close"_s, true, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(minimize_);
    layout->addWidget(maximize_);
    layout->addWidget(close_);
    // The window is looked up at the click, not here, since the controls may not have been placed
    // in one yet.
    connect(minimize_, &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
    connect(maximize_, &QAbstractButton::clicked, this, [this] { toggleMaximized(window()); });
    connect(close_, &QAbstractButton::clicked, this, [this] { window()->close(); });
    // Sets a first state only. Without a parent, window() is this widget itself, so showEvent
    // refreshes again once the real window is known.
    refresh();
}

void WindowControls::setTabReachable()
{
    for (WindowButton *button : {minimize_, maximize_, close_})
        button->setFocusPolicy(Qt::TabFocus);
    setTabOrder(minimize_, maximize_);
    setTabOrder(maximize_, close_);
}

void WindowControls::moveToEndOfTabOrder()
{
    QWidget *top = window();
    const auto ours = [this](const QWidget *w) { return w == minimize_ || w == maximize_ || w == close_; };
    // The chain is a ring through the window: the widget before it is the last one. Tab order
    // can only be set after a widget that takes the focus.
    QWidget *last = top->previousInFocusChain();
    // Walks back past our own buttons and whatever takes no focus. In a ring of window, minimise,
    // maximise, close, A, B it stops at B, and the calls below give A, B, minimise, maximise,
    // close.
    while (last != top && (ours(last) || last->focusPolicy() == Qt::NoFocus))
        last = last->previousInFocusChain();
    // Nothing to do when no other widget takes the focus, or when the buttons already stand at the
    // end.
    if (last == top || (last->nextInFocusChain() == minimize_ && close_->nextInFocusChain() == top))
        return;
    setTabOrder(last, minimize_);
    setTabOrder(minimize_, maximize_);
    setTabOrder(maximize_, close_);
}

void WindowControls::showEvent(QShowEvent *event)
{
    // The top-level window is known once the bar is placed in it.
    if (watched_ != window()) {
        if (watched_)
            watched_->removeEventFilter(this);
        watched_ = window();
        watched_->installEventFilter(this);
    }
    refresh();
    QWidget::showEvent(event);
}

bool WindowControls::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends this event after the state has changed, so refresh reads the new one. The event is
    // only observed and still reaches the window.
    if (watched == watched_ && event->type() == QEvent::WindowStateChange)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void WindowControls::refresh()
{
    const bool maximized = window()->isMaximized();
    maximize_->setIconName(maximized ? "filter_none"_icon : "crop_square"_icon,
                           maximized ? u"Restore"_s : u"Maximize"_s);
}

void toggleMaximized(QWidget *window)
{
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

// Tries the system's own move first and falls back to following the pointer. A maximised window is
// not dragged: manual_ stays false, so move does nothing.
void WindowMover::press(QWidget *area, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    window_ = area->window();
    manual_ = false;
    if (window_->isMaximized())
        return;
    // The handle is null while the window has no native counterpart. When the system takes the
    // drag, the manual path must stay off, or both would move the window.
    if (QWindow *handle = window_->windowHandle(); handle && handle->startSystemMove())
        return;
    manual_ = true;
    // The distance from the window's corner to the pointer, kept for the whole drag. Pointer at
    // 500, 300 and window at 400, 280 give 100, 20; a pointer moved to 520, 310 then puts the
    // window at 420, 290.
    offset_ = event->globalPosition() - QPointF(window_->pos());
}

void WindowMover::move(QMouseEvent *event)
{
    if (manual_ && window_ && (event->buttons() & Qt::LeftButton))
        window_->move((event->globalPosition() - offset_).toPoint());
}

// Ends the drag and forgets the window, so later moves do nothing until the next press.
void WindowMover::release()
{
    manual_ = false;
    window_ = nullptr;
}

WindowDragArea::WindowDragArea(QWidget *parent) : QWidget(parent), controls_(new WindowControls)
{
    setObjectName(u"windowDragArea"_s);
    setFixedHeight(controls_->sizeHint().height());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch pushes the buttons to the right and leaves the empty part of the strip for
    // dragging.
    layout->addStretch();
    layout->addWidget(controls_);
}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    mover_.press(this, event);
}

void WindowDragArea::mouseMoveEvent(QMouseEvent *event)
{
    mover_.move(event);
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent *)
{
    mover_.release();
}

// Kept from QWidget's default handling, which would pass the double click to mousePressEvent and
// begin a drag.
void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        toggleMaximized(window());
}
