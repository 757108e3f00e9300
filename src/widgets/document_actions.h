#pragma once

#include <QByteArray>
#include <QString>

class QPrinter;
class QWidget;

// What a caller can do with the finished bytes of a document: print them, save them, or hand
// them to the system's PDF viewer. Every view uses these the same way.
namespace DocumentActions {

enum class PrintResult {
    Printed,
    Cancelled, // the user closed the print dialog
    NoPrinter, // the system offers no printer; no dialog was shown
    Failed,    // the bytes are no PDF, or the printer could not start
};

// Whether the system has a printer to offer.
bool hasPrinter();

// Prints the pages as they were laid out, each rendered and fitted to the printer's paper,
// honouring the printer's page range and copies. False when the bytes are no PDF or the
// printer cannot start.
bool printPdf(const QByteArray &pdf, QPrinter &printer);

// Sets the printer's paper to the document's own page size and orientation (as the print
// dialog proposes them); false when the bytes are no PDF.
bool matchPrinterToDocument(QPrinter &printer, const QByteArray &pdf);

// The system print dialog for a finished document, set to the document's own page size and
// orientation; returns when the dialog is closed (and the pages are sent).
PrintResult showPrintDialog(const QByteArray &pdf, const QString &documentName, QWidget *parent);

// Writes the bytes to path, replacing a file of that name. On failure, error says why.
bool writePdf(const QString &path, const QByteArray &pdf, QString *error = nullptr);

struct SaveResult
{
    QString path;  // empty when the user cancelled
    QString error; // set when the file could not be written
    bool saved() const { return !path.isEmpty() && error.isEmpty(); }
};

// The native save dialog with a title and a proposed file name (in the user's Downloads or
// documents folder), filtered to "pdf"; writes the bytes to the chosen path.
SaveResult savePdf(const QByteArray &pdf, const QString &title, const QString &suggestedName, QWidget *parent);

// The user's Downloads folder, or the documents folder when the system reports none, with
// "Quorvel" appended; created with its parents when missing. Empty when it cannot be made.
QString outputFolder();

// Asks the system to open the file with its default application for PDF files. False when
// no viewer could be started.
bool openInSystemViewer(const QString &path);

struct OpenResult
{
    QString path; // where the bytes were written; empty when they could not be
    bool opened = false;
};

// Writes the bytes to fileName in outputFolder() (replacing a file of that name) and opens it.
OpenResult openPdfInSystemViewer(const QByteArray &pdf, const QString &fileName);

} // namespace DocumentActions
