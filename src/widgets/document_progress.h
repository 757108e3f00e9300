#pragma once

#include "widgets/card_dialog.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QString>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
template <typename T> class QFutureWatcher;

// The progress of a document being built off the window's thread: a bar, "Page n…" as its
// pages are laid out, and Cancel (focused, as is Escape), which cancels the build.
class DocumentProgressDialog final : public CardDialog
{
    Q_OBJECT

public:
    DocumentProgressDialog(QWidget *context, const QString &title, QFutureWatcher<QByteArray> *watcher);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showPage(const QString &page);

    QLabel *text_;
    QProgressBar *bar_;
    QPushButton *cancel_;
};

// How long a build runs before its progress is shown: a short document is ready sooner.
inline constexpr int DocumentProgressDelayMs = 400;

// Awaits a document that a state holder builds off the window's thread, showing its progress
// once the build takes longer than a moment. Gives back the bytes; nothing when the user
// cancelled (nothing is shown) or the build failed (its reason goes to the message bar, as
// storeCall does). A view closed meanwhile cancels the build.
QCoro::Task<std::optional<QByteArray>> awaitDocument(QWidget *view, QString title, QFuture<QByteArray> document);

// Awaits the document as awaitDocument does, then opens the system print dialog for it;
// completes when that dialog is closed. No printer, or a print that fails, is said in the
// message bar.
QCoro::Task<> printDocument(QWidget *view, QString title, QFuture<QByteArray> document);
