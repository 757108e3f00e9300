#include "widgets/date_field.h"

#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

RangeCalendar::RangeCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    restyle();
}

void RangeCalendar::restyle()
{
    const ThemeColors &c = AppTheme::current();
    // The month arrows as the application's own icons, in the theme's text colour.
    for (const auto &[name, icon] : {std::pair{"qt_calendar_prevmonth", "chevron_left"_icon},
                                     std::pair{"qt_calendar_nextmonth", "chevron_right"_icon}})
        if (auto *button = findChild<QToolButton *>(QString::fromLatin1(name)))
            button->setIcon(Icons::icon(icon, 20, &ThemeColors::onSurface));
    // Weekends in the theme's colours, not the toolkit's pure red, which is hard to read on the
    // dark card; the day names muted like other captions.
    QTextCharFormat weekend;
    weekend.setForeground(c.onSurface);
    setWeekdayTextFormat(Qt::Saturday, weekend);
    setWeekdayTextFormat(Qt::Sunday, weekend);
    QTextCharFormat heading;
    heading.setForeground(c.onSurfaceVariant);
    heading.setBackground(c.card);
    setHeaderTextFormat(heading);
}

void RangeCalendar::changeEvent(QEvent *event)
{
    QCalendarWidget::changeEvent(event);
    // A theme switch: the icons and formats were drawn in the old colours.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        restyle();
}

QSize RangeCalendar::minimumSizeHint() const
{
    // The base hint leaves the sixth week row under the pop-up's edge once the style sheet
    // pads the cells: a row of the view's own height, and its padding, is added for it.
    const QSize base = QCalendarWidget::minimumSizeHint();
    const auto *view = findChild<QTableView *>();
    const int row = view ? view->fontMetrics().height() + 16 : 32;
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

QSize DateField::minimumSizeHint() const
{
    int widest = 0;
    for (int month = 1; month <= 12; ++month)
        widest = std::max(widest, fontMetrics().horizontalAdvance(QDate(2026, month, 28).toString(displayFormat())));
    // The padding of the rounded field on both sides and the pop-up's arrow.
    const int needed = widest + 2 * 12 + 28;
    const QSize base = QDateEdit::minimumSizeHint();
    return {std::max(base.width(), needed), base.height()};
}

QSize DateField::sizeHint() const
{
    const QSize base = QDateEdit::sizeHint();
    return {std::max(base.width(), minimumSizeHint().width()), base.height()};
}

QDate DateField::readTyped(const QString &text)
{
    QString typed = text.simplified();
    // "dec", "DEC" and "Dec" alike.
    for (qsizetype i = 0; i < typed.size(); ++i)
        if (typed.at(i).isLetter())
            typed[i] = (i > 0 && typed.at(i - 1).isLetter()) ? typed.at(i).toLower() : typed.at(i).toUpper();
    for (const QString &format : {u"d MMM yyyy"_s, u"d/M/yyyy"_s, u"yyyy-M-d"_s, u"d-M-yyyy"_s, u"d.M.yyyy"_s}) {
        const QDate date = QDate::fromString(typed, format);
        if (date.isValid())
            return date;
    }
    return {};
}

QValidator::State DateField::validate(QString &input, int &pos) const
{
    if (!typing_)
        return QDateEdit::validate(input, pos);
    const QDate date = readTyped(input);
    if (date.isValid() && date >= minimumDate() && date <= maximumDate())
        return QValidator::Acceptable;
    if (input.size() > 20)
        return QValidator::Invalid;
    for (const QChar c : input)
        if (!(c.isLetterOrNumber() || c == u' ' || c == u'/' || c == u'-' || c == u'.'))
            return QValidator::Invalid;
    return QValidator::Intermediate;
}

QDateTime DateField::dateTimeFromText(const QString &text) const
{
    if (typing_) {
        const QDate date = readTyped(text);
        if (date.isValid())
            return date.startOfDay();
    }
    return QDateEdit::dateTimeFromText(text);
}

void DateField::finishTyping()
{
    if (!typing_)
        return;
    QDate typed = readTyped(text());
    if (!typed.isValid()) {
        // Only the day ("15"), or the day and month ("15 Dec"), keep the rest of the shown date.
        const QString shown = date().toString(u" MMM yyyy"_s);
        typed = readTyped(text() + shown);
        if (!typed.isValid())
            typed = readTyped(text() + date().toString(u" yyyy"_s));
    }
    typing_ = false;
    if (typed.isValid() && typed >= minimumDate() && typed <= maximumDate())
        setDate(typed);
    // Shows the date in the field's format again, whatever was typed.
    setDisplayFormat(displayFormat());
}

void DateField::focusOutEvent(QFocusEvent *event)
{
    finishTyping();
    QDateEdit::focusOutEvent(event);
}

QDate DateField::monthStep(int steps) const
{
    return std::clamp(date().addMonths(steps), minimumDate(), maximumDate());
}

QAbstractSpinBox::StepEnabled DateField::stepEnabled() const
{
    if (typing_ || currentSection() != MonthSection)
        return QDateEdit::stepEnabled();
    StepEnabled enabled = StepNone;
    if (monthStep(-1) != date())
        enabled |= StepDownEnabled;
    if (monthStep(1) != date())
        enabled |= StepUpEnabled;
    return enabled;
}

void DateField::stepBy(int steps)
{
    finishTyping();
    if (currentSection() != MonthSection) {
        QDateEdit::stepBy(steps);
        return;
    }
    // December follows January of the year before, not of the same year.
    setDate(monthStep(steps));
    setSelectedSection(MonthSection);
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text.at(0).isPrint()
        && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    const bool editing = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
        || event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Home
        || event->key() == Qt::Key_End;
    // A digit or letter in the first section starts a whole date typed in place of the shown
    // one (the sections' own typing cannot take "20/12/2026"); in the others the section's
    // typing goes on as before.
    if (typed && !typing_ && text.at(0).isLetterOrNumber() && currentSection() == sectionAt(0)) {
        typing_ = true;
        lineEdit()->selectAll();
    }
    if (typing_ && (typed || editing)) {
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    finishTyping();
    // F4 and Alt+Down open the calendar, as they open a drop-down's list.
    // Where a form takes Enter from the field, it is the form's; elsewhere it goes on as before.
    static const QMetaMethod submittedSignal = QMetaMethod::fromSignal(&DateField::submitted);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isSignalConnected(submittedSignal)) {
        QDateEdit::keyPressEvent(event); // fixes up a half-typed date first
        event->accept();
        emit submitted();
        return;
    }
    const bool open = event->key() == Qt::Key_F4
        || (event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier));
    if (!open || !calendarPopup()) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    // QDateEdit opens its calendar only for a press on its arrow.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(arrow.center()), mapToGlobal(QPointF(arrow.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    mousePressEvent(&press);
    event->accept();
}

bool DateField::focusNextPrevChild(bool next)
{
    // QDateTimeEdit moves Tab between its sections; here Tab leaves the field.
    return QWidget::focusNextPrevChild(next);
}

void keepDatesInOrder(QDateEdit *from, QDateEdit *to)
{
    QObject::connect(from, &QDateEdit::dateChanged, to, [to](QDate d) {
        if (to->date() < d)
            to->setDate(d);
    });
    QObject::connect(to, &QDateEdit::dateChanged, from, [from](QDate d) {
        if (from->date() > d)
            from->setDate(d);
    });
}
