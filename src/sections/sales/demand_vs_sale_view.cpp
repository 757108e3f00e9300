/*
 * Compares approved demand with sales for a chosen period, today at first, and prints the result.
 * Each load shows the spinner, asks the dashboard provider for the rows and ends on the error,
 * empty or rows page. A newly picked period loads again, so loads can overlap, and a running
 * number lets only the newest one draw. Loading and printing both govern the print button, so each
 * looks at the other's state before enabling it. Colours written into style sheets are renewed
 * when the theme changes.
 */
#include "sections/sales/demand_vs_sale_view.h"

#include "providers/dashboard_provider.h"
#include "providers/providers.h"
#include "sections/sales/demand_vs_sale_model.h"
#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "widgets/badge_delegate.h"
#include "widgets/busy_button.h"
#include "widgets/date_range_dialog.h"
#include "widgets/empty_state.h"
#include "widgets/spinner.h"
#include "widgets/stock_print.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"
#include "utils/number_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// QColor::name() gives #rrggbb without alpha, so the tint goes in as a solid colour and must be
// set again when the theme changes.
void paintSquare(QLabel *square, const QColor &color)
{
    square->setStyleSheet(u"background: %1; border: 1px solid %2; border-radius: 2px;"_s.arg(
        AppTheme::tint(color).name(), color.name()));
}

QWidget *legendSquare(const QColor &color, const QString &text)
{
    auto *entry = new QWidget;
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *square = new QLabel;
    square->setObjectName(u"legendSquare"_s);
    // The theme handler finds the square by its object name and repaints it from this property, so
    // both must stay as they are there.
    square->setProperty("legendColor", color);
    square->setFixedSize(12, 12);
    paintSquare(square, color);
    row->addWidget(square);
    auto *label = new QLabel(text);
    label->setStyleSheet(u"font-size: 9pt;"_s);
    row->addWidget(label);
    return entry;
}

// The colours are fixed in the style sheet when the chip is made, so a change of theme calls for
// new chips, which showRows() builds.
QLabel *chip(const QString &name, const QString &label, int count, const QColor &color)
{
    auto *chip = new QLabel(u"%1: %2"_s.arg(label, formatCount(count)));
    chip->setObjectName(name);
    chip->setStyleSheet(u"QLabel { background: %1; border: 1px solid %2; border-radius: 12px; padding: 3px 12px;"
                        " color: %3; font-weight: 600; }"_s.arg(AppTheme::tint(color).name(), color.name(),
                                                                AppTheme::darkText(color).name()));
    return chip;
}

} // namespace

// to_ copies from_, which relies on from_ being declared first and gives both the same day even
// around midnight. The first load starts last, when the pages it switches between exist.
DemandVsSaleView::DemandVsSaleView(QWidget *parent)
    : QWidget(parent),
      from_(todayStr()),
      to_(from_),
      periodButton_(new QPushButton),
      printButton_(new BusyButton(u"Print"_s)),
      stack_(new QStackedWidget),
      error_(new QLabel),
      chips_(new QHBoxLayout),
      model_(new DemandVsSaleModel(this)),
      table_(new StockTable)
{
    setObjectName(u"demandVsSaleView"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    periodButton_->setObjectName(u"demandPeriodButton"_s);
    periodButton_->setIcon(Icons::icon("calendar_today"_icon, 18, &ThemeColors::primary));
    periodButton_->setAutoDefault(false);
    top->addWidget(periodButton_);
    // Two entries cover the row tints, as the model tints rows only red or green.
    legend_ = {legendSquare(StatusColors::Red, u"Shortfall (sold < demanded)"_s),
               legendSquare(StatusColors::Green, u"Fully met"_s)};
    for (QWidget *entry : legend_)
        top->addWidget(entry);
    top->addStretch();
    printButton_->setObjectName(u"printDemandStatusButton"_s);
    printButton_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    printButton_->setToolTip(u"Print the demand status"_s);
    top->addWidget(printButton_);
    column->addLayout(top);

    // The pages are added in the order of the Page enum, whose values serve as stack indexes:
    // spinner, error, empty, rows.
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
    stack_->addWidget(spinnerPage);
    error_->setObjectName(u"demandStatusError"_s);
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    stack_->addWidget(error_);
    auto *empty = new EmptyState("compare_arrows"_icon, u"No demand or sale data for this period"_s,
                                 u"Only approved demands with a buyer are included."_s);
    empty->setObjectName(u"demandStatusEmpty"_s);
    stack_->addWidget(empty);
    auto *rowsPage = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rowsPage);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(10);
    chips_->setSpacing(8);
    rowsLayout->addLayout(chips_);
    table_->setObjectName(u"demandStatusTable"_s);
    table_->setAccessibleName(u"Demand against sales"_s);
    table_->setModel(model_);
    // One width per column, in the order of the model's Column enum.
    table_->setColumnWidths({-1, -1, 55, 88, 88, 88, 90});
    table_->setNarrowRule(409 + 200, 150);
    table_->setItemDelegate(new BadgeDelegate(table_));
    rowsLayout->addWidget(tableCard(table_), 1);
    stack_->addWidget(rowsPage);
    column->addWidget(stack_, 1);

    // Tints are mixed with the surface of the theme in force.
    AppTheme::follow(this, [this] {
        for (QWidget *entry : legend_) {
            auto *square = entry->findChild<QLabel *>(u"legendSquare"_s);
            paintSquare(square, square->property("legendColor").value<QColor>());
        }
        // Showing the same rows again rebuilds the chips in the new colours; the other pages do
        // not show them.
        if (stack_->currentIndex() == Rows)
            showRows(model_->rows());
        periodButton_->setIcon(Icons::icon("calendar_today"_icon, 18, &ThemeColors::primary));
        printButton_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    });
    connect(periodButton_, &QPushButton::clicked, this, [this] { detach(this, pickPeriod()); });
    connect(printButton_, &QPushButton::clicked, this, [this] { detach(this, print()); });
    detach(this, load());
}

DemandVsSaleView::~DemandVsSaleView() = default;

QString DemandVsSaleView::rangeLabel() const
{
    if (from_ == to_)
        return formatDate(from_);
    return formatDate(from_) + u" – "_s + formatDate(to_);
}

QCoro::Task<> DemandVsSaleView::load()
{
    periodButton_->setText(rangeLabel());
    periodButton_->setAccessibleName(u"Period: "_s + rangeLabel());
    // If request 1 is still waiting when a new period starts request 2, the late answer to 1 finds
    // request_ at 2 and is dropped. loading_ then stays true until request 2 is answered.
    const quint64 request = ++request_;
    loading_ = true;
    stack_->setCurrentIndex(Loading);
    printButton_->setEnabled(false);
    QPointer<DemandVsSaleView> self(this);
    QString failure;
    auto task = Providers::dashboard().getDemandVsSale(from_, to_);
    // The handler writes to a local that lives in the coroutine's frame, so the reference holds
    // across the wait. An empty optional here is a failure, not a period without rows.
    const auto rows = co_await storeCall(this, std::move(task), [&failure](const QString &e) { failure = e; });
    // Only the last period asked for is shown.
    if (!self || request != request_)
        co_return;
    loading_ = false;
    if (!rows) {
        error_->setText(u"Error: "_s + failure);
        stack_->setCurrentIndex(Failed);
        co_return;
    }
    showRows(*rows);
}

// Serves a fresh result and a change of theme alike; in the second case rows is the model's own
// list.
void DemandVsSaleView::showRows(const QList<DemandVsSaleRow> &rows)
{
    model_->setRows(rows);
    // takeAt() gives up the layout item but leaves its widget alive, so both are deleted. The
    // stretch at the end has no widget, and deleting null does nothing.
    while (QLayoutItem *item = chips_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int met = 0, partial = 0, none = 0, extra = 0;
    // Each test adds 1 when it holds. Three met rows and a partial one give Met 3, Partial 1 and
    // No Sale 0; Extra Sale gets a chip only above zero.
    for (const DemandVsSaleRow &r : rows) {
        met += r.isFullyMet();
        partial += r.isPartial();
        none += r.noSale();
        extra += r.extraSale();
    }
    chips_->addWidget(chip(u"metChip"_s, u"Met"_s, met, StatusColors::Green));
    chips_->addWidget(chip(u"partialChip"_s, u"Partial"_s, partial, StatusColors::Orange));
    chips_->addWidget(chip(u"noSaleChip"_s, u"No Sale"_s, none, StatusColors::Red));
    if (extra > 0)
        chips_->addWidget(chip(u"extraSaleChip"_s, u"Extra Sale"_s, extra, StatusColors::Blue));
    chips_->addStretch();
    stack_->setCurrentIndex(rows.isEmpty() ? Empty : Rows);
    // A print still running keeps the button off; print() sets it again when it ends.
    printButton_->setEnabled(!rows.isEmpty() && !printButton_->isBusy());
}

QCoro::Task<> DemandVsSaleView::pickPeriod()
{
    QPointer<DemandVsSaleView> self(this);
    // The dates are kept as yyyy-MM-dd text and become QDate only for the dialog, so reading and
    // writing must use the same pattern.
    const DateRange current{QDate::fromString(from_, u"yyyy-MM-dd"_s), QDate::fromString(to_, u"yyyy-MM-dd"_s)};
    auto picking = pickDateRange(this, current);
    const std::optional<DateRange> picked = co_await picking;
    // Without a choice the period and the rows stay as they were.
    if (!self || !picked)
        co_return;
    from_ = picked->first.toString(u"yyyy-MM-dd"_s);
    to_ = picked->second.toString(u"yyyy-MM-dd"_s);
    co_await load();
}

QCoro::Task<> DemandVsSaleView::print()
{
    // During a load the model still holds the rows of the earlier period while the label already
    // names the new one, so printing waits.
    if (loading_ || model_->rows().isEmpty() || printButton_->isBusy())
        co_return;
    QPointer<DemandVsSaleView> self(this);
    printButton_->setBusy(true);
    const QString period = rangeLabel();
    auto task = printStockDocument(this, u"Demand Status"_s, u"demand-status"_s,
                                   Providers::dashboard().demandStatusPdf(period));
    co_await task;
    if (!self)
        co_return;
    printButton_->setBusy(false);
    // A new period may have started loading during the print; the button then stays off and
    // showRows() enables it.
    printButton_->setEnabled(!model_->rows().isEmpty() && !loading_);
}
