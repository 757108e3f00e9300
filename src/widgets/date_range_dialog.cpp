#include "widgets/date_range_dialog.h"

#include "widgets/date_field.h"
#include "widgets/text_field.h"
#include "widgets/submit_shortcut.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
QDateEdit *dayField(QDate date, QDate earliest, QDate latest, const QString &name, QWidget *parent)
{
    auto *field = new DateField(date, earliest, u"dd MMM yyyy"_s, name, parent);
    field->setMaximumDate(latest);
    return field;
}
} // namespace

DateRangeDialog::DateRangeDialog(QWidget *context, QDate from, QDate to, QDate earliest, QDate latest)
    : CardDialog(context, u"Select Date Range"_s, 320),
      from_(dayField(from, earliest, latest, u"From"_s, nullptr)),
      to_(dayField(to, earliest, latest, u"To"_s, nullptr))
{
    setObjectName(u"dateRangeDialog"_s);
    from_->setObjectName(u"rangeFromField"_s);
    to_->setObjectName(u"rangeToField"_s);
    body()->addWidget(captionLabel(u"From"_s, card(), from_));
    body()->addWidget(from_);
    body()->addWidget(captionLabel(u"To"_s, card(), to_));
    body()->addWidget(to_);
    keepDatesInOrder(from_, to_);
    QPushButton *cancel = addTextAction(u"Cancel"_s);
    cancel->setObjectName(u"rangeCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *ok = new QPushButton(u"Select"_s);
    ok->setObjectName(u"rangeSelectButton"_s);
    ok->setProperty("filled", true);
    ok->setDefault(true);
    addAction(ok);
    addSubmitShortcut(this, ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

std::pair<QDate, QDate> DateRangeDialog::range() const
{
    return {from_->date(), to_->date()};
}

QCoro::Task<std::optional<DateRange>> pickDateRange(QWidget *context, std::optional<DateRange> start, QDate earliest,
                                                    QDate latest)
{
    const DateRange initial = start.value_or(DateRange{latest, latest});
    QPointer<DateRangeDialog> dialog = new DateRangeDialog(context, initial.first, initial.second, earliest, latest);
    auto closed = runDialog(dialog);
    const int result = co_await closed;
    // The dialog is deleted later, so it can still be read here.
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->range();
}
