#include "sections/sales/sales_log_print_dialog.h"

#include "utils/date_utils.h"
#include "widgets/date_field.h"
#include "widgets/submit_shortcut.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {
const QString DateText = u"yyyy-MM-dd"_s;
} // namespace

QString SalesLogPeriod::fromText() const
{
    return from ? from->toString(DateText) : QString();
}

QString SalesLogPeriod::toText() const
{
    return to ? to->toString(DateText) : QString();
}

QString SalesLogPeriod::title() const
{
    if (!from || !to)
        return {};
    if (from->day() == 1 && to->year() == from->year() && to->month() == from->month()
        && (to->day() == to->daysInMonth() || *to == QDate::currentDate()))
        return QLocale(QLocale::English).toString(*from, u"MMMM yyyy"_s);
    if (*from == *to)
        return formatDate(fromText());
    return u"%1 to %2"_s.arg(formatDate(fromText()), formatDate(toText()));
}

SalesLogPeriod SalesLogPeriod::thisMonth(QDate today)
{
    return {QDate(today.year(), today.month(), 1), today};
}

SalesLogPrintDialog::SalesLogPrintDialog(QWidget *context, QDate earliest, const QString &title,
                                         const QString &question)
    : CardDialog(context, title, 360),
      thisMonth_(new QRadioButton(u"This month"_s, card())),
      range_(new QRadioButton(u"Between two dates"_s, card())),
      everything_(new QRadioButton(u"Everything"_s, card()))
{
    setObjectName(u"salesLogPrintDialog"_s);
    const QDate today = QDate::currentDate();
    const SalesLogPeriod month = SalesLogPeriod::thisMonth(today);
    const QDate first = std::min(earliest.isValid() ? earliest : today, *month.from);
    from_ = new DateField(*month.from, first, u"dd MMM yyyy"_s, u"From"_s, card());
    to_ = new DateField(today, first, u"dd MMM yyyy"_s, u"To"_s, card());
    thisMonth_->setObjectName(u"printThisMonth"_s);
    range_->setObjectName(u"printRange"_s);
    everything_->setObjectName(u"printEverything"_s);
    from_->setObjectName(u"printFromField"_s);
    to_->setObjectName(u"printToField"_s);
    thisMonth_->setText(u"This month (%1)"_s.arg(month.title()));
    thisMonth_->setAccessibleName(thisMonth_->text());

    auto *group = new QButtonGroup(this);
    for (QRadioButton *choice : {thisMonth_, range_, everything_})
        group->addButton(choice);
    thisMonth_->setChecked(true);

    auto *intro = new QLabel(question, card());
    intro->setWordWrap(true);
    body()->addWidget(intro);
    body()->addWidget(thisMonth_);
    body()->addWidget(range_);
    auto *dates = new QGridLayout;
    dates->setContentsMargins(28, 0, 0, 0);
    dates->setHorizontalSpacing(8);
    auto *fromLabel = new QLabel(u"From"_s, card());
    auto *toLabel = new QLabel(u"To"_s, card());
    fromLabel->setBuddy(from_);
    toLabel->setBuddy(to_);
    dates->addWidget(fromLabel, 0, 0);
    dates->addWidget(from_, 0, 1);
    dates->addWidget(toLabel, 1, 0);
    dates->addWidget(to_, 1, 1);
    body()->addLayout(dates);
    body()->addWidget(everything_);

    keepDatesInOrder(from_, to_);
    connect(group, &QButtonGroup::buttonToggled, this, [this] { follow(); });

    QPushButton *cancel = addTextAction(u"Cancel"_s);
    cancel->setObjectName(u"printCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *print = new QPushButton(u"Print"_s);
    print->setObjectName(u"printPeriodButton"_s);
    print->setProperty("filled", true);
    print->setDefault(true);
    addAction(print);
    addSubmitShortcut(this, print);
    connect(print, &QPushButton::clicked, this, &QDialog::accept);
    // Enter in a date field prints, as the button does.
    connect(from_, &DateField::submitted, this, &QDialog::accept);
    connect(to_, &DateField::submitted, this, &QDialog::accept);
    follow();
    thisMonth_->setFocus();
}

void SalesLogPrintDialog::follow()
{
    from_->setEnabled(range_->isChecked());
    to_->setEnabled(range_->isChecked());
}

SalesLogPeriod SalesLogPrintDialog::period() const
{
    if (everything_->isChecked())
        return {};
    if (range_->isChecked())
        return {from_->date(), to_->date()};
    return SalesLogPeriod::thisMonth();
}

QCoro::Task<std::optional<SalesLogPeriod>> pickSalesLogPeriod(QWidget *context, QDate earliest)
{
    auto picking = pickPrintPeriod(context, earliest, u"Print Sales Log"_s, u"Which sales should the printout hold?"_s);
    co_return co_await picking;
}

QCoro::Task<std::optional<SalesLogPeriod>> pickPrintPeriod(QWidget *context, QDate earliest, QString title,
                                                           QString question)
{
    QPointer<SalesLogPrintDialog> dialog = new SalesLogPrintDialog(context, earliest, title, question);
    auto closed = runDialog(dialog);
    const int result = co_await closed;
    // The dialog is deleted later, so it can still be read here.
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->period();
}
