#include "widgets/busy_button.h"

#include <QPainter>
#include <QStyle>
#include <QTimer>

using namespace Qt::StringLiterals;

BusyButton::BusyButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent), text_(text), timer_(new QTimer(this))
{
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void BusyButton::setFilled(bool filled)
{
    setProperty("filled", filled);
    style()->unpolish(this);
    style()->polish(this);
}

void BusyButton::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    if (busy) {
        // The window's focus widget, not hasFocus(): the work may start from a window that is
        // not active, and the focus comes back when it is.
        hadFocus_ = window()->focusWidget() == this;
        setEnabled(false);
        focusPassedTo_ = hadFocus_ ? window()->focusWidget() : nullptr;
    } else {
        setEnabled(true);
        QWidget *now = window()->focusWidget();
        // Not to a button whose screen has gone (a signed-in user's shell replaces the login).
        if (hadFocus_ && isVisible() && (now == nullptr || now == focusPassedTo_))
            setFocus(Qt::OtherFocusReason);
        hadFocus_ = false;
        focusPassedTo_ = nullptr;
    }
    // Keep the width while the text is hidden.
    if (busy) {
        // The text of the moment comes back when the work ends.
        text_ = text();
        setMinimumWidth(width());
        setText(QString());
        icon_ = icon();
        setIcon(QIcon());
        timer_->start();
    } else {
        setText(text_);
        setIcon(icon_);
        timer_->stop();
    }
    // Left empty, the accessible name follows the text ("Complete Sale (3)"); while the text is
    // hidden by the spinner it names the text of the moment.
    setAccessibleName(busy ? text_ : QString());
    setAccessibleDescription(busy ? u"busy"_s : QString());
    update();
}

void BusyButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!busy_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = spinnerColor_.isValid() ? spinnerColor_ : palette().color(QPalette::ButtonText);
    QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const int d = qMin(18, height() - 12);
    const QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    p.drawArc(r, -angle_ * 16, 270 * 16);
}
