#pragma once

#include "widgets/card_dialog.h"

#include <QBuffer>
#include <QByteArray>

#include <functional>

class BusyButton;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedWidget;

// Shows the pages of a finished document at its own page format, with an action bar that
// offers only what the caller allows (Print, Save PDF, Open to Print) and a Close button.
// Until the document is handed in (setPdf) a busy line stands in its place.
class PdfPreviewDialog final : public CardDialog
{
    Q_OBJECT

public:
    enum Action {
        NoAction = 0,
        Print = 0x1,
        SavePdf = 0x2,
        OpenInViewer = 0x4,
    };
    Q_DECLARE_FLAGS(Actions, Action)

    // documentName names the print job and, with ".pdf", the saved and opened file.
    PdfPreviewDialog(QWidget *context, const QString &title, const QString &documentName, Actions actions);
    ~PdfPreviewDialog() override;

    void setPdf(const QByteArray &pdf);
    QByteArray pdf() const { return pdf_; }
    bool isReady() const { return !pdf_.isEmpty(); }

    // Title of the save dialog; "Save PDF" unless told.
    void setSaveTitle(const QString &title) { saveTitle_ = title; }

    QPdfView *view() const { return view_; }
    QPdfDocument *document() const { return document_; }
    // Nullptr for actions the caller did not allow.
    QPushButton *button(Action action) const;

signals:
    void printed();
    void saved(const QString &path);
    void opened(const QString &path);

private:
    void print();
    void save();
    void openInViewer();
    void showStatus(const QString &text);
    void updateButtons();

    QString documentName_;
    QString saveTitle_;
    Actions actions_;
    QByteArray pdf_;
    QBuffer buffer_;
    QPdfDocument *document_;
    QPdfView *view_;
    QStackedWidget *stack_;
    QLabel *waiting_;
    QLabel *status_;
    QPushButton *print_ = nullptr;
    QPushButton *save_ = nullptr;
    BusyButton *open_ = nullptr;
    bool opening_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PdfPreviewDialog::Actions)
