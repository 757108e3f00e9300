// Printing, saving, opening and previewing finished documents. There is no printer here, so
// printing goes to a PDF-file printer and the result is compared with the document's pages.
#include "services/pdf_service.h"
#include "widgets/busy_button.h"
#include "widgets/card_dialog.h"
#include "widgets/document_actions.h"
#include "widgets/document_progress.h"
#include "widgets/message_bar.h"
#include "widgets/pdf_preview_dialog.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QList<Sale> receiptLines()
{
    Sale s;
    s.receiptNumber = u"DS-20250304-0001"_s;
    s.transactionId = s.receiptNumber;
    s.saleDate = u"2025-03-04"_s;
    s.itemName = u"Basmati Rice"_s;
    s.itemUnit = u"kg"_s;
    s.quantity = 2.5;
    s.salePricePerUnit = 40;
    return {s};
}

QByteArray receipt()
{
    return PdfService::instance().generateReceipt(receiptLines(), std::nullopt);
}

QByteArray landscapeReport()
{
    DemandEntry e;
    e.itemId = 1;
    e.itemName = u"Rice"_s;
    e.itemUnit = u"kg"_s;
    e.buyerName = u"Asha"_s;
    e.quantity = 2;
    e.isApproved = true;
    return PdfService::instance().generateConsolidatedDemandReport({e}, std::nullopt);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A page at 40 dpi, laid on white.
QImage thumbnail(QPdfDocument &doc, int page)
{
    const QSize size = (doc.pagePointSize(page) * 40 / 72).toSize();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).drawImage(0, 0, doc.render(page, size));
    return image;
}

// Mean difference per channel, 0 to 255.
double difference(const QImage &a, const QImage &b)
{
    const QImage scaled = b.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = scaled.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

// Stands in for the system's default opener of files.
class Opener final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

class TestDocumentActions final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void printRendersTheFinishedPages_data();
    void printRendersTheFinishedPages();
    void printRejectsBytesThatAreNoPdf();
    void noPrinterIsReported();
    void writeReplacesAndReportsFailure();
    void openWritesToTheOutputFolderAndOpens();
    void previewOffersOnlyAllowedActions();
    void previewOpenAndPrint();
    void previewClosedWhileRendering();
    void busyButtonTakesFocusBack_data();
    void busyButtonTakesFocusBack();
    void busyButtonNameFollowsText();
    void dialogDeletedWhileAwaitedResumes();
    void documentReadyAtOnceThenAModalWait();

private:
    QTemporaryDir home_;
};

void TestDocumentActions::initTestCase()
{
    QVERIFY(home_.isValid());
    // The Downloads folder of this run.
    qputenv("HOME", QFile::encodeName(home_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(u".config"_s)));
    QDir().mkpath(home_.filePath(u"Downloads"_s));
}

void TestDocumentActions::printRendersTheFinishedPages_data()
{
    QTest::addColumn<QByteArray>("pdf");
    QTest::addColumn<QString>("name");
    QTest::newRow("portrait receipt") << receipt() << u"printed-receipt"_s;
    QTest::newRow("landscape report") << landscapeReport() << u"printed-consolidated-demand"_s;
}

void TestDocumentActions::printRendersTheFinishedPages()
{
    QFETCH(QByteArray, pdf);
    QFETCH(QString, name);
    QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
    const QString out = QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u'/' + name + u".pdf"_s;

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    QVERIFY(DocumentActions::matchPrinterToDocument(printer, pdf));
    QVERIFY(DocumentActions::printPdf(pdf, printer));

    const QString originalPath = QDir(home_.path()).filePath(name + u"-original.pdf"_s);
    QVERIFY(DocumentActions::writePdf(originalPath, pdf));
    QPdfDocument original;
    QPdfDocument printed;
    QCOMPARE(original.load(originalPath), QPdfDocument::Error::None);
    QCOMPARE(printed.load(out), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), original.pageCount());
    const QSizeF a = original.pagePointSize(0);
    const QSizeF b = printed.pagePointSize(0);
    QVERIFY2(std::abs(a.width() - b.width()) < 2 && std::abs(a.height() - b.height()) < 2,
             qPrintable(u"%1x%2 printed as %3x%4"_s.arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height())));
    // The same picture, on white paper (a page rendered without a white ground would be black
    // or transparent and differ everywhere).
    const QImage before = thumbnail(original, 0);
    const QImage after = thumbnail(printed, 0);
    QVERIFY2(difference(before, after) < 4, qPrintable(QString::number(difference(before, after))));
    QVERIFY(after.pixelColor(after.width() / 2, after.height() - 5) == QColor(Qt::white));
}

void TestDocumentActions::printRejectsBytesThatAreNoPdf()
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(home_.filePath(u"never.pdf"_s));
    QVERIFY(!DocumentActions::printPdf("not a pdf", printer));
    QVERIFY(!DocumentActions::matchPrinterToDocument(printer, QByteArray()));
}

void TestDocumentActions::noPrinterIsReported()
{
    if (DocumentActions::hasPrinter())
        QSKIP("this machine has a printer: the dialog would open");
    QCOMPARE(DocumentActions::showPrintDialog(receipt(), u"Receipt"_s, nullptr),
             DocumentActions::PrintResult::NoPrinter);
}

void TestDocumentActions::writeReplacesAndReportsFailure()
{
    const QString path = home_.filePath(u"saved.pdf"_s);
    QVERIFY(DocumentActions::writePdf(path, "old contents, longer than the new"));
    const QByteArray pdf = receipt();
    QVERIFY(DocumentActions::writePdf(path, pdf));
    QCOMPARE(readFile(path), pdf);

    QString error;
    QVERIFY(!DocumentActions::writePdf(home_.filePath(u"no-such-folder/x.pdf"_s), pdf, &error));
    QVERIFY(!error.isEmpty());
}

void TestDocumentActions::openWritesToTheOutputFolderAndOpens()
{
    const QString folder = DocumentActions::outputFolder();
    QCOMPARE(folder, home_.filePath(u"Downloads/Quorvel"_s));

    Opener opener;
    QDesktopServices::setUrlHandler(u"file"_s, &opener, "open");
    const QByteArray pdf = receipt();
    DocumentActions::OpenResult result = DocumentActions::openPdfInSystemViewer("first", u"DS-1.pdf"_s);
    result = DocumentActions::openPdfInSystemViewer(pdf, u"DS-1.pdf"_s);
    QDesktopServices::unsetUrlHandler(u"file"_s);

    QCOMPARE(result.path, folder + u"/DS-1.pdf"_s);
    QVERIFY(result.opened);
    QCOMPARE(readFile(result.path), pdf); // the second write replaced the first
    QCOMPARE(opener.urls.size(), 2);
    QCOMPARE(opener.urls.last(), QUrl::fromLocalFile(result.path));
}

void TestDocumentActions::previewOffersOnlyAllowedActions()
{
    PdfPreviewDialog dialog(nullptr, u"Receipt"_s, u"DS-20250304-0001"_s,
                            PdfPreviewDialog::SavePdf | PdfPreviewDialog::OpenInViewer);
    QVERIFY(!dialog.button(PdfPreviewDialog::Print));
    QVERIFY(!dialog.findChild<QPushButton *>(u"previewPrint"_s));
    QPushButton *save = dialog.button(PdfPreviewDialog::SavePdf);
    QPushButton *open = dialog.button(PdfPreviewDialog::OpenInViewer);
    QVERIFY(save && open);
    QVERIFY(!save->isEnabled() && !open->isEnabled());

    dialog.setPdf(receipt());
    QVERIFY(dialog.isReady());
    QCOMPARE(dialog.document()->pageCount(), 1);
    QVERIFY(save->isEnabled() && open->isEnabled());

    PdfPreviewDialog printOnly(nullptr, u"Demand"_s, u"Consolidated demand"_s, PdfPreviewDialog::Print);
    QVERIFY(printOnly.button(PdfPreviewDialog::Print));
    QVERIFY(!printOnly.button(PdfPreviewDialog::SavePdf));
    QVERIFY(!printOnly.button(PdfPreviewDialog::OpenInViewer));
}

void TestDocumentActions::previewOpenAndPrint()
{
    auto *dialog =
        new PdfPreviewDialog(nullptr, u"Receipt"_s, u"DS-20250304-0002"_s,
                             PdfPreviewDialog::Print | PdfPreviewDialog::SavePdf | PdfPreviewDialog::OpenInViewer);
    dialog->setPdf(receipt());
    dialog->show();

    Opener opener;
    QDesktopServices::setUrlHandler(u"file"_s, &opener, "open");
    QSignalSpy opened(dialog, &PdfPreviewDialog::opened);
    QTest::mouseClick(dialog->button(PdfPreviewDialog::OpenInViewer), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QCOMPARE(opened.size(), 1);
    const QString path = home_.filePath(u"Downloads/Quorvel/DS-20250304-0002.pdf"_s);
    QCOMPARE(opened.first().first().toString(), path);
    QCOMPARE(readFile(path), dialog->pdf());
    QVERIFY(dialog->button(PdfPreviewDialog::OpenInViewer)->isEnabled());

    if (!DocumentActions::hasPrinter()) {
        QTest::mouseClick(dialog->button(PdfPreviewDialog::Print), Qt::LeftButton);
        QCOMPARE(currentMessage(dialog), u"No printer is set up on this computer — use Save PDF instead."_s);
    }
    dialog->close();
}

void TestDocumentActions::previewClosedWhileRendering()
{
    // Closing at once, while the view may still be drawing pages, must not bring the program down.
    for (int i = 0; i < 5; ++i) {
        auto *dialog = new PdfPreviewDialog(nullptr, u"Report"_s, u"Report"_s, PdfPreviewDialog::Print);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setPdf(landscapeReport());
        dialog->show();
        QCoreApplication::processEvents();
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QVERIFY(true);
}

void TestDocumentActions::busyButtonTakesFocusBack_data()
{
    QTest::addColumn<bool>("userMovesFocus");
    QTest::newRow("focus left where going busy put it") << false;
    QTest::newRow("focus moved by the user meanwhile") << true;
}

// Print disables itself while the document is made; a keyboard user who pressed it must find
// the focus on it afterwards, not on the next button, where Space would start something else.
void TestDocumentActions::busyButtonTakesFocusBack()
{
    QFETCH(bool, userMovesFocus);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *print = new BusyButton(u"Print"_s);
    auto *next = new QPushButton(u"Record"_s);
    auto *other = new QPushButton(u"Other"_s);
    layout->addWidget(print);
    layout->addWidget(next);
    layout->addWidget(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    print->setFocus();
    QCOMPARE(window.focusWidget(), print);

    print->setBusy(true);
    QCOMPARE(window.focusWidget(), next);
    // A modal dialog (the progress, then the preview) has the focus while the work runs.
    QDialog dialog(&window);
    dialog.show();
    if (userMovesFocus)
        other->setFocus();
    print->setBusy(false);
    dialog.close();
    QCOMPARE(window.focusWidget(), userMovesFocus ? other : static_cast<QWidget *>(print));
}

// A screen reader reads what the button shows now, also while its spinner hides the text.
void TestDocumentActions::busyButtonNameFollowsText()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *complete = new BusyButton(u"Complete Sale"_s);
    layout->addWidget(complete);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto name = [complete] { return QAccessible::queryAccessibleInterface(complete)->text(QAccessible::Name); };
    complete->setText(u"Complete Sale (3)"_s);
    QCOMPARE(name(), u"Complete Sale (3)"_s);
    complete->setBusy(true);
    QCOMPARE(name(), u"Complete Sale (3)"_s);
    complete->setBusy(false);
    complete->setText(u"Complete Sale (4)"_s);
    QCOMPARE(name(), u"Complete Sale (4)"_s);
}

// A dialog deleted without finishing (its parent window closed) still resumes its waiter.
void TestDocumentActions::dialogDeletedWhileAwaitedResumes()
{
    auto parent = std::make_unique<QWidget>();
    parent->show();
    auto *dialog = new QDialog(parent.get());
    auto waiting = runDialog(dialog);
    QVERIFY(!waiting.isReady());
    parent.reset();
    QTRY_VERIFY(waiting.isReady());
}

// A document made before its progress card is due, then a modal wait past that moment (the save
// dialog): the card's pending opening must not reach the finished wait's watcher.
void TestDocumentActions::documentReadyAtOnceThenAModalWait()
{
    QWidget view;
    view.show();
    QPromise<QByteArray> promise;
    promise.start();
    promise.addResult(QByteArray("%PDF-1.4"));
    promise.finish();
    bool done = false;
    auto saving = [&](QFuture<QByteArray> document) -> QCoro::Task<> {
        const std::optional<QByteArray> pdf = co_await awaitDocument(&view, u"Tax Summary"_s, std::move(document));
        QEventLoop modal;
        QTimer::singleShot(2 * DocumentProgressDelayMs, &modal, &QEventLoop::quit);
        modal.exec();
        done = pdf == QByteArray("%PDF-1.4");
    };
    QCoro::waitFor(saving(promise.future()));
    QVERIFY(done);
    QVERIFY(!view.findChild<DocumentProgressDialog *>() || !view.findChild<DocumentProgressDialog *>()->isVisible());
}

QTEST_MAIN(TestDocumentActions)
#include "tst_document_actions.moc"
