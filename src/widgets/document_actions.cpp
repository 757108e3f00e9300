/*
 * Turns the bytes of a finished PDF into print, a saved file or an open viewer window. Printing
 * loads the bytes into memory, renders each chosen page to an image and paints it onto the
 * printer's paper. Saving and viewing do not parse the bytes: both go through writePdf(), which
 * replaces the target in one step. Failures come back as return values, and apart from the print
 * and save dialogs nothing is shown to the user here.
 */
#include "widgets/document_actions.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Pages are rendered at no more than this resolution: enough for print, small enough that an
// A4 page stays a few tens of megabytes in memory.
constexpr int MaxRenderDpi = 300;

// A document read from memory; the buffer must outlive the document.
struct LoadedPdf
{
    // The order of these members matters: they are destroyed in reverse, so the document goes
    // before the buffer it reads, and the buffer before the bytes it points to.
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;

    explicit LoadedPdf(const QByteArray &pdf) : bytes(pdf)
    {
        // QBuffer accepts a new byte array only while closed, so this comes before open().
        buffer.setBuffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
    }

    // A document without pages counts as not ready, so callers may ask for page 0 and use
    // pageCount() - 1 as a last index.
    bool isReady() const { return document.status() == QPdfDocument::Status::Ready && document.pageCount() > 0; }
};

} // namespace

namespace DocumentActions {

bool hasPrinter()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool printPdf(const QByteArray &pdf, QPrinter &printer)
{
    LoadedPdf loaded(pdf);
    if (!loaded.isReady())
        return false;
    QPdfDocument &document = loaded.document;
    int first = 0;
    int last = document.pageCount() - 1;
    // The printer counts pages from 1 and the document from 0: pages 3 to 5 of 10 become indexes 2
    // to 4. A missing last page means the end of the document, and a range outside the document is
    // clamped into it.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage() - 1, 0, last);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, last);
    }
    // A driver that makes copies itself gets the pages once; otherwise the loop below sends whole
    // sets, so two copies of two pages come out as 1, 2, 1, 2.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());

    // Set before painting begins, so that the origin is the corner of the paper and not of the
    // printable area, to match paperRect() below.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const int dpi = std::min(printer.resolution(), MaxRenderDpi);
    // begin() has already started the first sheet; calling newPage() before it would put out a
    // blank one.
    bool firstPage = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = first; page <= last; ++page) {
            if (!firstPage && !printer.newPage())
                return false;
            firstPage = false;
            const QSizeF points = document.pagePointSize(page);
            // Page sizes are in points, 72 to the inch: a width of 595 points at 300 dpi gives
            // 2479 pixels.
            const QSize pixels = (points * dpi / 72.0).toSize();
            // A rendered page is transparent where nothing is drawn: lay it on white paper.
            QImage sheet(pixels, QImage::Format_RGB32);
            sheet.fill(Qt::white);
            {
                // The inner block ends this painter before the sheet itself is drawn on the
                // printer.
                QPainter onSheet(&sheet);
                onSheet.drawImage(0, 0, document.render(page, pixels));
            }
            const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
            QSizeF target = points;
            // The page is scaled to the largest size that fits the paper without distortion, then
            // centred: a 300 by 300 page on 600 by 800 paper becomes 600 by 600 with 100 left
            // above and below.
            target.scale(paper.size(), Qt::KeepAspectRatio);
            const QRectF area(paper.left() + (paper.width() - target.width()) / 2,
                              paper.top() + (paper.height() - target.height()) / 2, target.width(), target.height());
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(area, sheet);
        }
    }
    return painter.end();
}

bool matchPrinterToDocument(QPrinter &printer, const QByteArray &pdf)
{
    LoadedPdf loaded(pdf);
    if (!loaded.isReady())
        return false;
    const QSizeF points = loaded.document.pagePointSize(0);
    // Standard sizes are looked up upright, so the sides are sorted first and the orientation is
    // set separately: 842 by 595 points is found as A4 and then turned to landscape.
    const QSizeF portrait(std::min(points.width(), points.height()), std::max(points.width(), points.height()));
    // A standard sheet by its name; a receipt roll by its own size, which no standard has.
    const QPageSize::PageSizeId id = QPageSize::id(portrait, QPageSize::Point, QPageSize::FuzzyMatch);
    printer.setPageSize(id != QPageSize::Custom
                            ? QPageSize(id)
                            : QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch));
    printer.setPageOrientation(points.width() > points.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
    return true;
}

PrintResult showPrintDialog(const QByteArray &pdf, const QString &documentName, QWidget *parent)
{
    if (!hasPrinter())
        return PrintResult::NoPrinter;
    QPrinter printer(QPrinter::HighResolution);
    // Done before the dialog is made, so that it opens with the document's paper, and bytes that
    // cannot be loaded fail without showing it.
    if (!matchPrinterToDocument(printer, pdf))
        return PrintResult::Failed;
    const int pageCount = LoadedPdf(pdf).document.pageCount();
    printer.setDocName(documentName);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"Print %1"_s.arg(documentName));
    dialog.setMinMax(1, pageCount);
    // A page range is offered only when there is more than one page to choose from.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, pageCount > 1);
    if (dialog.exec() != QDialog::Accepted)
        return PrintResult::Cancelled;
    return printPdf(pdf, printer) ? PrintResult::Printed : PrintResult::Failed;
}

bool writePdf(const QString &path, const QByteArray &pdf, QString *error)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed or short
    // write leaves an existing file of that name as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

SaveResult savePdf(const QByteArray &pdf, const QString &title, const QString &suggestedName, QWidget *parent)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // The Downloads location may be reported without existing on disk, so it is checked before it
    // is proposed.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path =
        QFileDialog::getSaveFileName(parent, title, QDir(folder).filePath(suggestedName), u"PDF documents (*.pdf)"_s);
    if (path.isEmpty())
        return {};
    if (!path.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        path += u".pdf"_s;
    // The path is kept even when writing fails; a filled error then tells this apart from a
    // cancelled dialog, which leaves both empty.
    SaveResult result{path, {}};
    writePdf(path, pdf, &result.error);
    return result;
}

QString outputFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = QDir(base).filePath(u"Quorvel"_s);
    // mkpath() also succeeds when the folder already exists.
    return QDir().mkpath(folder) ? folder : QString();
}

bool openInSystemViewer(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

OpenResult openPdfInSystemViewer(const QByteArray &pdf, const QString &fileName)
{
    const QString folder = outputFolder();
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(fileName);
    if (!writePdf(path, pdf))
        return {};
    // A path with opened false means the file was written but no viewer started, so the caller can
    // still tell the user where it is.
    return {path, openInSystemViewer(path)};
}

} // namespace DocumentActions
