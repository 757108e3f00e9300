#pragma once

#include "widgets/card_dialog.h"

#include <QDate>

#include <optional>
#include <utility>

class QDateEdit;
class QLabel;

// Picks a first and a last day between `earliest` and `latest`, both included.
class DateRangeDialog final : public CardDialog
{
    Q_OBJECT

public:
    DateRangeDialog(QWidget *context, QDate from, QDate to, QDate earliest, QDate latest);

    QDateEdit *fromField() const { return from_; }
    QDateEdit *toField() const { return to_; }
    std::pair<QDate, QDate> range() const;

private:
    QDateEdit *from_;
    QDateEdit *to_;
};

using DateRange = std::pair<QDate, QDate>;

// Opens the picker and waits: the confirmed range, or nothing when it was cancelled.
QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget *context, std::optional<DateRange> start,
                                                    QDate earliest = QDate(2020, 1, 1),
                                                    QDate latest = QDate::currentDate());
