#include "widgets/document_progress.h"

#include "models/store_error.h"
#include "widgets/document_actions.h"
#include "widgets/message_bar.h"
#include "widgets/store_call.h"

#include <QCoroSignal>
#include <QFutureWatcher>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DocumentProgressDialog::DocumentProgressDialog(QWidget *context, const QString &title,
                                               QFutureWatcher<QByteArray> *watcher)
    : CardDialog(context, title, 360)
    , text_(new QLabel(u"Preparing the document…"_s))
    , bar_(new QProgressBar)
    , cancel_(addTextAction(u"Cancel"_s))
{
    setObjectName(u"documentProgressDialog"_s);
    setAccessibleName(title);
    // Only Cancel (or Escape) ends it: a stray click beside the card must not stop the build.
    setDismissible(false);
    text_->setObjectName(u"progressText"_s);
    body()->addWidget(text_);
    bar_->setObjectName(u"progressBar"_s);
    bar_->setAccessibleName(title + u" progress"_s);
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    body()->addWidget(bar_);
    cancel_->setObjectName(u"progressCancel"_s);
    cancel_->setAccessibleName(u"Cancel"_s);
    cancel_->setAccessibleDescription(u"Stops making the document"_s);

    connect(watcher, &QFutureWatcher<QByteArray>::progressRangeChanged, bar_, &QProgressBar::setRange);
    connect(watcher, &QFutureWatcher<QByteArray>::progressValueChanged, bar_, &QProgressBar::setValue);
    connect(watcher, &QFutureWatcher<QByteArray>::progressTextChanged, this, &DocumentProgressDialog::showPage);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void DocumentProgressDialog::showEvent(QShowEvent *event)
{
    CardDialog::showEvent(event);
    cancel_->setFocus(Qt::OtherFocusReason);
}

void DocumentProgressDialog::showPage(const QString &page)
{
    if (page.isEmpty())
        return;
    text_->setText(u"Page %1…"_s.arg(page));
    bar_->setAccessibleDescription(text_->text());
}

namespace {

// The finished build's bytes, or its failure thrown for storeCall.
QCoro::Task<QByteArray> resultOf(QFuture<QByteArray> future)
{
    future.waitForFinished(); // finished already; rethrows the build's failure
    if (future.resultCount() == 0)
        throw StoreError(u"The document could not be made"_s);
    co_return future.result();
}

} // namespace

QCoro::Task<std::optional<QByteArray>> awaitDocument(QWidget *view, QString title, QFuture<QByteArray> document)
{
    QPointer<QWidget> guard(view);
    QFutureWatcher<QByteArray> watcher;
    bool cancelled = false;
    bool finished = false;
    QPointer<DocumentProgressDialog> progress = new DocumentProgressDialog(view, title, &watcher);
    QObject::connect(progress, &QDialog::rejected, &watcher, [&] {
        if (finished)
            return;
        cancelled = true;
        watcher.cancel();
    });
    QObject::connect(view, &QObject::destroyed, &watcher, [&watcher] { watcher.cancel(); });
    // Timed on the watcher, which lives as long as this wait: the card lingers until its deferred
    // deletion, which a modal dialog opened by the caller right after (a save dialog) holds off.
    QTimer::singleShot(DocumentProgressDelayMs, &watcher, [progress, &watcher] {
        if (progress && !watcher.isFinished())
            progress->open();
    });
    watcher.setFuture(document);
    co_await qCoro(&watcher, &QFutureWatcher<QByteArray>::finished);
    finished = true;
    if (progress) {
        progress->hide();
        progress->deleteLater();
    }
    if (cancelled || !guard)
        co_return std::nullopt;
    co_return co_await storeCall(guard.data(), resultOf(watcher.future()));
}

QCoro::Task<> printDocument(QWidget *view, QString title, QFuture<QByteArray> document)
{
    QPointer<QWidget> guard(view);
    auto building = awaitDocument(view, title, std::move(document));
    const std::optional<QByteArray> pdf = co_await building;
    if (!guard || !pdf)
        co_return;
    switch (DocumentActions::showPrintDialog(*pdf, title, guard)) {
    case DocumentActions::PrintResult::NoPrinter:
        showMessage(guard, u"No printer is set up on this computer."_s);
        break;
    case DocumentActions::PrintResult::Failed:
        showMessage(guard, u"%1 could not be printed."_s.arg(title));
        break;
    case DocumentActions::PrintResult::Printed:
    case DocumentActions::PrintResult::Cancelled:
        break;
    }
}
