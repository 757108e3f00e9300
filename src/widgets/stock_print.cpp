#include "widgets/stock_print.h"

#include "widgets/card_dialog.h"
#include "widgets/document_progress.h"
#include "widgets/pdf_preview_dialog.h"

#include <QPointer>

QCoro::Task<> printStockDocument(QWidget *context, QString title, QString documentName,
                                 QFuture<QByteArray> document)
{
    QPointer<QWidget> guard(context);
    auto building = awaitDocument(context, title, std::move(document));
    const std::optional<QByteArray> pdf = co_await building;
    if (!guard || !pdf)
        co_return;
    QPointer<PdfPreviewDialog> dialog =
        new PdfPreviewDialog(guard, title, documentName, PdfPreviewDialog::Print | PdfPreviewDialog::SavePdf);
    dialog->setObjectName(QStringLiteral("stockPrintPreview"));
    dialog->setPdf(*pdf);
    auto closed = runDialog(dialog);
    co_await closed;
}
