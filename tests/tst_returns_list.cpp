// The Returns tab of the sales section: every return newest first, followed as returns are
// written, found by number, exported; a credit note or a receipt opened again and the Reprint
// dialog, each marked "Reprint" on the paper; and the admin's "Return days" in Settings.
#include "providers/auth_provider.h"
#include "providers/return_log_provider.h"
#include "providers/return_provider.h"
#include "providers/sale_provider.h"
#include "sections/sales/reprint_dialog.h"
#include "sections/sales/returns_view.h"
#include "sections/sales/sales_section.h"
#include "sections/settings/settings_dialog.h"
#include "services/buyer_service.h"
#include "services/database_service.h"
#include "support/section_fixture.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/task_failure.h"
#include "support/temp_store.h"
#include "support/wait_or_end.h"
#include "theme/app_theme.h"
#include "utils/csv_export.h"
#include "widgets/pdf_preview_dialog.h"
#include "widgets/text_field.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The words of a document, written to build/test-documents/ to be looked at.
QString pdfWords(const QString &name, const QByteArray &pdf)
{
    QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
    const QString path = QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u'/' + name + u".pdf"_s;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size())
        qFatal("cannot write %s", qPrintable(path));
    out.close();
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    if (!text.waitForFinished(30000))
        qFatal("pdftotext failed");
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

QStringList cells(const QAbstractItemModel *model, int row, int columns)
{
    QStringList out;
    for (int c = 0; c < columns; ++c)
        out << model->index(row, c).data().toString();
    return out;
}

} // namespace

class TstReturnsList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppTheme::apply(*qApp, false);
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toLocal8Bit());
    }
    void init()
    {
        fixture_.setUp();
        StockUi::signIn(u"admin"_s, u"admin"_s);
    }
    void cleanup() { fixture_.tearDown(window_); }

    void listsFindsAndExportsTheReturns();
    void reprintsAreMarked();
    void returnDaysAreAnAdminsSetting();

private:
    // Two sales, and two returns of them: part of the first (two of its lines, in part), the
    // whole of the second, to a buyer.
    void sellAndReturn();
    SalesSection *showSection();

    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
    QTemporaryDir home_;
    QList<Sale> firstSale_;
    QList<Sale> secondSale_;
    SaleReturn partial_;
    SaleReturn whole_;
};

void TstReturnsList::sellAndReturn()
{
    const auto [riceId, riceLot, oilId, oilLot, buyer] = TempStore::sync([] {
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s);
        const qint64 oil = StockFixture::item(u"Oil"_s, u"Nos"_s);
        const qint64 ravi = BuyerService::instance().getOrCreate(u"RAVI"_s).id;
        return std::tuple{rice, StockFixture::purchase(rice, 20, 40), oil, StockFixture::purchase(oil, 10, 100), ravi};
    });
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // At the lots' cost and the items' margin: rice 44.00 a kg, oil 110.00 a piece.
    firstSale_ = QCoro::waitFor(Providers::sale().addSaleTransaction(
        std::nullopt, {}, {{riceId, riceLot, 5, 44, 40, 10}, {oilId, oilLot, 3, 110, 100, 10}}, {}, today,
        SalePayments{{{PaymentMode::Cash, 550}}, std::nullopt}));
    secondSale_ = QCoro::waitFor(
        Providers::sale().addSaleTransaction(buyer, u"RAVI"_s, {{riceId, riceLot, 1, 44, 40, 10}}, {}, today,
                                             SalePayments{{{PaymentMode::Upi, 44}}, std::nullopt}));
    const auto giveBack = [](const QString &txn, QList<ReturnLineRequest> lines, const QString &reason) {
        SaleReturnRequest request;
        request.transactionId = txn;
        request.lines = lines;
        request.reason = reason;
        return QCoro::waitFor(Providers::returns().addReturn(request));
    };
    partial_ =
        giveBack(firstSale_.first().transactionId, {{firstSale_.at(0).id, 2}, {firstSale_.at(1).id, 1}}, u"Damaged"_s);
    whole_ = giveBack(secondSale_.first().transactionId, {{secondSale_.first().id, 1}}, u"Changed mind"_s);
}

SalesSection *TstReturnsList::showSection()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(1300, 800);
    auto *section = new SalesSection(window_.get());
    section->resize(window_->size());
    window_->show();
    waitOrEnd([] { return Providers::sale().isLoaded(); }, 10000, "Providers::sale().isLoaded()");
    auto *tabs = section->findChild<QTabBar *>(u"salesTabs"_s);
    tabs->setCurrentIndex(tabs->count() - 1);
    if (tabs->tabText(tabs->currentIndex()) != u"Returns"_s)
        qFatal("no Returns tab");
    waitOrEnd([] { return Providers::returnLog().isLoaded(); }, 10000, "Providers::returnLog().isLoaded()");
    return section;
}

void TstReturnsList::listsFindsAndExportsTheReturns()
{
    sellAndReturn();
    SalesSection *section = showSection();
    ReturnsView *view = section->returnsView();
    QAbstractItemModel *model = view->model();
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, view);
    new QAbstractItemModelTester(view->foundModel(), QAbstractItemModelTester::FailureReportingMode::QtTest, view);
    QTRY_COMPARE(model->rowCount(), 2);
    const QString day = QDate::currentDate().toString(u"dd MMM yyyy"_s);
    const int columns = SaleReturnsModel::Actions;
    // Newest first: the whole return, then the partial one.
    QStringList row = cells(model, 0, columns);
    QCOMPARE(row.at(SaleReturnsModel::CreditNote), whole_.returnNumber);
    QVERIFY2(row.at(SaleReturnsModel::Date).startsWith(day + u", "_s), qPrintable(row.at(SaleReturnsModel::Date)));
    QCOMPARE(row.mid(SaleReturnsModel::Receipt),
             (QStringList{secondSale_.first().transactionId, u"RAVI"_s, u"1 line · 1 Kg"_s, u"₹44.00"_s, u"UPI"_s,
                          u"Changed mind"_s, u"admin"_s}));
    row = cells(model, 1, columns);
    QCOMPARE(row.at(SaleReturnsModel::CreditNote), partial_.returnNumber);
    QCOMPARE(row.mid(SaleReturnsModel::Receipt),
             (QStringList{firstSale_.first().transactionId, u"—"_s, u"2 lines · 2 Kg + 1 Nos"_s, u"₹198.00"_s,
                          u"Cash"_s, u"Damaged"_s, u"admin"_s}));

    // The file: the columns as shown, money with two decimals, the moment as a timestamp.
    const QByteArray csv = csvBytes(csvTableFromModel(*model, {SaleReturnsModel::Actions}));
    const QStringList records = QString::fromUtf8(csv).remove(QChar(0xFEFF)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0), u"Credit Note,Date,Receipt,Buyer,Returned,Refund,Refund Mode,Reason,Made By"_s);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QVERIFY2(records.at(2).startsWith(partial_.returnNumber + u',' + today + u'T'), qPrintable(records.at(2)));
    QVERIFY2(records.at(2).endsWith(u"," + firstSale_.first().transactionId +
                                    u",,2 lines · 2 Kg + 1 Nos,198.00,Cash,"
                                    "Damaged,admin"_s),
             qPrintable(records.at(2)));

    // Written while the list is shown, elsewhere than this view: on top, the rows below kept.
    view->table()->setCurrentIndex(model->index(1, 0));
    SaleReturnRequest request;
    request.transactionId = firstSale_.first().transactionId;
    request.lines = {{firstSale_.at(1).id, 2}};
    request.reason = u"Expired"_s;
    request.goods = ReturnGoods::WriteOff;
    const SaleReturn third = QCoro::waitFor(Providers::returns().addReturn(request));
    QTRY_COMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, SaleReturnsModel::CreditNote).data().toString(), third.returnNumber);
    QCOMPARE(model->index(0, SaleReturnsModel::Reason).data().toString(), u"Expired · Written off"_s);
    QCOMPARE(view->table()->currentIndex().row(), 2);

    // On paper: the returns of today, newest first, counted and summed (198.00 + 44.00 + 220.00).
    QFuture<QByteArray> document = Providers::returnLog().returnsPdf(today, today, day);
    document.waitForFinished();
    const QString words = pdfWords(u"returns-list"_s, document.result());
    for (const QString &expected : {QString(u"RETURNS — "_s + day), third.returnNumber, whole_.returnNumber,
                                    partial_.returnNumber, u"Expired · Written"_s, u"TOTAL 3 returns 462.00"_s})
        QVERIFY2(words.contains(expected), qPrintable(expected + u" not in: "_s + words));
    QVERIFY(words.indexOf(third.returnNumber) < words.indexOf(partial_.returnNumber));
    document = Providers::returnLog().returnsPdf(u"2000-01-01"_s, u"2000-01-31"_s, u"January 2000"_s);
    document.waitForFinished();
    QVERIFY(!pdfWords(u"returns-list-empty"_s, document.result()).contains(third.returnNumber));

    // Found by the receipt's number, typed in lower case: its two returns.
    QLineEdit *search = view->searchField();
    QVERIFY(search->isVisible());
    QTest::keyClicks(search, firstSale_.first().transactionId.toLower());
    QTest::keyClick(search, Qt::Key_Return);
    QTRY_COMPARE(view->foundModel()->rowCount(), 2);
    QTRY_VERIFY(view->foundTable()->isVisible());
    QCOMPARE(view->foundModel()->index(0, 0).data().toString(), third.returnNumber);
    QCOMPARE(view->foundModel()->index(1, 0).data().toString(), partial_.returnNumber);
    QCOMPARE(view->findChild<QLabel *>(u"returnsFoundNote"_s)->text(),
             u"2 returns match \u201C%1\u201D"_s.arg(firstSale_.first().transactionId.toLower()));
    search->clear();
    QTRY_VERIFY(view->table()->isVisible());
}

void TstReturnsList::reprintsAreMarked()
{
    sellAndReturn();
    SalesSection *section = showSection();
    ReturnsView *view = section->returnsView();
    QTRY_COMPARE(view->model()->rowCount(), 2);

    // A row's credit note, opened again: marked on the paper.
    QVERIFY(StockUi::clickRowAction(view->table(), 1, SaleReturnsModel::Actions, SaleReturnsModel::CreditNoteAction));
    QTRY_VERIFY(StockUi::topLevel<PdfPreviewDialog>(u"creditNoteDocument"_s));
    auto *note = StockUi::topLevel<PdfPreviewDialog>(u"creditNoteDocument"_s);
    QTRY_VERIFY(note->isReady());
    const QString noteWords = pdfWords(u"credit-note-reprint-from-list"_s, note->pdf());
    QVERIFY2(noteWords.contains(u"Credit Note "_s + partial_.returnNumber), qPrintable(noteWords));
    QVERIFY(noteWords.contains(u"Reprint"_s));
    note->reject();
    QTRY_VERIFY(!StockUi::topLevel<PdfPreviewDialog>(u"creditNoteDocument"_s));

    // The Reprint dialog, from the keyboard: a number that names nothing is said on the field,
    // a receipt's number opens the receipt, marked.
    QApplication::setActiveWindow(window_.get());
    QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(StockUi::topLevel<ReprintDialog>(u"reprintDialog"_s));
    auto *dialog = StockUi::topLevel<ReprintDialog>(u"reprintDialog"_s);
    QLineEdit *number = dialog->numberField()->lineEdit();
    QTRY_VERIFY(number->hasFocus());
    QTest::keyClicks(number, u"ds-19990101-0001"_s);
    QTest::keyClick(number, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(dialog->numberField()->error(), u"There is no receipt DS-19990101-0001"_s);
    number->clear();
    QTest::keyClicks(number, firstSale_.first().transactionId.toLower());
    QTest::keyClick(number, Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(StockUi::topLevel<PdfPreviewDialog>(u"receiptDialog"_s));
    auto *receipt = StockUi::topLevel<PdfPreviewDialog>(u"receiptDialog"_s);
    QTRY_VERIFY(receipt->isReady());
    const QString receiptWords = pdfWords(u"receipt-reprint-from-dialog"_s, receipt->pdf());
    QVERIFY2(receiptWords.contains(firstSale_.first().receiptNumber), qPrintable(receiptWords));
    QCOMPARE(receiptWords.count(u"Reprint"_s), 2); // both copies of the A4 receipt
    receipt->reject();
    QTRY_VERIFY(!StockUi::topLevel<PdfPreviewDialog>(u"receiptDialog"_s));

    // A credit note's number in Find receipt opens its reprint, not a return.
    auto *find = section->findChild<QLineEdit *>(u"findReceiptField"_s);
    find->setFocus();
    QTest::keyClicks(find, whole_.returnNumber);
    QTest::keyClick(find, Qt::Key_Return);
    QTRY_VERIFY(StockUi::topLevel<PdfPreviewDialog>(u"creditNoteDocument"_s));
    QTRY_VERIFY(StockUi::topLevel<PdfPreviewDialog>(u"creditNoteDocument"_s)->isReady());
    QVERIFY(pdfWords(u"credit-note-reprint-from-find"_s,
                     StockUi::topLevel<PdfPreviewDialog>(u"creditNoteDocument"_s)->pdf())
                .contains(u"Reprint"_s));
}

void TstReturnsList::returnDaysAreAnAdminsSetting()
{
    const auto stored = [] {
        return TempStore::sync([] { return DatabaseService::instance().getSetting(u"operator_return_days"_s); });
    };
    window_ = std::make_unique<QWidget>();
    window_->resize(1000, 800);
    window_->show();
    // An admin's Settings: 7 until set, then what was typed.
    auto *settings = new SettingsDialog(window_.get(), true);
    settings->open();
    auto *days = settings->findChild<QSpinBox *>(u"returnDaysBox"_s);
    QVERIFY(days);
    QCOMPARE(days->accessibleName(), u"Return days"_s);
    QTRY_VERIFY(days->isEnabled());
    QCOMPARE(days->value(), 7);
    days->setFocus();
    days->selectAll();
    QTest::keyClicks(days, u"10"_s);
    QTest::keyClick(days, Qt::Key_Tab);
    QTRY_COMPARE(stored(), std::optional<QString>(u"10"_s));
    QCOMPARE(QCoro::waitFor(Providers::returns().operatorReturnDays()), 10);
    settings->close();

    // An operator's Settings have no such field, and the holder refuses the operator.
    StockUi::signIn(u"arun"_s, u"shop_operator"_s);
    auto *operatorSettings = new SettingsDialog(window_.get(), false);
    QVERIFY(!operatorSettings->findChild<QSpinBox *>(u"returnDaysBox"_s));
    delete operatorSettings;
    QVERIFY(!failureOf(Providers::returns().setOperatorReturnDays(30)).isEmpty());
    QCOMPARE(stored(), std::optional<QString>(u"10"_s));
}

QTEST_MAIN(TstReturnsList)
#include "tst_returns_list.moc"
