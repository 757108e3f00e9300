#pragma once

#include <QCalendarWidget>
#include <QDateEdit>

// The calendar of a date field: the days outside the field's range are drawn greyed and
// cannot be chosen, and all six week rows fit.
class RangeCalendar final : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit RangeCalendar(QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();
};

// A date with a calendar pop-up, from `earliest` up to today. One Tab stop: the arrows and
// Left/Right move between day, month and year inside it (Up and Down on the month cross into
// the next or previous year); F4 or Alt+Down opens the calendar; Enter submits the form.
// A date can also be typed whole: "20 Dec 2026", "20/12/2026" or "2026-12-20" (read when
// typing ends: Enter, Tab, an arrow); an unreadable text gives back the date before it.
class DateField final : public QDateEdit
{
    Q_OBJECT

public:
    DateField(const QDate &date, const QDate &earliest, const QString &format, const QString &accessibleName,
              QWidget *parent = nullptr);

    // Wide enough for the longest date of the format beside the pop-up's arrow, whatever the
    // style sheet's padding.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void stepBy(int steps) override;
    // The date a person typed in one of the forms above, or an invalid date.
    static QDate readTyped(const QString &text);

signals:
    // Enter pressed in the field (its calendar closed): the form's main action.
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    QValidator::State validate(QString &input, int &pos) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    StepEnabled stepEnabled() const override;

private:
    // Leaves free typing: the text is read (or the date before it kept) and shown in the format.
    void finishTyping();
    QDate monthStep(int steps) const;

    bool typing_ = false;
};

// A range of two date fields whose last day never comes before the first: moving one past the
// other moves the other along.
void keepDatesInOrder(QDateEdit *from, QDateEdit *to);
