#include "widgets/spinner.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QTimer>

using namespace Qt::StringLiterals;

Spinner::Spinner(QWidget *parent, int diameter) : QWidget(parent), diameter_(diameter), timer_(new QTimer(this))
{
    setObjectName(u"spinner"_s);
    setAccessibleName(u"Loading"_s);
    setMinimumSize(diameter + 8, diameter + 8);
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 24) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent *event)
{
    timer_->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent *event)
{
    timer_->stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppTheme::current().primary, 3.5, Qt::SolidLine, Qt::RoundCap));
    const QRectF r((width() - diameter_) / 2.0, (height() - diameter_) / 2.0, diameter_, diameter_);
    p.drawArc(r, -angle_ * 16, 270 * 16);
}
