#include "sections/sales/receipt_dialog.h"

#include "providers/providers.h"
#include "providers/sale_provider.h"
#include "widgets/card_dialog.h"
#include "widgets/pdf_preview_dialog.h"
#include "widgets/store_call.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QCoro::Task<> showReceiptDialog(QWidget *context, QList<Sale> lines, bool reprint)
{
    if (lines.isEmpty())
        co_return;
    const QString receiptNumber = lines.first().receiptNumber;
    QPointer<PdfPreviewDialog> dialog = new PdfPreviewDialog(
        context, u"Receipt"_s, receiptNumber,
        PdfPreviewDialog::Print | PdfPreviewDialog::SavePdf | PdfPreviewDialog::OpenInViewer);
    dialog->setObjectName(u"receiptDialog"_s);
    dialog->setSaveTitle(u"Save Receipt"_s);
    // The receipt number at the right of the title.
    if (auto *column = qobject_cast<QVBoxLayout *>(dialog->card()->layout()); column && dialog->titleLabel()) {
        QLabel *title = dialog->titleLabel();
        column->removeWidget(title);
        auto *row = new QHBoxLayout;
        row->addWidget(title, 1);
        auto *number = new QLabel(receiptNumber, dialog->card());
        number->setObjectName(u"receiptNumber"_s);
        number->setProperty("role", u"caption"_s);
        row->addWidget(number, 0, Qt::AlignRight | Qt::AlignVCenter);
        column->insertLayout(0, row);
    }
    auto shown = runDialog(dialog);
    auto make = Providers::sale().receiptPdf(lines, reprint);
    const std::optional<QByteArray> pdf = co_await storeCall(dialog, std::move(make));
    if (dialog && pdf)
        dialog->setPdf(*pdf);
    co_await shown;
}
