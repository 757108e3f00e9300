#include "providers/buyer_provider.h"
#include "providers/providers.h"
#include "sections/customers/account_models.h"
#include "sections/customers/buyer_account_dialog.h"
#include "sections/customers/buyer_table_model.h"
#include "sections/customers/customers_section.h"
#include "sections/customers/dues_report_dialog.h"
#include "services/account_service.h"
#include "services/buyer_service.h"
#include "services/sale_service.h"
#include "support/section_fixture.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "support/wait_or_end.h"
#include "theme/app_theme.h"
#include "widgets/text_field.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString daysAgo(int days)
{
    return QDate::currentDate().addDays(-days).toString(Qt::ISODate);
}

} // namespace

class TstBuyerAccount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::apply(*qApp, false); }
    void init()
    {
        fixture_.setUp();
        user_ = StockUi::signIn(u"counter"_s, u"shop_operator"_s);
        // ASHA owes 100.30, RAVI 7.00, ZED nothing.
        TempStore::sync([user = user_] {
            const qint64 item = StockFixture::item(u"Rice"_s);
            for (const auto &[name, amounts] : {std::pair{u"ASHA"_s, QList<double>{100.10, 0.20}},
                                                std::pair{u"RAVI"_s, QList<double>{7.0}},
                                                std::pair{u"ZED"_s, QList<double>{}}}) {
                const qint64 buyer = BuyerService::instance().getOrCreate(name).id;
                for (double amount : amounts)
                    SaleService::instance().addSaleTransaction(buyer, name, {{item, 0, 1, amount, 0, 0}}, {}, daysAgo(3),
                                                               user, {{{PaymentMode::Credit, amount}}, std::nullopt});
            }
        });
    }
    void cleanup()
    {
        fixture_.tearDown(window_);
    }

    // An operator, keyboard only: sorts the register by dues, opens the top buyer's account
    // with Enter, receives part of the dues, and is asked before taking more than is owed.
    void receivePaymentByKeyboard()
    {
        CustomersSection *section = showSection();
        QTRY_COMPARE(section->model()->rowCount(), 3);
        auto *sort = section->findChild<QComboBox *>(u"buyersSortPicker"_s);
        sort->setFocus();
        QTest::keyClick(sort, Qt::Key_Down);
        QTRY_COMPARE(section->model()->buyerAt(0).name, u"ASHA"_s);
        QCOMPARE(section->model()->buyerAt(1).name, u"RAVI"_s);
        QCOMPARE(section->model()->index(0, BuyerTableModel::Dues).data().toString(), u"₹100.30"_s);

        auto *table = section->findChild<QTableView *>(u"buyersTable"_s);
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Return);
        BuyerAccountDialog *account = nullptr;
        QTRY_VERIFY((account = StockUi::topLevel<BuyerAccountDialog>(u"buyerAccountDialog"_s)));
        new QAbstractItemModelTester(account->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, account);
        QTRY_VERIFY(account->isLoaded());
        QCOMPARE(account->model()->rowCount(), 2);
        QCOMPARE(account->findChild<QLabel *>(u"accountDues"_s)->text(), u"Dues ₹100.30"_s);

        const auto receive = [&](const QString &amount) -> QDialog * {
            // Shortcuts answer in the active window.
            QApplication::setActiveWindow(account);
            [&] { QTRY_VERIFY(account->isActiveWindow()); }();
            QTest::keyClick(account->table(), Qt::Key_R, Qt::ControlModifier);
            QDialog *form = nullptr;
            [&] { QTRY_VERIFY((form = StockUi::topLevel<QDialog>(u"receivePaymentDialog"_s))); }();
            if (!form)
                return nullptr;
            auto *field = form->findChild<TextField *>(u"paymentAmountField"_s);
            field->lineEdit()->setFocus();
            field->lineEdit()->selectAll();
            QTest::keyClicks(field->lineEdit(), amount);
            // The mode by keyboard: Tab to it, Down to UPI.
            QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
            auto *mode = form->findChild<QComboBox *>(u"paymentModePicker"_s);
            QTest::keyClick(mode, Qt::Key_Down);
            QTest::keyClick(field->lineEdit(), Qt::Key_Return);
            return form;
        };
        QVERIFY(receive(u"40.30"_s));
        QTRY_COMPARE(account->findChild<QLabel *>(u"accountDues"_s)->text(), u"Dues ₹60.00"_s);
        QTRY_VERIFY(!StockUi::topLevel<QDialog>(u"receivePaymentDialog"_s));
        QCOMPARE(account->model()->rowCount(), 3);
        QCOMPARE(account->model()->entryAt(0).mode, PaymentMode::Upi);
        QTRY_COMPARE(section->model()->index(0, BuyerTableModel::Dues).data().toString(), u"₹60.00"_s);

        // More than is owed: asked first; "Cancel" (focused) writes nothing.
        QDialog *form = receive(u"75"_s);
        QVERIFY(form);
        QDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = StockUi::topLevel<QDialog>(u"confirmDialog"_s)));
        QCOMPARE(confirm->findChild<QLabel *>(u"confirmMessage"_s)->text(),
                 u"₹75.00 is more than the dues of ₹60.00. Receive it anyway?"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!StockUi::topLevel<QDialog>(u"confirmDialog"_s));
        QVERIFY(form->isVisible());
        const qint64 payments =
            TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM buyer_payments"_s).toLongLong(); });
        QCOMPARE(payments, 1);
        // An operator is offered no reversal.
        QCOMPARE(account->model()->columnCount(), int(AccountTableModel::Actions));
    }

    void duesReportAgreesWithAccounts()
    {
        window_ = std::make_unique<QWidget>();
        window_->show();
        DuesReportDialog *report = openDuesReport(window_.get());
        new QAbstractItemModelTester(report->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, report);
        QTRY_VERIFY(report->isLoaded());
        // Two buyers and the totals.
        QCOMPARE(report->model()->rowCount(), 3);
        QCOMPARE(report->model()->index(0, DuesTableModel::Buyer).data().toString(), u"ASHA"_s);
        QCOMPARE(report->model()->index(0, DuesTableModel::Age0).data().toString(), u"₹100.30"_s);
        QCOMPARE(report->model()->index(2, DuesTableModel::Age0).data().toString(), u"₹107.30"_s);
        QCOMPARE(report->findChild<QLabel *>(u"duesSummary"_s)->text(),
                 u"2 buyers owe ₹107.30 in all, as of %1."_s.arg(QDate::currentDate().toString(u"dd MMM yyyy"_s)));
    }

    void oneBuyerOwes()
    {
        TempStore::sync([user = user_] {
            const qint64 ravi = BuyerService::instance().getOrCreate(u"RAVI"_s).id;
            AccountService::instance().receivePayment(ravi, 7.0, PaymentMode::Cash, daysAgo(0), {}, user);
        });
        window_ = std::make_unique<QWidget>();
        window_->show();
        DuesReportDialog *report = openDuesReport(window_.get());
        QTRY_VERIFY(report->isLoaded());
        QCOMPARE(report->findChild<QLabel *>(u"duesSummary"_s)->text(),
                 u"1 buyer owes ₹100.30 in all, as of %1."_s.arg(QDate::currentDate().toString(u"dd MMM yyyy"_s)));
    }

private:
    CustomersSection *showSection()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(1100, 700);
        auto *section = new CustomersSection(window_.get());
        section->resize(window_->size());
        new QAbstractItemModelTester(section->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, section);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        waitOrEnd([] { return Providers::buyer().isLoaded(); }, 10000, "Providers::buyer().isLoaded()");
        return section;
    }

    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
    qint64 user_ = 0;
};

QTEST_MAIN(TstBuyerAccount)
#include "tst_buyer_account.moc"
