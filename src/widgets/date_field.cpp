#include "widgets/date_field.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QTableView>

RangeCalendar::RangeCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
}

QSize RangeCalendar::minimumSizeHint() const
{
    // The base hint leaves the sixth week row under the pop-up's edge once the style sheet
    // pads the cells: a row of the view's own height is added for it.
    const QSize base = QCalendarWidget::minimumSizeHint();
    const auto *view = findChild<QTableView *>();
    const int row = view ? view->fontMetrics().height() + 10 : 28;
    return {qMax(base.width(), 7 * 40), base.height() + row};
}

void RangeCalendar::paintCell(QPainter *painter, const QRect &rect, QDate date) const
{
    if (date >= minimumDate() && date <= maximumDate()) {
        QCalendarWidget::paintCell(painter, rect, date);
        return;
    }
    QColor text = AppTheme::current().onSurface;
    text.setAlphaF(0.3);
    painter->save();
    painter->setPen(text);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

DateField::DateField(const QDate &date, const QDate &earliest, const QString &format, const QString &accessibleName,
                     QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setCalendarWidget(new RangeCalendar(this));
    setDateRange(earliest, QDate::currentDate());
    setDisplayFormat(format);
    setDate(date);
    setAccessibleName(accessibleName);
}

bool DateField::focusNextPrevChild(bool next)
{
    // QDateTimeEdit moves Tab between its sections; here Tab leaves the field.
    return QWidget::focusNextPrevChild(next);
}
