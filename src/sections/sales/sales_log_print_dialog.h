#pragma once

#include "widgets/card_dialog.h"

#include <QCoroTask>
#include <QDate>
#include <QString>

#include <optional>

class DateField;
class QRadioButton;

// The days a printed sales log covers: both a first and a last day, or neither (everything).
struct SalesLogPeriod
{
    std::optional<QDate> from;
    std::optional<QDate> to;

    bool isEverything() const { return !from && !to; }
    // "yyyy-MM-dd" bounds for comparing sale dates; empty where the period is open.
    QString fromText() const;
    QString toText() const;
    // How the printout names the period: "01 Dec 2026 to 15 Dec 2026", "December 2026", or
    // empty for everything.
    QString title() const;

    static SalesLogPeriod thisMonth(QDate today = QDate::currentDate());
};

// Asks which sales the printout holds: this month (the default), the days between two dates,
// or everything.
class SalesLogPrintDialog final : public CardDialog
{
    Q_OBJECT

public:
    // `earliest` is the first day a range may start on (the oldest sale). Another list printed
    // by period gives its own title and question.
    SalesLogPrintDialog(QWidget *context, QDate earliest, const QString &title = QStringLiteral("Print Sales Log"),
                        const QString &question = QStringLiteral("Which sales should the printout hold?"));

    QRadioButton *thisMonthChoice() const { return thisMonth_; }
    QRadioButton *rangeChoice() const { return range_; }
    QRadioButton *everythingChoice() const { return everything_; }
    DateField *fromField() const { return from_; }
    DateField *toField() const { return to_; }
    SalesLogPeriod period() const;

private:
    void follow();

    QRadioButton *thisMonth_;
    QRadioButton *range_;
    QRadioButton *everything_;
    DateField *from_;
    DateField *to_;
};

// Opens the dialog and waits: the chosen period, or nothing when it was cancelled.
QCoro::Task<std::optional<SalesLogPeriod>> pickSalesLogPeriod(QWidget *context, QDate earliest);
// The same for another list: the dialog with its title and question.
QCoro::Task<std::optional<SalesLogPeriod>> pickPrintPeriod(QWidget *context, QDate earliest, QString title,
                                                           QString question);
