#include "sections/dashboard/gst_returns_dialog.h"

#include "models/pricing.h"
#include "providers/business_provider.h"
#include "providers/gst_provider.h"
#include "providers/providers.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/busy_button.h"
#include "widgets/document_actions.h"
#include "widgets/document_progress.h"
#include "widgets/message_bar.h"
#include "widgets/store_call.h"
#include "widgets/submit_shortcut.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include <QCoroFuture>

using namespace Qt::StringLiterals;

namespace {

QString monthText(const QDate &month)
{
    return QLocale(QLocale::English).toString(month, u"MMMM yyyy"_s);
}

// Each month's files go to a folder of their own, so that one month never overwrites another.
QString monthFolder(const QString &folder, const QDate &month)
{
    return QDir(folder).filePath(u"GSTR-1 "_s + month.toString(u"yyyy-MM"_s));
}

} // namespace

QList<QDate> gstMonthsOffered(const QDate &today)
{
    QList<QDate> months;
    const QDate first(today.year(), today.month(), 1);
    for (int i = 0; i < 24; ++i)
        months.append(first.addMonths(-i));
    return months;
}

GstReturnsDialog::GstReturnsDialog(QWidget *context)
    : CardDialog(context, u"GST Returns"_s, 520)
    , month_(new QComboBox)
    , status_(new QLabel(u"Reading the shop's GST registration…"_s))
    , export_(new BusyButton(u"Export GSTR-1…"_s))
    , save_(new BusyButton(u"Save Tax Summary…"_s))
    , print_(new BusyButton(u"Print Tax Summary"_s))
{
    setObjectName(u"gstReturnsDialog"_s);
    auto *grid = new QGridLayout;
    auto *monthLabel = new QLabel(u"Month"_s);
    monthLabel->setBuddy(month_);
    month_->setObjectName(u"gstMonth"_s);
    month_->setAccessibleName(u"Month"_s);
    const QList<QDate> months = gstMonthsOffered(QDate::currentDate());
    for (const QDate &m : months)
        month_->addItem(monthText(m), m);
    // The return is filed for the month just ended.
    month_->setCurrentIndex(1);
    grid->addWidget(monthLabel, 0, 0);
    grid->addWidget(month_, 0, 1);
    grid->setColumnStretch(1, 1);
    body()->addLayout(grid);

    status_->setObjectName(u"gstStatus"_s);
    status_->setWordWrap(true);
    body()->addWidget(status_);

    export_->setObjectName(u"gstExportButton"_s);
    export_->setFilled(true);
    export_->setToolTip(
        u"Write the month's GSTR-1 files (b2b, b2cl, b2cs, cdnr, cdnur, hsn, doc) as CSV into a folder"_s);
    save_->setObjectName(u"gstSaveSummaryButton"_s);
    save_->setToolTip(u"Save the month's tax summary as a PDF"_s);
    print_->setObjectName(u"gstPrintSummaryButton"_s);
    print_->setToolTip(u"Print the month's tax summary (Ctrl+P)"_s);
    print_->setShortcut(QKeySequence::Print);
    print_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    auto *buttons = new QHBoxLayout;
    for (BusyButton *b : {export_, save_, print_}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    body()->addLayout(buttons);
    addSubmitShortcut(this, export_);

    auto *close = addTextAction(u"Close"_s);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(export_, &QPushButton::clicked, this, [this] { detach(this, exportFiles()); });
    connect(save_, &QPushButton::clicked, this, [this] { detach(this, saveSummary()); });
    connect(print_, &QPushButton::clicked, this, [this] { detach(this, printSummary()); });
    redraw();
    month_->setFocus();
    detach(this, load());
}

QDate GstReturnsDialog::month() const
{
    return month_->currentData().toDate();
}

bool GstReturnsDialog::closingBlocked() const
{
    return export_->isBusy();
}

void GstReturnsDialog::redraw()
{
    const bool busy = export_->isBusy() || save_->isBusy() || print_->isBusy();
    for (BusyButton *b : {export_, save_, print_})
        b->setEnabled(loaded_ && regular_ && !busy);
    month_->setEnabled(loaded_ && regular_ && !busy);
}

QCoro::Task<> GstReturnsDialog::load()
{
    QPointer<GstReturnsDialog> self(this);
    BusinessProvider &business = Providers::business();
    if (!business.isLoaded()) {
        auto task = business.load();
        if (!co_await storeCall(this, std::move(task)) || !self)
            co_return;
    }
    const std::optional<Business> &shop = business.business();
    const GstRegistration registration = shop ? shop->gstRegistration : GstRegistration::NotRegistered;
    loaded_ = true;
    regular_ = registration == GstRegistration::Regular;
    if (regular_)
        status_->setText(u"GSTR-1 and the tax summary of the month chosen, from the sales and purchases recorded."_s);
    else
        status_->setText(u"GST returns are filed by a shop registered as Regular; this shop is \"%1\". Set its GST "
                         "registration in Settings → Business."_s.arg(registrationLabel(registration)));
    status_->setAccessibleName(status_->text());
    if (!regular_)
        showMessage(this, status_->text());
    redraw();
}

QCoro::Task<> GstReturnsDialog::exportFiles()
{
    if (!regular_ || export_->isBusy())
        co_return;
    const QString folder = QFileDialog::getExistingDirectory(
        this, u"Choose a folder for the GSTR-1 files of %1"_s.arg(monthText(month())), DocumentActions::outputFolder());
    if (folder.isEmpty())
        co_return;
    co_await exportTo(folder);
}

QCoro::Task<> GstReturnsDialog::exportTo(QString folder)
{
    QPointer<GstReturnsDialog> self(this);
    const QDate chosen = month();
    const QString target = monthFolder(folder, chosen);
    export_->setBusy(true);
    redraw();
    QFuture<QStringList> future = Providers::gst().exportGstr1(chosen, target);

    auto *progress =
        new QProgressDialog(u"Writing the GSTR-1 files of %1…"_s.arg(monthText(chosen)), u"Cancel"_s, 0, 9, this);
    progress->setWindowTitle(u"Export GSTR-1"_s);
    progress->setAccessibleName(u"Export progress"_s);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(DocumentProgressDelayMs);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    auto *watcher = new QFutureWatcher<QStringList>(progress);
    connect(watcher, &QFutureWatcher<QStringList>::progressRangeChanged, progress, &QProgressDialog::setRange);
    connect(watcher, &QFutureWatcher<QStringList>::progressValueChanged, progress, &QProgressDialog::setValue);
    // A cancelled future holds neither the paths nor the failure: the user's cancel is kept here.
    auto cancelled = std::make_shared<bool>(false);
    connect(progress, &QProgressDialog::canceled, watcher, [watcher, cancelled] {
        *cancelled = true;
        watcher->cancel();
    });
    watcher->setFuture(future);

    auto task = [](QFuture<QStringList> f, std::shared_ptr<bool> stopped) -> QCoro::Task<QStringList> {
        co_await qCoro(f).waitForFinished();
        if (*stopped)
            co_return QStringList();
        co_return f.result(); // the failure, if any, is thrown here
    }(future, cancelled);
    const std::optional<QStringList> paths = co_await storeCall(this, std::move(task));
    if (!self)
        co_return;
    progress->deleteLater();
    export_->setBusy(false);
    redraw();
    if (*cancelled) {
        showMessage(this, u"Export cancelled; %1 may hold part of the files"_s.arg(QDir::toNativeSeparators(target)));
        co_return;
    }
    if (paths) {
        status_->setText(u"GSTR-1 of %1: %2 files written to %3"_s.arg(monthText(chosen))
                             .arg(paths->size())
                             .arg(QDir::toNativeSeparators(target)));
        status_->setAccessibleName(status_->text());
        showMessage(this, status_->text());
    }
}

QCoro::Task<> GstReturnsDialog::saveSummary()
{
    if (!regular_ || save_->isBusy())
        co_return;
    QPointer<GstReturnsDialog> self(this);
    const QDate chosen = month();
    save_->setBusy(true);
    redraw();
    const std::optional<QByteArray> pdf =
        co_await awaitDocument(this, u"GST Tax Summary"_s, Providers::gst().taxSummaryPdf(chosen));
    if (!self)
        co_return;
    save_->setBusy(false);
    redraw();
    if (!pdf)
        co_return;
    const DocumentActions::SaveResult saved = DocumentActions::savePdf(
        *pdf, u"Save the tax summary"_s, u"GST tax summary %1.pdf"_s.arg(chosen.toString(u"yyyy-MM"_s)), this);
    if (!saved.error.isEmpty())
        showMessage(this, u"Could not save the tax summary: %1"_s.arg(saved.error));
    else if (saved.saved())
        showMessage(this, u"Tax summary saved to %1"_s.arg(QDir::toNativeSeparators(saved.path)));
}

QCoro::Task<> GstReturnsDialog::printSummary()
{
    if (!regular_ || print_->isBusy())
        co_return;
    QPointer<GstReturnsDialog> self(this);
    print_->setBusy(true);
    redraw();
    co_await printDocument(this, u"GST Tax Summary"_s, Providers::gst().taxSummaryPdf(month()));
    if (!self)
        co_return;
    print_->setBusy(false);
    redraw();
}
