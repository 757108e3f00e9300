#include "widgets/stock_print.h"

#include "services/business_service.h"
#include "services/database_service.h"
#include "widgets/card_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/pdf_preview_dialog.h"

#include <QCoroFuture>
#include <QPointer>

QCoro::Task<> printStockDocument(QWidget *context, const QString &titleRef, const QString &documentNameRef,
                                 const std::function<QByteArray(const std::optional<Business> &)> &buildRef)
{
    // Copied before the first suspension: callers may pass temporaries.
    const QString title = titleRef;
    const QString documentName = documentNameRef;
    const auto build = buildRef;
    QPointer<QWidget> guard(context);
    // The document is laid out on the store thread, right after the profile is read, so a
    // long list does not hold up the window.
    auto future =
        DatabaseService::instance().attempt([build] { return build(BusinessService::instance().getBusiness()); });
    const auto outcome = co_await future;
    if (!guard)
        co_return;
    if (!outcome.ok()) {
        showMessage(context, outcome.error);
        co_return;
    }
    QPointer<PdfPreviewDialog> dialog =
        new PdfPreviewDialog(context, title, documentName, PdfPreviewDialog::Print | PdfPreviewDialog::SavePdf);
    dialog->setObjectName(QStringLiteral("stockPrintPreview"));
    dialog->setPdf(*outcome.value);
    auto closed = runDialog(dialog);
    co_await closed;
}
