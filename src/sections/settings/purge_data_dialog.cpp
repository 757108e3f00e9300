/*
 * Shows how many old records exist, deletes them on request and then lists what was removed. The
 * dialog is a stack of three pages: a spinner while loadCounts() waits, the confirmation built by
 * showCounts(), and the result built by showDone(). The flags loading_ and purging_ decide when
 * purge() may run, and counts_ must hold a positive total. Counting, the date on screen and the
 * deletion all use the same purgeCutoff(), so they speak of the same records. Anyone who is not an
 * admin is turned away before anything is counted.
 */
#include "sections/settings/purge_data_dialog.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "providers/business_provider.h"
#include "widgets/busy_button.h"
#include "widgets/message_bar.h"
#include "widgets/store_call.h"
#include "widgets/spinner.h"
#include "utils/number_utils.h"

#include <QCoroFuture>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A table that is not in the list counts as zero, so callers need not check for it. If a key
// appeared twice, the first entry would be used.
qint64 countOf(const QList<std::pair<QString, qint64>> &counts, const QString &key)
{
    for (const auto &[table, n] : counts)
        if (table == key)
            return n;
    return 0;
}

// Adds up just the four tables that the dialog lists, so the total agrees with the visible rows.
// With 120 sales, 30 purchases, 5 returns and 45 demand entries it is 200; an entry for another
// table would not be added.
qint64 totalOf(const QList<std::pair<QString, qint64>> &counts)
{
    qint64 sum = 0;
    for (const QString &key : {u"sales"_s, u"purchases"_s, u"purchase_returns"_s, u"demand_log"_s})
        sum += countOf(counts, key);
    return sum;
}

// Empties the layout but keeps the layout object itself, so it can be filled again.
void clearLayout(QLayout *layout)
{
    // takeAt(0) removes the item and moves the rest up, so the loop ends when it returns null.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        // For a widget this frees only the wrapper item, as the widget itself goes through
        // deleteLater(). For a nested layout the item is the layout, which was emptied just
        // before.
        delete item;
    }
}

// The object name goes to the value label, which lets a single number be found by name.
void addCountRow(QGridLayout *grid, int row, const QString &label, qint64 value, const QString &name, QWidget *parent)
{
    auto *left = new QLabel(label, parent);
    auto *right = new QLabel(formatCount(value), parent);
    right->setObjectName(name);
    right->setStyleSheet(u"font-weight: 700;"_s);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(left, row, 0);
    grid->addWidget(right, row, 1);
}

} // namespace

QDateTime purgeCutoffFor(const QDate &today)
{
    // 10 May 2026 gives 10 May 2024 at 00:00. From 29 February 2024 the result would be 29
    // February 2022, which is invalid, so 1 March 2022 is used.
    QDate date(today.year() - 2, today.month(), today.day());
    if (!date.isValid())
        date = QDate(today.year() - 2, 3, 1);
    return QDateTime(date, QTime(0, 0));
}

QDateTime purgeCutoff()
{
    // A static local is initialised once per process. Even if midnight passes while the dialog is
    // open, the records counted and the records purged are bounded by the same moment.
    static const QDateTime cutoff = purgeCutoffFor(QDate::currentDate());
    return cutoff;
}

PurgeDataDialog::PurgeDataDialog(QWidget *context)
    : CardDialog(context, u"Purge Old Data"_s, 400),
      stack_(new QStackedWidget),
      confirmView_(new QWidget),
      doneView_(new QWidget),
      purge_(new BusyButton(u"Purge"_s))
{
    setObjectName(u"purgeDataDialog"_s);
    auto *spinner = new Spinner(card());
    spinner->setFixedHeight(80);
    // The first page added to a QStackedWidget becomes the current one, so the spinner shows until
    // showCounts() switches pages.
    stack_->addWidget(spinner);
    stack_->addWidget(confirmView_);
    stack_->addWidget(doneView_);
    // A layout constructed with a widget installs itself there. showCounts() and showDone() cast
    // layout() back to QVBoxLayout without a check, so the type must stay the same.
    new QVBoxLayout(confirmView_);
    new QVBoxLayout(doneView_);
    confirmView_->layout()->setContentsMargins(0, 0, 0, 0);
    doneView_->layout()->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(stack_);

    cancel_ = addTextAction(u"Cancel"_s);
    cancel_->setObjectName(u"purgeCancelButton"_s);
    purge_->setObjectName(u"purgeButton"_s);
    const ThemeColors &c = AppTheme::current();
    // The disabled background is the onSurface colour at 12 % opacity, written out as rgba because
    // name() gives no alpha: red 20, green 30, blue 40 becomes rgba(20,30,40,0.12).
    purge_->setStyleSheet(u"QPushButton { background: %1; color: %2; border: none; font-weight: 600; }"
                          " QPushButton:disabled { background: %3; color: %4; }"_s
                              .arg(c.error.name(), c.onError.name(),
                                   u"rgba(%1,%2,%3,0.12)"_s.arg(c.onSurface.red()).arg(c.onSurface.green()).arg(
                                       c.onSurface.blue()),
                                   c.outline.name()));
    purge_->setSpinnerColor(Qt::white);
    purge_->setVisible(false);
    purge_->setEnabled(false);
    addAction(purge_);
    close_ = addTextAction(u"Close"_s);
    close_->setObjectName(u"purgeCloseButton"_s);
    close_->setVisible(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(purge_, &QPushButton::clicked, this, [this] { detach(this, purge()); });

    if (!Providers::auth().isAdmin()) {
        // Queued, so the rejection runs from the event loop after the constructor has finished.
        // Returning here also leaves loading_ true, which makes purge() refuse to run.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    detach(this, loadCounts());
}

// Defined here because turning a BusyButton pointer into a QPushButton pointer needs the full
// class, and the header only forward-declares it.
QPushButton *PurgeDataDialog::purgeButton() const
{
    return purge_;
}

QCoro::Task<> PurgeDataDialog::loadCounts()
{
    QPointer<PurgeDataDialog> self(this);
    const QDateTime cutoff = purgeCutoff();
    auto task = Providers::business().countDataOlderThan(cutoff);
    std::optional<TableCounts> counts = co_await storeCall(this, std::move(task));
    // The dialog may be gone after the wait, so this test must come before any member is used.
    if (!self)
        co_return;
    loading_ = false;
    if (!counts) {
        // With no counts the total is zero, so purge() refuses as well. countsLoaded is not
        // emitted on this path.
        counts_.clear();
        showCounts();
        purge_->setEnabled(false);
        co_return;
    }
    counts_ = std::move(*counts);
    showCounts();
    emit countsLoaded();
}

void PurgeDataDialog::showCounts()
{
    auto *layout = static_cast<QVBoxLayout *>(confirmView_->layout());
    // The page is rebuilt from nothing, so a repeated call does not stack a second set of rows
    // under the first.
    clearLayout(layout);
    layout->setSpacing(14);
    const QString date = purgeCutoff().date().toString(u"dd/MM/yyyy"_s);
    auto *intro = new QLabel(
        u"Permanently delete all transaction records dated before %1 (older than 2 years)."_s.arg(date), confirmView_);
    intro->setObjectName(u"purgeIntro"_s);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    addCountRow(grid, 0, u"Sales records"_s, countOf(counts_, u"sales"_s), u"countSales"_s, confirmView_);
    addCountRow(grid, 1, u"Purchase lots"_s, countOf(counts_, u"purchases"_s), u"countPurchases"_s, confirmView_);
    addCountRow(grid, 2, u"Purchase returns"_s, countOf(counts_, u"purchase_returns"_s), u"countReturns"_s,
                confirmView_);
    addCountRow(grid, 3, u"Demand entries"_s, countOf(counts_, u"demand_log"_s), u"countDemand"_s, confirmView_);
    layout->addLayout(grid);
    const qint64 total = totalOf(counts_);
    const ThemeColors &c = AppTheme::current();
    if (total > 0) {
        auto *box = new QFrame(confirmView_);
        box->setObjectName(u"purgeWarning"_s);
        // QLabel derives from QFrame, so a plain QFrame selector would also paint the labels
        // inside; the object name limits the background to the box.
        box->setStyleSheet(u"QFrame#purgeWarning { background: %1; border-radius: 8px; }"
                           " QLabel { color: %2; }"_s.arg(c.errorContainer.name(), c.onErrorContainer.name()));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto *icon = new IconLabel(Icons::icon("warning"_icon, 22, &ThemeColors::error), 22, box);
        auto *text = new QLabel(
            u"This action cannot be undone. %1 records will be permanently deleted."_s.arg(formatCount(total)), box);
        text->setObjectName(u"purgeMessage"_s);
        text->setWordWrap(true);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        layout->addWidget(box);
    } else {
        auto *text = new QLabel(u"No data older than 2 years found. Nothing to purge."_s, confirmView_);
        text->setObjectName(u"purgeMessage"_s);
        text->setWordWrap(true);
        text->setProperty("role", u"caption"_s);
        layout->addWidget(text);
    }
    stack_->setCurrentWidget(confirmView_);
    purge_->setVisible(true);
    // The button appears in either case but can be pressed only when there is something to delete
    // and no purge is running.
    purge_->setEnabled(total > 0 && !purging_);
}

QCoro::Task<> PurgeDataDialog::purge()
{
    // Repeats the conditions behind the button's state, so a call arriving by another path cannot
    // start a purge early, twice or with nothing to delete.
    if (loading_ || purging_ || totalOf(counts_) <= 0)
        co_return;
    QPointer<PurgeDataDialog> self(this);
    purging_ = true;
    purge_->setBusy(true);
    // Keeps the Cancel button from closing the dialog while the deletion is under way; the failure
    // branch enables it again.
    cancel_->setEnabled(false);
    const QDateTime cutoff = purgeCutoff();
    auto task = Providers::business().purgeDataOlderThan(cutoff);
    std::optional<TableCounts> deleted = co_await storeCall(this, std::move(task));
    if (!self)
        co_return;
    if (!deleted) {
        // The store rolled the whole purge back: offer it again.
        purging_ = false;
        purge_->setBusy(false);
        // counts_ was not touched by the failed attempt, so it still decides whether a retry makes
        // sense.
        purge_->setEnabled(totalOf(counts_) > 0);
        cancel_->setEnabled(true);
        co_return;
    }
    // Kept apart from counts_, so the last page reports what the store says it deleted and not the
    // earlier estimate.
    result_ = std::move(*deleted);
    purging_ = false;
    // The flags are settled and the page is built before purgeFinished goes out, so a listener
    // finds isDone() true and isPurging() false.
    done_ = true;
    purge_->setBusy(false);
    showDone();
    emit purgeFinished();
}

void PurgeDataDialog::showDone()
{
    auto *layout = static_cast<QVBoxLayout *>(doneView_->layout());
    clearLayout(layout);
    layout->setSpacing(14);
    const ThemeColors &c = AppTheme::current();
    auto *head = new QHBoxLayout;
    auto *icon = new IconLabel(Icons::icon("check_circle"_icon, 28, &ThemeColors::primary), 28, doneView_);
    auto *text = new QLabel(u"Purge completed successfully."_s, doneView_);
    text->setObjectName(u"purgeDoneText"_s);
    text->setStyleSheet(u"font-size: 11pt; font-weight: 600;"_s);
    head->addWidget(icon);
    head->addWidget(text, 1);
    layout->addLayout(head);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    addCountRow(grid, 0, u"Sales deleted"_s, countOf(result_, u"sales"_s), u"deletedSales"_s, doneView_);
    addCountRow(grid, 1, u"Purchase lots deleted"_s, countOf(result_, u"purchases"_s), u"deletedPurchases"_s,
                doneView_);
    addCountRow(grid, 2, u"Returns deleted"_s, countOf(result_, u"purchase_returns"_s), u"deletedReturns"_s,
                doneView_);
    addCountRow(grid, 3, u"Demand entries deleted"_s, countOf(result_, u"demand_log"_s), u"deletedDemand"_s,
                doneView_);
    layout->addLayout(grid);
    auto *line = new QFrame(doneView_);
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: %1;"_s.arg(c.outlineVariant.name()));
    layout->addWidget(line);
    auto *total = new QLabel(u"Total: %1 records removed."_s.arg(formatCount(totalOf(result_))), doneView_);
    total->setObjectName(u"purgeTotal"_s);
    total->setStyleSheet(u"font-weight: 700;"_s);
    layout->addWidget(total);
    stack_->setCurrentWidget(doneView_);
    // Close replaces the other two buttons. It accepts the dialog where Cancel rejects it, and as
    // the focused default button it also answers to Enter.
    cancel_->setVisible(false);
    purge_->setVisible(false);
    close_->setVisible(true);
    close_->setDefault(true);
    close_->setFocus();
}
