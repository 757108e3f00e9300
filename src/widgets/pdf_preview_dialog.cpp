#include "widgets/pdf_preview_dialog.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/busy_button.h"
#include "widgets/document_actions.h"
#include "widgets/message_bar.h"

#include <QFileInfo>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

PdfPreviewDialog::PdfPreviewDialog(QWidget *context, const QString &title, const QString &documentName, Actions actions)
    : CardDialog(context, title)
    , documentName_(documentName)
    , saveTitle_(u"Save PDF"_s)
    , actions_(actions)
    , document_(new QPdfDocument(this))
    , view_(new QPdfView)
    , stack_(new QStackedWidget)
    , waiting_(new QLabel(u"Preparing the document…"_s))
    , status_(new QLabel)
{
    setObjectName(u"pdfPreviewDialog"_s);
    waiting_->setAlignment(Qt::AlignCenter);
    waiting_->setWordWrap(true);
    waiting_->setObjectName(u"previewWaiting"_s);
    view_->setObjectName(u"previewView"_s);
    view_->setAccessibleName(u"Document preview"_s);
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view_->setDocument(document_);
    view_->setMinimumSize(600, 500);
    stack_->addWidget(waiting_);
    stack_->addWidget(view_);
    body()->addWidget(stack_, 1);

    if (actions_ & Print) {
        print_ = new QPushButton(u"Print"_s);
        print_->setObjectName(u"previewPrint"_s);
        print_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
        connect(print_, &QPushButton::clicked, this, &PdfPreviewDialog::print);
        addAction(print_);
    }
    if (actions_ & SavePdf) {
        save_ = new QPushButton(u"Save PDF"_s);
        save_->setObjectName(u"previewSave"_s);
        save_->setIcon(Icons::icon("download"_icon, 18, &ThemeColors::primary));
        connect(save_, &QPushButton::clicked, this, &PdfPreviewDialog::save);
        addAction(save_);
    }
    if (actions_ & OpenInViewer) {
        open_ = new BusyButton(u"Open to Print"_s);
        open_->setObjectName(u"previewOpen"_s);
        open_->setFilled(true);
        open_->setIcon(Icons::icon("open_in_new"_icon, 18, &ThemeColors::onPrimary));
        connect(open_, &QPushButton::clicked, this, &PdfPreviewDialog::openInViewer);
        addAction(open_);
    }
    for (QPushButton *b : {print_, save_, static_cast<QPushButton *>(open_)}) {
        if (b)
            b->setAutoDefault(false);
    }
    connect(addTextAction(u"Close"_s), &QPushButton::clicked, this, &QDialog::reject);
    updateButtons();
}

PdfPreviewDialog::~PdfPreviewDialog()
{
    // The view renders pages in the background from the document, which reads buffer_: take
    // the view off the document and close it before buffer_ (a member) goes, since the child
    // widgets are deleted only after the members.
    view_->setDocument(nullptr);
    document_->close();
    buffer_.close();
}

void PdfPreviewDialog::setPdf(const QByteArray &pdf)
{
    document_->close();
    buffer_.close();
    pdf_ = pdf;
    buffer_.setBuffer(&pdf_);
    buffer_.open(QIODevice::ReadOnly);
    document_->load(&buffer_);
    if (document_->status() == QPdfDocument::Status::Error || document_->pageCount() == 0) {
        pdf_.clear();
        waiting_->setText(u"The document could not be shown."_s);
        stack_->setCurrentWidget(waiting_);
    } else {
        stack_->setCurrentWidget(view_);
    }
    updateButtons();
}

QPushButton *PdfPreviewDialog::button(Action action) const
{
    switch (action) {
    case Print:
        return print_;
    case SavePdf:
        return save_;
    case OpenInViewer:
        return open_;
    case NoAction:
        break;
    }
    return nullptr;
}

void PdfPreviewDialog::updateButtons()
{
    const bool ready = isReady();
    if (print_)
        print_->setEnabled(ready);
    if (save_)
        save_->setEnabled(ready);
    if (open_) {
        open_->setBusy(opening_);
        open_->setEnabled(ready && !opening_);
    }
}

void PdfPreviewDialog::showStatus(const QString &text)
{
    showMessage(this, text);
}

void PdfPreviewDialog::print()
{
    if (!isReady())
        return;
    switch (DocumentActions::showPrintDialog(pdf_, documentName_, this)) {
    case DocumentActions::PrintResult::Printed:
        emit printed();
        break;
    case DocumentActions::PrintResult::Cancelled:
        break;
    case DocumentActions::PrintResult::NoPrinter:
        showStatus(save_ ? u"No printer is set up on this computer — use Save PDF instead."_s
                         : u"No printer is set up on this computer."_s);
        break;
    case DocumentActions::PrintResult::Failed:
        showStatus(u"The document could not be printed."_s);
        break;
    }
}

void PdfPreviewDialog::save()
{
    if (!isReady())
        return;
    QPointer<PdfPreviewDialog> self(this);
    const DocumentActions::SaveResult result =
        DocumentActions::savePdf(pdf_, saveTitle_, documentName_ + u".pdf"_s, this);
    if (!self || result.path.isEmpty())
        return;
    const QString fileName = QFileInfo(result.path).fileName();
    if (!result.saved()) {
        showStatus(u"Could not save %1: %2"_s.arg(fileName, result.error));
        return;
    }
    showStatus(u"Saved to %1"_s.arg(fileName));
    emit saved(result.path);
}

void PdfPreviewDialog::openInViewer()
{
    if (!isReady() || opening_)
        return;
    opening_ = true;
    updateButtons();
    const DocumentActions::OpenResult result = DocumentActions::openPdfInSystemViewer(pdf_, documentName_ + u".pdf"_s);
    opening_ = false;
    updateButtons();
    if (result.opened) {
        emit opened(result.path);
        return;
    }
    if (!result.path.isEmpty())
        showStatus(u"Could not open PDF viewer — use Save PDF instead."_s);
    else
        showStatus(u"The document could not be written for the PDF viewer."_s);
}
