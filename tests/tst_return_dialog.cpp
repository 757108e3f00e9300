#include "providers/providers.h"
#include "providers/sale_provider.h"
#include "sections/sales/sales_section.h"
#include "services/sale_service.h"
#include "support/section_fixture.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "support/wait_or_end.h"
#include "utils/date_utils.h"
#include "widgets/text_field.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

class TstReturnDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fixture_.setUp();
        StockUi::signIn(u"admin"_s, u"admin"_s);
    }
    void cleanup() { fixture_.tearDown(window_); }

    // From the keyboard: the receipt typed into "Find receipt", one of two back, the reason typed,
    // Ctrl+Enter; then cash paid out for tea. The store holds both, the refund in cash.
    void aReceiptReturnedFromTheKeyboard()
    {
        const QString receipt = TempStore::sync([] {
            const qint64 dal = StockFixture::item(u"Toor Dal"_s, u"Nos"_s, 50.0);
            const qint64 lot = StockFixture::purchase(dal, 10, 40.0);
            return SaleService::instance()
                .addSaleTransaction(std::nullopt, {}, {{dal, lot, 2, 60.0, 40.0, 50.0}}, {}, todayStr(), 1)
                .first()
                .transactionId;
        });
        window_ = std::make_unique<QWidget>();
        window_->resize(1300, 800);
        auto *section = new SalesSection(window_.get());
        section->resize(window_->size());
        window_->show();
        waitOrEnd([] { return Providers::sale().isLoaded(); }, 10000, "Providers::sale().isLoaded()");

        auto *find = section->findChild<QLineEdit *>(u"findReceiptField"_s);
        QVERIFY(find);
        find->setFocus();
        QTest::keyClicks(find, receipt.toLower());
        QTest::keyClick(find, Qt::Key_Return);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = StockUi::topLevel<QDialog>(u"returnDialog"_s)));
        auto *lines = dialog->findChild<QTableWidget *>(u"returnLines"_s);
        auto *save = dialog->findChild<QPushButton *>(u"returnButton"_s);
        QTRY_VERIFY(save->isEnabled());
        QCOMPARE(lines->rowCount(), 1);
        QCOMPARE(lines->item(0, 2)->text(), u"2 Nos"_s);
        QCOMPARE(lines->item(0, 3)->text(), u"0"_s);
        // Without a reason, nothing is written.
        lines->item(0, 3)->setText(u"1"_s);
        QTest::keyClick(lines, Qt::Key_Return, Qt::ControlModifier);
        auto *error = dialog->findChild<QLabel *>(u"returnError"_s);
        QTRY_COMPARE(error->text(), u"Enter the reason for the return"_s);
        auto *reason = dialog->findChild<QComboBox *>(u"returnReason"_s);
        reason->setFocus();
        QTest::keyClicks(reason, u"Changed mind"_s);
        QTest::keyClick(reason, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!StockUi::topLevel<QDialog>(u"returnDialog"_s));
        QTRY_VERIFY(StockUi::topLevel<QDialog>(u"creditNoteDocument"_s));
        const auto [refund, mode] = TempStore::sync([] {
            const Rows rows = TempStore::db().rawQuery(
                u"SELECT r.refund_paise, f.mode FROM sale_returns r JOIN sale_return_refunds f ON f.return_id = r.id"_s);
            return std::pair{rows.value(0).toInt(u"refund_paise"_s), rows.value(0).toText(u"mode"_s)};
        });
        QCOMPARE(refund, 6000);
        QCOMPARE(mode, u"cash"_s);
        StockUi::topLevel<QDialog>(u"creditNoteDocument"_s)->reject();

        section->findChild<QPushButton *>(u"cashMovementButton"_s)->click();
        QDialog *cash = nullptr;
        QTRY_VERIFY((cash = StockUi::topLevel<QDialog>(u"cashMovementDialog"_s)));
        cash->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(cash));
        auto *amount = cash->findChild<TextField *>(u"cashAmount"_s);
        QTest::keyClicks(amount->lineEdit(), u"50"_s);
        auto *why = cash->findChild<QComboBox *>(u"cashReason"_s);
        why->setFocus();
        QTest::keyClicks(why, u"Tea and snacks"_s);
        QTest::keyClick(why, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!StockUi::topLevel<QDialog>(u"cashMovementDialog"_s));
        QCOMPARE(TempStore::sync([] {
                     return TempStore::db()
                         .scalar(u"SELECT amount_paise FROM cash_movements WHERE direction = 'out' AND reason = "
                                 "'Tea and snacks'"_s)
                         .toLongLong();
                 }),
                 5000);
    }

    // A receipt's number scanned while the keyboard is on the log's buttons (not in Find receipt)
    // opens its return, as it would typed into Find receipt.
    void aScannedReceiptNumberOpensItsReturn()
    {
        const QString receipt = TempStore::sync([] {
            const qint64 dal = StockFixture::item(u"Toor Dal"_s, u"Nos"_s, 50.0);
            const qint64 lot = StockFixture::purchase(dal, 10, 40.0);
            return SaleService::instance()
                .addSaleTransaction(std::nullopt, {}, {{dal, lot, 2, 60.0, 40.0, 50.0}}, {}, todayStr(), 1)
                .first()
                .transactionId;
        });
        window_ = std::make_unique<QWidget>();
        window_->resize(1300, 800);
        auto *section = new SalesSection(window_.get());
        section->resize(window_->size());
        window_->show();
        waitOrEnd([] { return Providers::sale().isLoaded(); }, 10000, "Providers::sale().isLoaded()");
        QApplication::setActiveWindow(window_.get());
        auto *newSale = section->findChild<QPushButton *>(u"newSaleButton"_s);
        newSale->setFocus();
        QTRY_VERIFY(newSale->hasFocus());
        QTest::keyClicks(newSale, receipt);
        QTest::keyClick(newSale, Qt::Key_Return);
        QDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = StockUi::topLevel<QDialog>(u"returnDialog"_s)), 10000);
        QVERIFY(!StockUi::topLevel<QDialog>(u"saleFormDialog"_s));
        dialog->reject();
    }

    // An admin's tools (with Close Day) at the section's width in the window's first size (1300
    // less the navigation's 220): the count shows whole, and Find receipt shows a whole number.
    void theToolsFitAnAdminsDefaultWindow()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(1080, 800);
        auto *section = new SalesSection(window_.get());
        section->resize(window_->size());
        window_->show();
        waitOrEnd([] { return Providers::sale().isLoaded(); }, 10000, "Providers::sale().isLoaded()");
        TempStore::sync([] {
            const qint64 dal = StockFixture::item(u"Toor Dal"_s, u"Nos"_s, 50.0);
            const qint64 lot = StockFixture::purchase(dal, 10, 40.0);
            SaleService::instance().addSaleTransaction(std::nullopt, {}, {{dal, lot, 2, 60.0, 40.0, 50.0}}, {},
                                                       todayStr(), 1);
        });
        auto *badge = section->findChild<QLabel *>(u"transactionBadge"_s);
        QTRY_VERIFY(badge->isVisible());
        auto *closeDay = section->findChild<QPushButton *>(u"closeDayButton"_s);
        QVERIFY(closeDay->isVisible());
        auto *find = section->findChild<QLineEdit *>(u"findReceiptField"_s);
        QTRY_VERIFY(badge->width() >= badge->sizeHint().width());
        for (const QString &name : {u"cashMovementButton"_s, u"closeDayButton"_s, u"newSaleButton"_s}) {
            auto *button = section->findChild<QPushButton *>(name);
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(name));
        }
        const int number = find->fontMetrics().horizontalAdvance(u"DS-20270105-0001"_s);
        QVERIFY2(find->width() >= number + 16, qPrintable(u"%1 < %2"_s.arg(find->width()).arg(number + 16)));
    }

private:
    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
};

QTEST_MAIN(TstReturnDialog)
#include "tst_return_dialog.moc"
