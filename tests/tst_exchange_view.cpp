// An exchange at the counter, keyboard only: the receipt found by its number, the goods given
// back chosen on the return form, F11 to the till with them above the cart, the new goods
// added, the difference paid, and both papers naming each other.
#include "providers/catalog_provider.h"
#include "providers/return_provider.h"
#include "providers/sale_provider.h"
#include "sections/sales/payment_panel.h"
#include "sections/sales/sale_cart_model.h"
#include "sections/sales/sale_form_dialog.h"
#include "sections/sales/sales_log_view.h"
#include "sections/sales/sales_section.h"
#include "services/return_service.h"
#include "services/sale_service.h"
#include "support/let_run.h"
#include "support/section_fixture.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "support/wait_or_end.h"
#include "theme/app_theme.h"
#include "utils/money.h"
#include "widgets/pdf_preview_dialog.h"
#include "widgets/scan_listener.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QCoroTask>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
constexpr int PersonsPauseMs = int(ScanListener::KeyGapMs) + 30;

// Types the text into the next input dialog shown, and Enter: it runs its own event loop.
void answerNextInput(const QString &text)
{
    QTimer::singleShot(0, [text] {
        QInputDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QInputDialog *>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return answerNextInput(text);
        auto *field = dialog->findChild<QLineEdit *>();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    });
}

QString pdfText(const QByteArray &pdf, const QString &name)
{
    const QString path = QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u'/' + name + u".pdf"_s;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(pdf);
    file.close();
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None)
        return {};
    QString text;
    for (int page = 0; page < doc.pageCount(); ++page)
        text += doc.getAllText(page).text() + u'\n';
    return text;
}
} // namespace

class TstExchangeView : public QObject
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

    void anExchangeByKeyboard();
    void theTillAsksForTheReceipt();

private:
    // 5 Kg of rice (₹44.00 a Kg) sold for ₹220.00 cash; oil (₹110.00) in stock.
    QString sellRice();
    SalesSection *showSection();
    // The new goods typed into the till: the item, Enter, the quantity, Enter.
    void addLine(SaleFormDialog *form, const QString &search, const QString &qty);

    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
    QTemporaryDir home_;
};

QString TstExchangeView::sellRice()
{
    const auto [riceId, riceLot] = TempStore::sync([] {
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s);
        const qint64 oil = StockFixture::item(u"Oil"_s, u"Nos"_s);
        StockFixture::purchase(oil, 10, 100);
        return std::pair{rice, StockFixture::purchase(rice, 20, 40)};
    });
    auto task = Providers::sale().addSaleTransaction(std::nullopt, {}, {{riceId, riceLot, 5, 44, 40, 10}}, {},
                                                     QDate::currentDate().toString(Qt::ISODate),
                                                     SalePayments{{{PaymentMode::Cash, 220}}, std::nullopt});
    return QCoro::waitFor(std::move(task)).first().transactionId;
}

SalesSection *TstExchangeView::showSection()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(1200, 800);
    auto *section = new SalesSection(window_.get());
    section->resize(window_->size());
    window_->show();
    waitOrEnd([] { return Providers::sale().isLoaded(); }, 10000, "Providers::sale().isLoaded()");
    letRun(Providers::catalog().load());
    waitOrEnd([] { return Providers::catalog().isLoaded(); }, 10000, "Providers::catalog().isLoaded()");
    QApplication::setActiveWindow(window_.get());
    return section;
}

void TstExchangeView::addLine(SaleFormDialog *form, const QString &search, const QString &qty)
{
    auto *itemPicker = form->findChild<QComboBox *>(u"saleItemPicker"_s);
    itemPicker->completer()->setCompletionMode(QCompleter::InlineCompletion);
    QTRY_VERIFY(itemPicker->lineEdit()->hasFocus());
    QTest::keyClicks(itemPicker->lineEdit(), search);
    QTest::keyClick(itemPicker->lineEdit(), Qt::Key_Return);
    auto *quantity = form->findChild<QLineEdit *>(u"saleQuantityField"_s);
    QTRY_VERIFY_WITH_TIMEOUT(quantity->hasFocus(), 10000);
    QTest::keyClicks(quantity, qty);
    QTest::keyClick(quantity, Qt::Key_Return, Qt::NoModifier, PersonsPauseMs);
}

void TstExchangeView::anExchangeByKeyboard()
{
    const QString sold = sellRice();
    SalesSection *section = showSection();

    // The receipt's number into "Find receipt", Enter: its return form.
    auto *find = section->findChild<QLineEdit *>(u"findReceiptField"_s);
    find->setFocus();
    QTest::keyClicks(find, sold);
    QTest::keyClick(find, Qt::Key_Return);
    QWidget *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = StockUi::topLevel<QWidget>(u"returnDialog"_s)), 10000);
    QApplication::setActiveWindow(dialog);
    auto *lines = dialog->findChild<QTableWidget *>(u"returnLines"_s);
    QTRY_VERIFY_WITH_TIMEOUT(lines->hasFocus() && lines->rowCount() == 1, 10000);
    auto *exchange = dialog->findChild<QPushButton *>(u"exchangeButton"_s);
    QCOMPARE(exchange->accessibleName().isEmpty() ? exchange->text() : exchange->accessibleName(), u"Exchange"_s);
    QCOMPARE(exchange->toolTip(), u"Exchange (F11)"_s);
    // 2 Kg back, typed over the quantity's 0; the reason typed; F11.
    QTest::keyClick(lines, Qt::Key_2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(lines->item(0, 3)->text(), u"2"_s);
    auto *reason = dialog->findChild<QComboBox *>(u"returnReason"_s);
    reason->setFocus();
    QTRY_VERIFY(reason->hasFocus());
    QTest::keyClicks(reason->lineEdit(), u"Wrong item"_s);
    QTest::keyClick(reason, Qt::Key_F11);

    // The till, with the rice given back above the cart (2 Kg, ₹88.00).
    QPointer<SaleFormDialog> form;
    QTRY_VERIFY_WITH_TIMEOUT((form = StockUi::topLevel<SaleFormDialog>(u"saleFormDialog"_s)), 10000);
    QApplication::setActiveWindow(form);
    QVERIFY(form->exchange());
    QCOMPARE(form->exchange()->refundPaise, 8800);
    auto *returned = form->findChild<QLabel *>(u"exchangeReturned"_s);
    QVERIFY(returned->isVisible());
    QVERIFY2(returned->accessibleName().contains(u"Returned against %1: 2 Kg Rice minus ₹88.00"_s.arg(sold)),
             qPrintable(returned->accessibleName()));
    // One oil (₹110.00): ₹22.00 to pay, asked of the payment panel alone.
    addLine(form, u"Oil"_s, u"1"_s);
    QTRY_COMPARE(form->cart()->rowCount(), 1);
    QCOMPARE(form->differencePaise(), 2200);
    QVERIFY(form->paymentPanel()->isVisible());
    QCOMPARE(form->paymentPanel()->payment().parts.first().amount, 22.0);
    QCOMPARE(form->findChild<QPushButton *>(u"completeSaleButton"_s)->text(), u"Complete Exchange (1)"_s);
    QTest::keyClick(form->findChild<QComboBox *>(u"saleItemPicker"_s), Qt::Key_Return, Qt::ControlModifier);

    // The receipt first, naming the credit note; then the credit note, naming the sale.
    PdfPreviewDialog *receipt = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((receipt = StockUi::topLevel<PdfPreviewDialog>(u"receiptDialog"_s)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(receipt->isReady(), 10000);
    const auto written = TempStore::sync([&] { return ReturnService::instance().returnsOf(sold); });
    QCOMPARE(written.size(), 1);
    const SaleReturn &note = written.first();
    const QString newSale = note.exchangeTransactionId;
    QVERIFY(!newSale.isEmpty());
    const QString receiptText = pdfText(receipt->pdf(), u"exchange-receipt"_s);
    QVERIFY2(receiptText.contains(u"Exchange against "_s + note.returnNumber), qPrintable(receiptText));
    QVERIFY2(receiptText.contains(u"Exchange"_s) && receiptText.contains(u"88.00"_s), qPrintable(receiptText));
    QTest::keyClick(receipt, Qt::Key_Escape);
    PdfPreviewDialog *creditNote = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((creditNote = StockUi::topLevel<PdfPreviewDialog>(u"creditNoteDocument"_s)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(creditNote->isReady(), 10000);
    const QString noteText = pdfText(creditNote->pdf(), u"exchange-credit-note"_s);
    QVERIFY2(noteText.contains(u"Exchange for "_s + newSale), qPrintable(noteText));
    QVERIFY2(noteText.contains(u"Settled by exchange"_s), qPrintable(noteText));
    QTest::keyClick(creditNote, Qt::Key_Escape);
    QTRY_VERIFY(!StockUi::topLevel<PdfPreviewDialog>(u"creditNoteDocument"_s));

    // The store: the sale paid ₹88.00 by exchange and ₹22.00 in cash; the refund all by exchange.
    const SalePayments paid = TempStore::sync([&] { return SaleService::instance().getPayment(newSale); });
    QCOMPARE(paid.parts.size(), 2);
    QCOMPARE(paid.parts.at(0).mode, PaymentMode::Exchange);
    QCOMPARE(toPaise(paid.parts.at(0).amount), 8800);
    QCOMPARE(paid.parts.at(1).mode, PaymentMode::Cash);
    QCOMPARE(toPaise(paid.parts.at(1).amount), 2200);
    QCOMPARE(note.refunds.size(), 1);
    QCOMPARE(note.refunds.first().mode, PaymentMode::Exchange);

    // The log: the new sale on top says what it was exchanged against; the old one its return.
    QAbstractItemModel *model = section->model();
    QTRY_COMPARE(model->rowCount(), 2);
    QTRY_VERIFY(model->index(0, 0)
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .contains(u"Exchange against "_s + note.returnNumber));
    QTRY_VERIFY(model->index(1, 0).data(Qt::AccessibleTextRole).toString().contains(u"exchanged for "_s + newSale));
}

// F11 at the till asks for the receipt; the return form opened from there only exchanges.
void TstExchangeView::theTillAsksForTheReceipt()
{
    const QString sold = sellRice();
    showSection();
    auto *form = new SaleFormDialog(window_.get());
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->open();
    QApplication::setActiveWindow(form);
    QPointer<SaleFormDialog> guard(form);
    QTRY_VERIFY(form->findChild<QComboBox *>(u"saleItemPicker"_s)->lineEdit()->hasFocus());
    answerNextInput(sold.toLower());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    QWidget *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = StockUi::topLevel<QWidget>(u"returnDialog"_s)), 10000);
    QApplication::setActiveWindow(dialog);
    QVERIFY(!dialog->findChild<QPushButton *>(u"returnButton"_s)->isVisible());
    auto *lines = dialog->findChild<QTableWidget *>(u"returnLines"_s);
    QTRY_VERIFY_WITH_TIMEOUT(lines->hasFocus() && lines->rowCount() == 1, 10000);
    QTest::keyClick(lines, Qt::Key_5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(lines->item(0, 3)->text(), u"5"_s);
    auto *reason = dialog->findChild<QComboBox *>(u"returnReason"_s);
    reason->setFocus();
    QTRY_VERIFY(reason->hasFocus());
    QTest::keyClicks(reason->lineEdit(), u"Changed mind"_s);
    QTest::keyClick(reason, Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(guard && guard->exchange(), 10000);
    QApplication::setActiveWindow(form);
    // All 5 Kg back (₹220.00) for one oil (₹110.00): ₹110.00 refund due, no payment asked.
    addLine(form, u"Oil"_s, u"1"_s);
    QTRY_COMPARE(form->cart()->rowCount(), 1);
    QCOMPARE(form->differencePaise(), -11000);
    QVERIFY(!form->paymentPanel()->isVisible());
    const QString total = form->findChild<QLabel *>(u"saleTotal"_s)->accessibleName();
    QVERIFY2(total.contains(u"returned minus ₹220.00, Refund due ₹110.00"_s), qPrintable(total));
    QTest::keyClick(form->findChild<QComboBox *>(u"saleItemPicker"_s), Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 10000);
    const auto written = TempStore::sync([&] { return ReturnService::instance().returnsOf(sold); });
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().refunds.size(), 2);
    QCOMPARE(written.first().refunds.at(0).mode, PaymentMode::Exchange);
    QCOMPARE(written.first().refunds.at(0).amountPaise, 11000);
    QCOMPARE(written.first().refunds.at(1).mode, PaymentMode::Cash);
    QCOMPARE(written.first().refunds.at(1).amountPaise, 11000);
}

QTEST_MAIN(TstExchangeView)
#include "tst_exchange_view.moc"
