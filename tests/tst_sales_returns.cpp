// A transaction's returns under its card in the sales log: read with the log, and listed again
// when a return is written while the log is shown.
#include "providers/return_provider.h"
#include "providers/sale_provider.h"
#include "sections/sales/sales_log_view.h"
#include "sections/sales/sales_section.h"
#include "support/section_fixture.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "support/wait_or_end.h"
#include "theme/app_theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TstSalesReturns : public QObject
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

    void returnsStandUnderTheCard();

private:
    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
    QTemporaryDir home_;
};

void TstSalesReturns::returnsStandUnderTheCard()
{
    const auto [riceId, riceLot, oilId, oilLot] = TempStore::sync([] {
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s);
        const qint64 oil = StockFixture::item(u"Oil"_s, u"Nos"_s);
        return std::tuple{rice, StockFixture::purchase(rice, 20, 40), oil, StockFixture::purchase(oil, 10, 100)};
    });
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const auto sell = [&](QList<SaleLineItem> lines, double paid) {
        auto task = Providers::sale().addSaleTransaction(std::nullopt, {}, lines, {}, today,
                                                         SalePayments{{{PaymentMode::Cash, paid}}, std::nullopt});
        return QCoro::waitFor(std::move(task));
    };
    // At the lots' cost and the items' margin. The older sale is returned twice; the newer one, on the first card,
    // never.
    const QList<Sale> sold = sell({{riceId, riceLot, 5, 44, 40, 10}, {oilId, oilLot, 3, 110, 100, 10}}, 550);
    QCOMPARE(sold.size(), 2);
    const QString returned = sold.first().transactionId;
    sell({{riceId, riceLot, 1, 44, 40, 10}}, 44);
    const auto giveBack = [&](QList<ReturnLineRequest> lines) {
        SaleReturnRequest request;
        request.transactionId = returned;
        request.lines = lines;
        request.reason = u"Damaged"_s;
        return QCoro::waitFor(Providers::returns().addReturn(request));
    };
    const SaleReturn first = giveBack({{sold.at(0).id, 2}, {sold.at(1).id, 1}});

    // Read with the log: the first return, in both its units.
    window_ = std::make_unique<QWidget>();
    window_->resize(1200, 800);
    auto *section = new SalesSection(window_.get());
    section->resize(window_->size());
    new QAbstractItemModelTester(section->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, section);
    window_->show();
    waitOrEnd([] { return Providers::sale().isLoaded(); }, 10000, "Providers::sale().isLoaded()");
    QAbstractItemModel *model = section->model();
    QTRY_COMPARE(model->rowCount(), 2);
    const QString day = QDate::currentDate().toString(u"dd MMM"_s);
    const QString firstLine = u"Returned 2 Kg + 1 Nos on %1, %2"_s.arg(day, first.returnNumber);
    QTRY_VERIFY(model->index(1, 0).data(Qt::AccessibleTextRole).toString().contains(firstLine));
    QVERIFY(!model->index(0, 0).data(Qt::AccessibleTextRole).toString().contains(u"Returned"_s));

    // The card's body grows by a line for each return.
    auto *list = section->findChild<SalesLogView *>(u"salesLogList"_s);
    QVERIFY(list);
    list->toggle(model->index(1, 0));
    QTRY_VERIFY(model->index(1, 0).data(Qt::AccessibleTextRole).toString().contains(u"expanded"_s));
    QTRY_VERIFY(list->rowHeight(1) > TransactionCardDelegate::HeaderHeight);
    const int oneReturn = list->rowHeight(1);

    // Written while the log is shown: listed under the same card, after the first.
    const SaleReturn second = giveBack({{sold.at(1).id, 2}});
    const QString secondLine = u"Returned 2 Nos on %1, %2"_s.arg(day, second.returnNumber);
    QTRY_VERIFY(model->index(1, 0).data(Qt::AccessibleTextRole).toString().contains(secondLine));
    const QString spoken = model->index(1, 0).data(Qt::AccessibleTextRole).toString();
    QVERIFY(spoken.indexOf(firstLine) < spoken.indexOf(secondLine));
    QTRY_COMPARE(list->rowHeight(1), oneReturn + TransactionCardDelegate::LineHeight);
}

QTEST_MAIN(TstSalesReturns)
#include "tst_sales_returns.moc"
