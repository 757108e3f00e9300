// Finding a sale in the log by its receipt number, its buyer or its amount, and what a card
// says of when and how it was paid.
#include "providers/sale_provider.h"
#include "sections/sales/sales_log_view.h"
#include "sections/sales/sales_section.h"
#include "services/buyer_service.h"
#include "services/sale_service.h"
#include "support/section_fixture.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "support/wait_or_end.h"
#include "theme/app_theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TstSalesSearch : public QObject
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

    void findsBySearchField_data();
    void findsBySearchField();
    void ctrlFAndTheCards();

private:
    // Three sales of today: ASHA's 12.00 in cash, 25.00 by UPI, 7.00 in cash.
    QStringList sellThree();
    SalesSection *showSection();

    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
    QTemporaryDir home_;
};

QStringList TstSalesSearch::sellThree()
{
    // Lines from no lot: each sold at the rate the case gives.
    const auto [itemId, ashaId] = TempStore::sync([] {
        const qint64 rice = StockFixture::item(u"Rice"_s, u"kg"_s);
        return std::pair{rice, BuyerService::instance().getOrCreate(u"ASHA"_s).id};
    });
    const qint64 item = itemId, asha = ashaId;
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QStringList receipts;
    const auto sell = [&](std::optional<qint64> buyer, const QString &name, double qty, double price,
                          PaymentMode mode) {
        auto task = Providers::sale().addSaleTransaction(buyer, name, {{item, 0, qty, price, 5, 0}}, {}, today,
                                                         SalePayments{{{mode, qty * price}}, std::nullopt});
        receipts << QCoro::waitFor(std::move(task)).first().receiptNumber;
    };
    sell(asha, u"ASHA"_s, 1, 12, PaymentMode::Cash);
    sell(std::nullopt, {}, 2, 12.5, PaymentMode::Upi);
    sell(std::nullopt, {}, 1, 7, PaymentMode::Cash);
    return receipts;
}

SalesSection *TstSalesSearch::showSection()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(1200, 800);
    auto *section = new SalesSection(window_.get());
    section->resize(window_->size());
    new QAbstractItemModelTester(section->foundModel(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 section);
    window_->show();
    waitOrEnd([] { return Providers::sale().isLoaded(); }, 10000, "Providers::sale().isLoaded()");
    return section;
}

void TstSalesSearch::findsBySearchField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("found"); // which of the three sales, newest first
    QTest::addColumn<QString>("note");
    QTest::newRow("the buyer, any case") << u"asha"_s << QList<int>{0} << u"1 sale matches \u201Casha\u201D"_s;
    QTest::newRow("an amount") << u"25.00"_s << QList<int>{1} << u"1 sale matches \u201C25.00\u201D"_s;
    QTest::newRow("the end of a receipt number")
        << u"-0003"_s << QList<int>{2} << u"1 sale matches \u201C-0003\u201D"_s;
    // Read by its number rather than down the log; typed in any case.
    const QString second = u"ds-%1-0002"_s.arg(QDate::currentDate().toString(u"yyyyMMdd"_s));
    QTest::newRow("a whole receipt number")
        << second << QList<int>{1} << u"1 sale matches \u201C%1\u201D"_s.arg(second);
    QTest::newRow("the day's receipts") << u"DS-"_s << QList<int>{2, 1, 0} << u"3 sales match \u201CDS-\u201D"_s;
    QTest::newRow("a wildcard is a character") << u"%"_s << QList<int>{} << u"No sale matches \u201C%\u201D"_s;
    QTest::newRow("nothing") << u"zzz"_s << QList<int>{} << u"No sale matches \u201Czzz\u201D"_s;
}

void TstSalesSearch::findsBySearchField()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, found);
    QFETCH(QString, note);
    const QStringList receipts = sellThree();
    SalesSection *section = showSection();
    QTRY_COMPARE(section->model()->rowCount(), 3);
    auto *field = section->findChild<QLineEdit *>(u"salesSearchField"_s);
    QTRY_VERIFY(field->isVisible());
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    auto *label = section->findChild<QLabel *>(u"salesFoundNote"_s);
    QTRY_COMPARE(label->text(), note);
    QStringList shown, expected;
    for (int row = 0; row < section->foundModel()->rowCount(); ++row)
        shown << section->foundModel()->transactionAt(row).receiptNumber;
    for (int i : found)
        expected << receipts.at(i);
    QCOMPARE(shown, expected);
    auto *stack = section->findChild<QStackedWidget *>(u"salesLogStack"_s);
    QVERIFY(section->findChild<QWidget *>(u"salesFoundView"_s)->isVisible());
    // Cleared, the whole log is back.
    field->clear();
    QTRY_VERIFY(section->view()->isVisible());
    QCOMPARE(stack->currentWidget(), section->view());
}

void TstSalesSearch::ctrlFAndTheCards()
{
    sellThree();
    SalesSection *section = showSection();
    QTRY_COMPARE(section->model()->rowCount(), 3);
    section->view()->setFocus();
    QTRY_VERIFY(section->view()->hasFocus());
    QTest::keyClick(section->view(), Qt::Key_F, Qt::ControlModifier);
    auto *field = section->findChild<QLineEdit *>(u"salesSearchField"_s);
    QTRY_VERIFY(field->hasFocus());
    // Each card says when it was sold and how it was paid, in the log and among those found.
    QTRY_VERIFY(section->model()->isRead(1));
    const SaleTransaction &upi = section->model()->transactionAt(1);
    QCOMPARE(upi.paymentModes(), u"UPI"_s);
    QVERIFY2(QRegularExpression(u"^[0-2][0-9]:[0-5][0-9]$"_s).match(upi.soldAt).hasMatch(), qPrintable(upi.soldAt));
    const QString spoken = section->model()->index(1).data(Qt::AccessibleTextRole).toString();
    QVERIFY2(spoken.contains(u", "_s + upi.soldAt + u", UPI, "_s), qPrintable(spoken));
    QTest::keyClicks(field, u"25"_s);
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(section->foundModel()->rowCount(), 1);
    QCOMPARE(section->foundModel()->transactionAt(0).paymentModes(), u"UPI"_s);
    QCOMPARE(section->foundModel()->transactionAt(0).soldAt, upi.soldAt);
}

QTEST_MAIN(TstSalesSearch)
#include "tst_sales_search.moc"
