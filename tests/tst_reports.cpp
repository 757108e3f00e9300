#include "models/partner.h"
#include "providers/auth_provider.h"
#include "providers/dashboard_provider.h"
#include "providers/partner_provider.h"
#include "providers/providers.h"
#include "sections/dashboard/dashboard_section.h"
#include "sections/dashboard/pnl_models.h"
#include "sections/sales/demand_vs_sale_model.h"
#include "sections/sales/demand_vs_sale_view.h"
#include "sections/settings/partners_dialog.h"
#include "services/report_service.h"
#include "services/return_service.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "widgets/badge_delegate.h"
#include "widgets/chart_panel.h"
#include "widgets/date_range_dialog.h"
#include "widgets/figure_table_model.h"
#include "widgets/text_field.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

qint64 buyer(const QString &name)
{
    return TempStore::db().rawInsert(u"INSERT INTO buyers (name, created_at) VALUES (?, 't')"_s, {name});
}

void saleLine(qint64 itemId, double qty, double price, double cost, const QVariant &buyerId = {},
              const QString &date = todayStr())
{
    TempStore::db().rawInsert(
        u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, sale_date, "
        "receipt_number, transaction_id, sold_by, buyer_id, created_at) VALUES (?, ?, ?, ?, 0, ?, 'R1', 'R1', 1, ?, 't')"_s,
        {itemId, qty, price, cost, date, buyerId});
}

void approvedDemand(qint64 itemId, double qty, qint64 buyerId)
{
    TempStore::db().rawInsert(u"INSERT INTO demand_log (item_id, demand_date, quantity, buyer_id, recorded_by, "
                              "created_at, is_approved) VALUES (?, ?, ?, ?, 1, 't', 1)"_s,
                              {itemId, todayStr(), qty, buyerId});
}

void partner(const QString &name, double share, bool active = true)
{
    TempStore::db().rawInsert(u"INSERT INTO partners (name, share_pct, is_active, created_at) VALUES (?, ?, ?, 't')"_s,
                              {name, share, active ? 1 : 0});
}

QString labelText(QWidget *parent, const QString &name)
{
    auto *label = parent->findChild<QLabel *>(name);
    return label ? label->text() : u"<missing %1>"_s.arg(name);
}

QStringList texts(QWidget *parent, const QString &name)
{
    QStringList list;
    for (QLabel *label : parent->findChildren<QLabel *>(name))
        if (!label->text().isEmpty())
            list << label->text();
    return list;
}

} // namespace

class TstReports : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        store_ = std::make_unique<TempStore>();
        store_->open();
        Providers::reset();
        // The partners are an administrator's to change.
        Providers::auth().refreshCurrentUser(
            TempStore::sync([] { return TempStore::insertUser(u"owner"_s, u"owner"_s, u"admin"_s); }));
        AppTheme::apply(*qApp, false);
    }
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        Providers::reset();
        store_.reset();
    }

    void titles_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("share");
        QTest::newRow("today") << 0 << u"2026-03-04"_s << u"2026-03-04"_s << u"Daily P&L — 04 Mar 2026"_s << QString();
        QTest::newRow("month") << 1 << u"2028-02-01"_s << u"2028-02-29"_s << u"Monthly Summary — February 2028"_s
                               << u"Profit Distribution — February 2028"_s;
        QTest::newRow("one day") << 2 << u"2026-03-04"_s << u"2026-03-04"_s << u"P&L — 04 Mar 2026"_s
                                 << u"Profit Distribution — 04 Mar 2026"_s;
        QTest::newRow("longer") << 2 << u"2026-03-04"_s << u"2026-04-10"_s << u"Summary — 04 Mar 2026 to 10 Apr 2026"_s
                                << u"Profit Distribution — 04 Mar 2026 to 10 Apr 2026"_s;
    }
    void titles()
    {
        QFETCH(int, mode);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QTEST(pnlTitle(DateRangeMode(mode), from, to), "table");
        if (mode != 0)
            QTEST(profitShareTitle(DateRangeMode(mode), from, to), "share");
    }

    // A day sold at a loss: the profit card turns into "Loss", there is no profit share card
    // today, and the month's date-wise row shows the loss in red.
    void lossDay()
    {
        TempStore::sync([] {
            const qint64 rice = StockFixture::item(u"Rice"_s, u"kg"_s);
            saleLine(rice, 10, 100, 120);
        });
        auto section = std::make_unique<DashboardSection>();
        section->resize(1200, 900);
        section->show();
        const DashboardProvider &provider = Providers::dashboard();
        QTRY_VERIFY_WITH_TIMEOUT(provider.stats() && !provider.isLoading(), 15000);
        auto *profit = section->findChild<QWidget *>(u"profitCard"_s);
        QCOMPARE(labelText(profit, u"statLabel"_s), u"Loss"_s);
        QCOMPARE(labelText(profit, u"statValue"_s), u"₹200.00"_s);
        QCOMPARE(labelText(profit, u"statLine"_s), u"Net loss"_s);
        QVERIFY(labelText(profit, u"statValue"_s).size() > 0);
        QVERIFY(profit->findChild<QLabel *>(u"statValue"_s)->styleSheet().contains(StatusColors::Red.name()));
        QVERIFY(!section->findChild<QWidget *>(u"profitShareCard"_s)->isVisible());
        auto *items = section->findChild<QTableView *>(u"itemPnlTable"_s);
        QVERIFY(items->isVisible());
        QAbstractItemModelTester itemTester(items->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(items->model()->rowCount(), 2); // the item and the totals row
        QCOMPARE(items->model()->index(1, ItemPnlModel::Item).data().toString(), u"TOTAL"_s);
        QCOMPARE(items->model()->index(1, ItemPnlModel::ProfitLoss).data(BadgeDelegate::BadgeColorRole).value<QColor>(),
                 StatusColors::Red);
        QCOMPARE(labelText(section.get(), u"pnlTitle"_s), u"Daily P&L — "_s + formatDate(todayStr()));

        section->findChild<QAbstractButton *>(u"rangeThisMonth"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(provider.mode() == DateRangeMode::ThisMonth && !provider.isLoading(), 15000);
        auto *days = section->findChild<QTableView *>(u"datePnlTable"_s);
        QTRY_VERIFY(days->isVisible());
        QAbstractItemModelTester dayTester(days->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex loss = days->model()->index(0, DatePnlModel::ProfitLoss);
        QCOMPARE(loss.data().toString(), u"₹200.00"_s);
        QCOMPARE(loss.data(Qt::ForegroundRole).value<QColor>(), StatusColors::Red);
        // No partners: only the title, the total and the hint.
        auto *share = section->findChild<QWidget *>(u"profitShareCard"_s);
        QVERIFY(share->isVisible());
        QVERIFY(section->findChild<QWidget *>(u"noPartnersHint"_s)->isVisible());
        QVERIFY(!section->findChild<QWidget *>(u"profitShareTable"_s)->isVisible());
        QCOMPARE(labelText(share, u"profitShareTotal"_s), u"Total profit for period: ₹-200.00"_s);
    }

    void profitShares_data()
    {
        QTest::addColumn<double>("cost");
        QTest::addColumn<QStringList>("amounts");
        QTest::newRow("profit of 10,000") << 0.0 << QStringList{u"₹3,000.00"_s, u"₹2,000.00"_s, u"₹5,000.00"_s};
        QTest::newRow("no profit") << 10000.0 << QStringList{u"—"_s, u"—"_s, u"—"_s};
        QTest::newRow("a loss") << 12000.0 << QStringList{u"—"_s, u"—"_s, u"—"_s};
    }
    void profitShares()
    {
        QFETCH(double, cost);
        TempStore::sync([cost] {
            const qint64 oil = StockFixture::item(u"Oil"_s, u"L"_s);
            saleLine(oil, 100, 100, cost / 100);
            partner(u"Asha"_s, 30);
            partner(u"Bala"_s, 20);
        });
        auto load = Providers::partner().load();
        QTRY_VERIFY(Providers::partner().isLoaded());
        auto section = std::make_unique<DashboardSection>();
        section->resize(1200, 900);
        section->show();
        const DashboardProvider &provider = Providers::dashboard();
        QTRY_VERIFY_WITH_TIMEOUT(provider.stats() && !provider.isLoading(), 15000);
        section->findChild<QAbstractButton *>(u"rangeThisMonth"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(provider.mode() == DateRangeMode::ThisMonth && !provider.isLoading(), 15000);
        auto *card = section->findChild<QWidget *>(u"profitShareCard"_s);
        QTRY_VERIFY(card->isVisible());
        QCOMPARE(texts(card, u"shareName"_s), (QStringList{u"Asha"_s, u"Bala"_s, u"Business (Retained)"_s}));
        QCOMPARE(texts(card, u"sharePct"_s), (QStringList{u"30.0%"_s, u"20.0%"_s, u"50.0%"_s}));
        QTEST(texts(card, u"shareAmount"_s), "amounts");
    }

    // A line sold with a discount and GST counts what it charged; a Regular shop counts it
    // without the GST, shows the GST collected beside the sales and splits the profit left.
    void salesAfterDiscountAndGst_data()
    {
        QTest::addColumn<QString>("registration");
        QTest::addColumn<QString>("sales");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("profit");
        QTest::addColumn<QString>("share");
        // 2 × ₹100 less ₹20 is ₹180 with 18 % GST in it: ₹152.54 and ₹27.46; an older line of ₹50.
        QTest::newRow("not registered") << u"none"_s << u"₹230.00"_s << QString() << u"₹80.00"_s << u"₹40.00"_s;
        QTest::newRow("regular") << u"regular"_s << u"₹202.54"_s << u"₹27.46"_s << u"₹52.54"_s << u"₹26.27"_s;
    }
    void salesAfterDiscountAndGst()
    {
        QFETCH(QString, registration);
        QFETCH(QString, gst);
        TempStore::sync([registration] {
            auto &db = TempStore::db();
            db.rawInsert(u"INSERT INTO business (id, name, phone, address, authorized_signatory_id, gst_registration) "
                         "VALUES (1, 'Shop', '1', 'Road', 1, ?)"_s,
                         {registration});
            const qint64 oil = StockFixture::item(u"Oil"_s, u"L"_s);
            saleLine(oil, 1, 50, 30);
            db.rawInsert(
                u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
                "sale_date, receipt_number, transaction_id, sold_by, created_at, list_rate_paise, "
                "discount_paise, taxable_paise, tax_rate_bp, cgst_paise, sgst_paise, igst_paise, amount_paise) "
                "VALUES (?, 2, 100, 60, 0, ?, 'R2', 'R2', 1, 't', 10000, 2000, 15254, 1800, 1373, 1373, 0, "
                "18000)"_s,
                {oil, todayStr()});
            partner(u"Asha"_s, 50);
        });
        auto load = Providers::partner().load();
        QTRY_VERIFY(Providers::partner().isLoaded());
        auto section = std::make_unique<DashboardSection>();
        section->resize(1300, 900);
        section->show();
        const DashboardProvider &provider = Providers::dashboard();
        QTRY_VERIFY_WITH_TIMEOUT(provider.stats() && !provider.isLoading(), 15000);
        auto *sales = section->findChild<QWidget *>(u"salesCard"_s);
        QTEST(labelText(sales, u"statValue"_s), "sales");
        QCOMPARE(labelText(sales, u"statLine"_s),
                 gst.isEmpty() ? u"2 transactions"_s : u"GST collected %1 · 2 transactions"_s.arg(gst));
        QTEST(labelText(section->findChild<QWidget *>(u"profitCard"_s), u"statValue"_s), "profit");
        auto *items = section->findChild<QTableView *>(u"itemPnlTable"_s);
        QCOMPARE(items->isColumnHidden(ItemPnlModel::GstCollected), gst.isEmpty());
        QTEST(items->model()->index(0, ItemPnlModel::SaleValue).data().toString(), "sales");
        if (!gst.isEmpty())
            QCOMPARE(items->model()->index(1, ItemPnlModel::GstCollected).data().toString(), gst);

        section->findChild<QAbstractButton *>(u"rangeThisMonth"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(provider.mode() == DateRangeMode::ThisMonth && !provider.isLoading(), 15000);
        auto *days = section->findChild<QTableView *>(u"datePnlTable"_s);
        QTRY_VERIFY(days->isVisible());
        QCOMPARE(days->isColumnHidden(DatePnlModel::GstCollected), gst.isEmpty());
        QTEST(days->model()->index(0, DatePnlModel::SaleAmount).data().toString(), "sales");
        auto *card = section->findChild<QWidget *>(u"profitShareCard"_s);
        QTRY_VERIFY(card->isVisible());
        QFETCH(QString, profit);
        QFETCH(QString, share);
        QCOMPARE(labelText(card, u"profitShareTotal"_s), u"Total profit for period: "_s + profit);
        QCOMPARE(texts(card, u"shareAmount"_s), (QStringList{share, share}));
    }

    // A buyer's return counts on its day: its refund off the sales and its units at the lot's
    // price off the cost of sold; written off, those units are the lot's damage. Three sold at
    // ₹10 from a lot at ₹8, one brought back: ₹20 sold, ₹16 cost; written off, ₹8 damage.
    void buyersReturnCountsOnItsDay_data()
    {
        QTest::addColumn<bool>("writtenOff");
        QTest::addColumn<double>("damage");
        QTest::addColumn<double>("profit");
        QTest::addColumn<double>("stock");
        QTest::newRow("back to stock") << false << 0.0 << 4.0 << 8.0;
        QTest::newRow("written off") << true << 8.0 << -4.0 << 7.0;
    }
    void buyersReturnCountsOnItsDay()
    {
        QFETCH(bool, writtenOff);
        const auto [stats, pnl] = TempStore::sync([writtenOff] {
            auto &db = TempStore::db();
            const qint64 user = db.scalar(u"SELECT MIN(id) FROM users"_s).toLongLong();
            const qint64 pen = StockFixture::item(u"Pen"_s, u"Nos"_s);
            const qint64 lot = StockFixture::purchase(pen, 10, 8.0, todayStr());
            const qint64 line = db.rawInsert(
                u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
                "sale_date, receipt_number, transaction_id, sold_by, purchase_id, created_at) "
                "VALUES (?, 3, 10, 8, 0, ?, 'R1', 'R1', ?, ?, 't')"_s,
                {pen, todayStr(), user, lot});
            db.insert(u"sale_payments"_s, {{u"transaction_id"_s, u"R1"_s},
                                           {u"mode"_s, u"cash"_s},
                                           {u"amount"_s, 30.0},
                                           {u"payment_date"_s, todayStr()},
                                           {u"created_at"_s, u"t"_s}});
            SaleReturnRequest request;
            request.transactionId = u"R1"_s;
            request.lines = {{line, 1.0}};
            request.reason = u"Leaks"_s;
            request.goods = writtenOff ? ReturnGoods::WriteOff : ReturnGoods::Back;
            request.returnedBy = user;
            ReturnService::instance().addReturn(request);
            return ReportService::instance().getDashboard(todayStr(), todayStr());
        });
        QFETCH(double, damage);
        QFETCH(double, profit);
        QCOMPARE(stats.revenue, 20.0);
        QCOMPARE(stats.cost, 16.0);
        QCOMPARE(stats.profit, profit);
        QCOMPARE(stats.transactionCount, 1);
        QCOMPARE(stats.dailyStats.size(), 1);
        QCOMPARE(stats.dailyStats.first().revenue, 20.0);
        QCOMPARE(stats.dailyStats.first().cost, 16.0);
        QCOMPARE(stats.dailyStats.first().soldQty, 2.0);
        QCOMPARE(pnl.size(), 1);
        QCOMPARE(pnl.first().soldQty, 2.0);
        QCOMPARE(pnl.first().saleValue, 20.0);
        QCOMPARE(pnl.first().pvOfSold, 16.0);
        QCOMPARE(pnl.first().lossValue, damage);
        QTEST(pnl.first().inventoryOnHand, "stock");
    }

    void retainedShareIsClamped()
    {
        Partner a, b;
        a.name = u"A"_s;
        a.sharePct = 70;
        b.name = u"B"_s;
        b.sharePct = 40;
        const QList<ProfitShare> shares = splitProfit({a, b}, 1000);
        QCOMPARE(shares.size(), 3);
        QCOMPARE(shares[0].amount, 700.0);
        QVERIFY(shares[2].retained);
        QCOMPARE(shares[2].sharePct, 0.0);
        QCOMPARE(shares[2].amount, 0.0);
    }

    // Cancelling the custom range picker leaves mode, range and figures as they were; a
    // confirmed one-day range loads it.
    void customRange()
    {
        auto section = std::make_unique<DashboardSection>();
        section->show();
        const DashboardProvider &provider = Providers::dashboard();
        QTRY_VERIFY_WITH_TIMEOUT(provider.stats() && !provider.isLoading(), 15000);
        const QString from = provider.fromDate();
        auto *custom = section->findChild<QAbstractButton *>(u"rangeCustom"_s);
        custom->click();
        DateRangeDialog *picker = nullptr;
        QTRY_VERIFY((picker = StockUi::topLevel<DateRangeDialog>(u"dateRangeDialog"_s)));
        picker->findChild<QPushButton *>(u"rangeCancelButton"_s)->click();
        QTRY_VERIFY(section->findChild<QAbstractButton *>(u"rangeToday"_s)->isChecked());
        QVERIFY(!custom->isChecked());
        QCOMPARE(provider.mode(), DateRangeMode::Today);
        QCOMPARE(provider.fromDate(), from);
        QVERIFY(!provider.isLoading());

        custom->click();
        QTRY_VERIFY((picker = StockUi::topLevel<DateRangeDialog>(u"dateRangeDialog"_s)));
        picker->fromField()->setDate(QDate(2024, 5, 6));
        picker->toField()->setDate(QDate(2024, 5, 6));
        picker->findChild<QPushButton *>(u"rangeSelectButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(provider.mode() == DateRangeMode::Custom && !provider.isLoading(), 15000);
        QCOMPARE(provider.fromDate(), u"2024-05-06"_s);
        QCOMPARE(provider.toDate(), u"2024-05-06"_s);
        QTRY_COMPARE(labelText(section.get(), u"pnlTitle"_s), u"P&L — 06 May 2024"_s);
        QCOMPARE(labelText(section.get(), u"profitShareTitle"_s), u"Profit Distribution — 06 May 2024"_s);

        // The checked custom range opens again from the keyboard, starting from its dates; a
        // cancel keeps it, a new range replaces it.
        QVERIFY(custom->isChecked());
        custom->setFocus();
        QTest::keyClick(custom, Qt::Key_Space);
        QTRY_VERIFY((picker = StockUi::topLevel<DateRangeDialog>(u"dateRangeDialog"_s)));
        QCOMPARE(picker->range(), std::pair(QDate(2024, 5, 6), QDate(2024, 5, 6)));
        picker->findChild<QPushButton *>(u"rangeCancelButton"_s)->click();
        QTRY_VERIFY(!StockUi::topLevel<DateRangeDialog>(u"dateRangeDialog"_s));
        QVERIFY(custom->isChecked());
        QCOMPARE(provider.mode(), DateRangeMode::Custom);
        QCOMPARE(provider.toDate(), u"2024-05-06"_s);
        QTest::keyClick(custom, Qt::Key_Space);
        QTRY_VERIFY((picker = StockUi::topLevel<DateRangeDialog>(u"dateRangeDialog"_s)));
        picker->toField()->setDate(QDate(2024, 5, 8));
        picker->findChild<QPushButton *>(u"rangeSelectButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(provider.toDate() == u"2024-05-08"_s && !provider.isLoading(), 15000);
        QCOMPARE(provider.fromDate(), u"2024-05-06"_s);
        QVERIFY(custom->isChecked());
    }

    // A screen reader's toggle of a segment chooses its range, as a click does.
    void accessibleToggleChoosesTheRange()
    {
        auto section = std::make_unique<DashboardSection>();
        section->show();
        const DashboardProvider &provider = Providers::dashboard();
        QTRY_VERIFY_WITH_TIMEOUT(provider.stats() && !provider.isLoading(), 15000);
        auto *month = section->findChild<QAbstractButton *>(u"rangeThisMonth"_s);
        QAccessibleInterface *segment = QAccessible::queryAccessibleInterface(month);
        QVERIFY(segment && segment->actionInterface());
        segment->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY_WITH_TIMEOUT(provider.mode() == DateRangeMode::ThisMonth && !provider.isLoading(), 15000);
        QCOMPARE(provider.fromDate(), monthStartStr());
    }

    // A failed load shows its reason and keeps the figures already shown.
    void failedLoadKeepsFigures()
    {
        TempStore::sync([] { saleLine(StockFixture::item(u"Tea"_s), 2, 50, 20); });
        auto section = std::make_unique<DashboardSection>();
        section->show();
        const DashboardProvider &provider = Providers::dashboard();
        QTRY_VERIFY_WITH_TIMEOUT(provider.stats() && !provider.isLoading(), 15000);
        TempStore::sync([] { TempStore::db().execute(u"DROP TABLE purchase_returns"_s); });
        auto reload = Providers::dashboard().loadStats();
        auto *error = section->findChild<QLabel *>(u"dashboardError"_s);
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 15000);
        QVERIFY(error->text().startsWith(u"Error: "_s));
        QVERIFY2(error->text().contains(u"purchase_returns"_s), qPrintable(error->text()));
        QVERIFY(!provider.isLoading());
        QCOMPARE(provider.stats()->revenue, 100.0);
        QVERIFY(section->findChild<QWidget *>(u"dashboardContent"_s)->isVisible());
        QCOMPARE(labelText(section->findChild<QWidget *>(u"salesCard"_s), u"statValue"_s), u"₹100.00"_s);

        // A range that fails to load is not taken: the figures shown keep their own range,
        // titles and segment.
        const QString title = labelText(section.get(), u"pnlTitle"_s);
        section->findChild<QAbstractButton *>(u"rangeThisMonth"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!provider.isLoading(), 15000);
        QCOMPARE(provider.mode(), DateRangeMode::Today);
        QCOMPARE(provider.fromDate(), todayStr());
        QCOMPARE(labelText(section.get(), u"pnlTitle"_s), title);
        QVERIFY(section->findChild<QAbstractButton *>(u"rangeToday"_s)->isChecked());
        QVERIFY(!section->findChild<QAbstractButton *>(u"rangeThisMonth"_s)->isChecked());
        QCOMPARE(provider.stats()->revenue, 100.0);
    }

    void charts()
    {
        TempStore::sync([] {
            for (int i = 1; i <= 7; ++i)
                saleLine(StockFixture::item(u"Item %1"_s.arg(i)), 1, 10.0 * i, 1);
        });
        auto section = std::make_unique<DashboardSection>();
        section->resize(1200, 900);
        section->show();
        QTRY_VERIFY_WITH_TIMEOUT(Providers::dashboard().stats() && !Providers::dashboard().isLoading(), 15000);
        auto *top = section->findChild<ChartPanel *>(u"topItemsChart"_s);
        QTRY_COMPARE(top->figures()->rowCount(), 6);
        QAbstractItemModelTester tester(top->figures(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<QLabel *> dots = top->findChildren<QLabel *>(u"topItemDot"_s);
        QCOMPARE(dots.size(), 6);
        QCOMPARE(dots.last()->property("dotColor").value<QColor>(), StatusColors::Teal);
        QCOMPARE(dots.first()->property("dotColor").value<QColor>(), StatusColors::Blue);
        QVERIFY(top->chartView()->accessibleDescription().contains(u"Item 7: ₹70.00"_s));
        // "Show as table" shows the same figures.
        top->tableToggle()->click();
        QTRY_VERIFY(top->table()->isVisible());
        QCOMPARE(top->figures()->index(0, 0).data().toString(), u"Item 7"_s);
        auto *revenue = section->findChild<ChartPanel *>(u"revenueChart"_s);
        QCOMPARE(revenue->figures()->rowCount(), 1);
        QCOMPARE(revenue->figures()->index(0, 1).data().toString(), u"₹280.00"_s);
        // The charts follow a theme switch at once.
        auto *handshake = section->findChild<QLabel *>(u"profitShareIcon"_s);
        QVERIFY(StockUi::inked(handshake->pixmap().toImage(), AppTheme::light().primary));
        AppTheme::apply(*qApp, true);
        QTRY_COMPARE(revenue->chart()->backgroundBrush().color(), AppTheme::dark().card);
        QTRY_VERIFY(StockUi::inked(handshake->pixmap().toImage(), AppTheme::dark().primary));
        AppTheme::apply(*qApp, false);
    }

    void partnerForm_data()
    {
        QTest::addColumn<QStringList>("others"); // lower-cased names of the other partners
        QTest::addColumn<double>("otherTotal");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("share");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("shareError");
        const QStringList two{u"alpha"_s, u"beta"_s};
        QTest::newRow("the rest") << two << 90.0 << u"Gamma"_s << u"10"_s << QString() << QString();
        QTest::newRow("past the rest") << two << 90.0 << u"Gamma"_s << u"10.5"_s << QString()
                                       << u"Total would exceed 100% (max 10.0%)"_s;
        QTest::newRow("editing the 60") << QStringList{u"beta"_s} << 30.0 << u"Alpha"_s << u"70"_s << QString()
                                        << QString();
        QTest::newRow("name taken in any case")
            << two << 90.0 << u" ALPHA "_s << u"5"_s << u"Partner already exists"_s << QString();
        QTest::newRow("empty") << QStringList{} << 0.0 << u"  "_s << u""_s << u"Name is required"_s
                               << u"Share % is required"_s;
        QTest::newRow("zero") << QStringList{} << 0.0 << u"Dev"_s << u"0"_s << QString() << u"Must be greater than 0"_s;
        QTest::newRow("a point only") << QStringList{} << 0.0 << u"Dev"_s << u"."_s << QString()
                                      << u"Must be greater than 0"_s;
        QTest::newRow("over 100") << QStringList{} << 0.0 << u"Dev"_s << u"100.5"_s << QString()
                                  << u"Cannot exceed 100%"_s;
        QTest::newRow("exactly 100") << QStringList{} << 0.0 << u"Dev"_s << u"100"_s << QString() << QString();
    }
    void partnerForm()
    {
        QFETCH(QStringList, others);
        QFETCH(double, otherTotal);
        QWidget context;
        PartnerFormDialog form(&context, std::nullopt, QSet<QString>(others.begin(), others.end()), otherTotal);
        QFETCH(QString, name);
        QFETCH(QString, share);
        form.show();
        form.nameField()->setText(name);
        form.shareField()->setText(share);
        QFETCH(QString, nameError);
        QFETCH(QString, shareError);
        QCOMPARE(form.validate(), nameError.isEmpty() && shareError.isEmpty());
        QCOMPARE(form.nameField()->error(), nameError);
        QCOMPARE(form.shareField()->error(), shareError);
        QCOMPARE(form.findChild<QLabel *>(u"partnerAvailableHint"_s)->text(),
                 u"Available: %1%"_s.arg(QString::number(100 - otherTotal, 'f', 1)));
    }

    void shareInputFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("one decimal") << u"10.55"_s << u"10.5"_s;
        QTest::newRow("digits") << u"12345"_s << u"1234"_s;
        QTest::newRow("letters") << u"1a2"_s << u"12"_s;
        QTest::newRow("two points") << u"1..2"_s << u"1.2"_s;
    }
    void shareInputFilter()
    {
        QWidget context;
        PartnerFormDialog form(&context, std::nullopt, {}, 0);
        QFETCH(QString, typed);
        QTest::keyClicks(form.shareField()->lineEdit(), typed);
        QTEST(form.shareField()->text(), "kept");
    }

    // The dialog lists the partners with the total; adding waits for the store, and a name
    // refused by the store (a removed partner's) stays in the form with the reason.
    void partnersDialog()
    {
        TempStore::sync([] {
            partner(u"Alpha"_s, 60);
            partner(u"Beta"_s, 30);
            partner(u"Gone"_s, 5, false);
        });
        auto load = Providers::partner().load();
        QTRY_VERIFY(Providers::partner().isLoaded());
        QWidget window;
        window.resize(900, 700);
        window.show();
        auto *dialog = new PartnersDialog(&window);
        dialog->open();
        QCOMPARE(texts(dialog, u"partnerName"_s), (QStringList{u"Alpha"_s, u"Beta"_s}));
        QCOMPARE(texts(dialog, u"partnerShare"_s), (QStringList{u"60.0% of profit"_s, u"30.0% of profit"_s}));
        QCOMPARE(labelText(dialog, u"partnersTotal"_s), u"Total allocated: 90.0%"_s);

        dialog->findChild<QPushButton *>(u"addPartnerButton"_s)->click();
        PartnerFormDialog *form = nullptr;
        QTRY_VERIFY((form = StockUi::topLevel<PartnerFormDialog>(u"partnerFormDialog"_s)));
        QCOMPARE(labelText(form, u"partnerAvailableHint"_s), u"Available: 10.0%"_s);
        form->nameField()->setText(u"Gone"_s);
        form->shareField()->setText(u"5"_s);
        form->findChild<QPushButton *>(u"partnerSaveButton"_s)->click();
        auto *error = form->findChild<QLabel *>(u"partnerFormError"_s);
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 15000);
        QVERIFY2(error->text().contains(u"UNIQUE"_s), qPrintable(error->text()));
        QVERIFY(form->isVisible());

        form->nameField()->setText(u"Gamma"_s);
        form->shareField()->setText(u"10"_s);
        form->findChild<QPushButton *>(u"partnerSaveButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!StockUi::topLevel<PartnerFormDialog>(u"partnerFormDialog"_s), 15000);
        QTRY_COMPARE(labelText(dialog, u"partnersTotal"_s), u"Total allocated: 100.0%"_s);
        QCOMPARE(texts(dialog, u"partnerName"_s), (QStringList{u"Alpha"_s, u"Beta"_s, u"Gamma"_s}));

        // Editing the 60 partner offers 100 − 40.
        dialog->findChildren<QAbstractButton *>(u"editPartnerButton"_s).first()->click();
        QTRY_VERIFY((form = StockUi::topLevel<PartnerFormDialog>(u"partnerFormDialog"_s)));
        QCOMPARE(labelText(form, u"partnerAvailableHint"_s), u"Available: 60.0%"_s);
        QCOMPARE(form->shareField()->text(), u"60.0"_s);
        form->reject();
        QTRY_VERIFY(!StockUi::topLevel<PartnerFormDialog>(u"partnerFormDialog"_s));

        // After a row goes the keyboard is on the row that took its place, else the one before.
        const auto editButton = [&](int row) {
            return dialog->findChildren<QAbstractButton *>(u"editPartnerButton"_s).value(row);
        };
        for (const QString &gone : {u"Beta"_s, u"Gamma"_s}) {
            dialog->findChildren<QAbstractButton *>(u"removePartnerButton"_s).at(1)->click();
            QDialog *confirm = nullptr;
            QTRY_VERIFY((confirm = StockUi::topLevel<QDialog>(u"confirmDialog"_s)));
            confirm->findChild<QPushButton *>(u"confirmButton"_s)->click();
            QTRY_VERIFY(!texts(dialog, u"partnerName"_s).contains(gone));
            QTRY_VERIFY(dialog->focusWidget());
            QCOMPARE(dialog->focusWidget(), editButton(gone == u"Beta"_s ? 1 : 0));
        }
        dialog->reject();
    }

    // Each row's class at the tolerances, the buyer once per run, and the chips.
    void demandVsSale_data()
    {
        QTest::addColumn<bool>("withExtra");
        QTest::newRow("with a sale without demand") << true;
        QTest::newRow("without") << false;
    }
    void demandVsSale()
    {
        QFETCH(bool, withExtra);
        TempStore::sync([withExtra] {
            using namespace StockFixture;
            const qint64 asha = buyer(u"Asha"_s), bala = buyer(u"Bala"_s);
            const qint64 dal = item(u"Dal"_s, u"kg"_s), gur = item(u"Gur"_s, u"kg"_s), jam = item(u"Jam"_s);
            approvedDemand(dal, 10, asha);
            saleLine(dal, 9.9995, 1, 1, asha);
            approvedDemand(gur, 10, asha);
            saleLine(gur, 4, 1, 1, asha);
            approvedDemand(jam, 10, asha);
            approvedDemand(jam, 3, bala);
            saleLine(jam, 3, 1, 1, bala);
            if (withExtra)
                saleLine(dal, 2, 1, 1, bala);
        });
        auto view = std::make_unique<DemandVsSaleView>();
        view->resize(1000, 600);
        view->show();
        auto *table = view->findChild<QTableView *>(u"demandStatusTable"_s);
        QTRY_VERIFY_WITH_TIMEOUT(table->isVisible(), 15000);
        QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModel *model = view->model();
        QStringList buyers, statuses;
        for (int r = 0; r < model->rowCount(); ++r) {
            buyers << model->index(r, DemandVsSaleModel::Buyer).data().toString();
            statuses << model->index(r, DemandVsSaleModel::Status).data().toString();
        }
        // Asha: Dal, Gur, Jam; Bala: (Dal,) Jam.
        if (withExtra) {
            QCOMPARE(buyers, (QStringList{u"Asha"_s, QString(), QString(), u"Bala"_s, QString()}));
            QCOMPARE(statuses, (QStringList{u"Met"_s, u"Partial"_s, u"No Sale"_s, u"No Demand"_s, u"Met"_s}));
        } else {
            QCOMPARE(buyers, (QStringList{u"Asha"_s, QString(), QString(), u"Bala"_s}));
            QCOMPARE(statuses, (QStringList{u"Met"_s, u"Partial"_s, u"No Sale"_s, u"Met"_s}));
        }
        QCOMPARE(model->index(1, DemandVsSaleModel::Shortfall).data().toString(), u"6"_s);
        QCOMPARE(model->index(2, DemandVsSaleModel::Sold).data().toString(), u"—"_s);
        QCOMPARE(model->index(2, DemandVsSaleModel::Shortfall).data().toString(), u"10"_s);
        QCOMPARE(model->index(0, DemandVsSaleModel::Sold).data().toString(), u"10.00"_s);
        QCOMPARE(model->index(1, DemandVsSaleModel::Sold).data(Qt::ForegroundRole).value<QColor>(),
                 StatusColors::Orange);
        QCOMPARE(labelText(view.get(), u"metChip"_s), withExtra ? u"Met: 2"_s : u"Met: 2"_s);
        QCOMPARE(labelText(view.get(), u"partialChip"_s), u"Partial: 1"_s);
        QCOMPARE(labelText(view.get(), u"noSaleChip"_s), u"No Sale: 1"_s);
        auto *extra = view->findChild<QLabel *>(u"extraSaleChip"_s);
        QCOMPARE(extra != nullptr, withExtra);
        if (extra)
            QCOMPARE(extra->text(), u"Extra Sale: 1"_s);
        QCOMPARE(view->findChild<QPushButton *>(u"demandPeriodButton"_s)->text(), formatDate(todayStr()));
    }

    void demandVsSaleEmptyAndPeriod()
    {
        auto view = std::make_unique<DemandVsSaleView>();
        view->show();
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QWidget *>(u"demandStatusEmpty"_s)->isVisible(), 15000);
        QVERIFY(!view->findChild<QPushButton *>(u"printDemandStatusButton"_s)->isEnabled());
        view->findChild<QPushButton *>(u"demandPeriodButton"_s)->click();
        DateRangeDialog *picker = nullptr;
        QTRY_VERIFY((picker = StockUi::topLevel<DateRangeDialog>(u"dateRangeDialog"_s)));
        picker->fromField()->setDate(QDate(2024, 5, 6));
        picker->toField()->setDate(QDate(2024, 6, 1));
        picker->findChild<QPushButton *>(u"rangeSelectButton"_s)->click();
        QTRY_COMPARE(view->findChild<QPushButton *>(u"demandPeriodButton"_s)->text(), u"06 May 2024 – 01 Jun 2024"_s);
        QCOMPARE(view->fromDate(), u"2024-05-06"_s);
        QCOMPARE(view->toDate(), u"2024-06-01"_s);
    }

private:
    std::unique_ptr<TempStore> store_;
};

QTEST_MAIN(TstReports)
#include "tst_reports.moc"
