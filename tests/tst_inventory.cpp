#include "support/let_run.h"
#include "theme/app_theme.h"
#include "providers/inventory_provider.h"
#include "sections/inventory/inventory_section.h"
#include "sections/inventory/inventory_table_model.h"
#include "widgets/busy_button.h"
#include "widgets/message_bar.h"
#include "providers/providers.h"
#include "services/inventory_service.h"
#include "services/purchase_service.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "utils/csv_export.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QTest>

using namespace Qt::StringLiterals;
namespace F = StockFixture;

class TestInventory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void snapshot_data();
    void snapshot();
    void orderAndRemovedItems();
    void itemIdsWithStock();
    void providerCountsOutOfStock();
    void sectionShowsNoticeAndShading();
    void expiringLotsAreWrittenOffInOneStep();

private:
    std::unique_ptr<TempStore> store_;
    qint64 user_ = 0;
};

void TestInventory::init()
{
    store_ = std::make_unique<TempStore>();
    store_->open();
    user_ = TempStore::addUser(u"owner"_s);
    Providers::reset();
}

void TestInventory::cleanup()
{
    Providers::reset();
    store_.reset();
}

namespace {
InventoryEntry entryOf(const QString &name)
{
    const auto entries = TempStore::sync([] { return InventoryService::instance().getStockSnapshot(); });
    for (const auto &e : entries)
        if (e.itemName == name)
            return e;
    return {};
}
} // namespace

// Each case: one item with its lots (qty, price, date, damage) and sales; what the snapshot shows.
void TestInventory::snapshot_data()
{
    QTest::addColumn<QList<QVariantList>>("lots"); // {qty, price, date, loss, returned}
    QTest::addColumn<QList<double>>("sales");
    QTest::addColumn<double>("purchased");
    QTest::addColumn<double>("sold");
    QTest::addColumn<double>("onHand");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("low");

    QTest::newRow("never purchased counts as out of stock")
        << QList<QVariantList>{} << QList<double>{} << 0.0 << 0.0 << 0.0 << 0.0 << true;
    QTest::newRow("damage leaves the shop")
        << QList<QVariantList>{{10.0, 5.0, u"2025-03-01"_s, 2.0, 0.0}} << QList<double>{4.0} << 10.0 << 4.0 << 4.0
        << 5.0 << false;
    QTest::newRow("damage and returns leave the shop")
        << QList<QVariantList>{{10.0, 5.0, u"2025-03-01"_s, 2.0, 1.0}} << QList<double>{4.0} << 10.0 << 4.0 << 3.0
        << 5.0 << false;
    QTest::newRow("all damaged or returned is out of stock")
        << QList<QVariantList>{{10.0, 5.0, u"2025-03-01"_s, 4.0, 6.0}} << QList<double>{} << 10.0 << 0.0 << 0.0
        << 5.0 << true;
    QTest::newRow("sold out is low") << QList<QVariantList>{{3.0, 2.0, u"2025-03-01"_s, 0.0, 0.0}}
                                     << QList<double>{1.0, 2.0} << 3.0 << 3.0 << 0.0 << 2.0 << true;
    QTest::newRow("oversold goes negative")
        << QList<QVariantList>{{2.0, 4.0, u"2025-03-01"_s, 0.0, 0.0}} << QList<double>{5.0} << 2.0 << 5.0 << -3.0
        << 4.0 << true;
    QTest::newRow("half a unit left is not low")
        << QList<QVariantList>{{1.0, 4.0, u"2025-03-01"_s, 0.0, 0.0}} << QList<double>{0.5} << 1.0 << 0.5 << 0.5
        << 4.0 << false;
    QTest::newRow("latest price by date, then by id")
        << QList<QVariantList>{{1.0, 5.0, u"2025-03-02"_s, 0.0, 0.0},
                               {1.0, 9.0, u"2025-03-03"_s, 0.0, 0.0},
                               {1.0, 7.0, u"2025-03-03"_s, 0.0, 0.0},
                               {1.0, 100.0, u"2025-01-01"_s, 0.0, 0.0}}
        << QList<double>{} << 4.0 << 0.0 << 4.0 << 7.0 << false;
}

void TestInventory::snapshot()
{
    QFETCH(QList<QVariantList>, lots);
    QFETCH(QList<double>, sales);
    QFETCH(double, purchased);
    QFETCH(double, sold);
    QFETCH(double, onHand);
    QFETCH(double, price);
    QFETCH(bool, low);

    const qint64 userId = user_;
    TempStore::sync([&] {
        const qint64 id = F::item(u"Rice"_s, u"kg"_s);
        qint64 lastLot = 0;
        for (const auto &lot : lots) {
            lastLot = F::purchase(id, lot[0].toDouble(), lot[1].toDouble(), lot[2].toString(), lot[3].toDouble(),
                                  false, userId);
            if (lot[4].toDouble() > 0)
                F::returnRow(lastLot, id, lot[4].toDouble(), u"2025-03-06"_s, userId);
        }
        for (double q : sales)
            F::sale(id, q, lastLot, u"2025-03-05"_s, userId);
    });

    const InventoryEntry e = entryOf(u"Rice"_s);
    QCOMPARE(e.unit, u"kg"_s);
    QCOMPARE(e.totalPurchased, purchased);
    QCOMPARE(e.totalSold, sold);
    QCOMPARE(e.latestPurchasePrice, price);
    QCOMPARE(e.stockOnHand(), onHand);
    QCOMPARE(e.isLowStock(), low);
    QCOMPARE(e.stockValue(), onHand * price);
}

void TestInventory::orderAndRemovedItems()
{
    const qint64 userId = user_;
    TempStore::sync([&] {
        F::item(u"banana"_s);
        F::item(u"Apple"_s);
        const qint64 gone = F::item(u"Chalk"_s, u"box"_s, 0.0, /*active=*/false);
        F::purchase(gone, 50, 1, u"2025-03-01"_s, 0, false, userId);
        F::item(u"Zucchini"_s);
    });
    const auto entries = TempStore::sync([] { return InventoryService::instance().getStockSnapshot(); });
    QStringList names;
    for (const auto &e : entries)
        names << e.itemName;
    QCOMPARE(names, (QStringList{u"Apple"_s, u"Zucchini"_s, u"banana"_s}));
}

void TestInventory::itemIdsWithStock()
{
    const qint64 userId = user_;
    const auto ids = TempStore::sync([&] {
        const qint64 a = F::item(u"A"_s);
        const qint64 b = F::item(u"B"_s);
        const qint64 c = F::item(u"C"_s, u"Nos"_s, 0, false);
        F::item(u"D"_s);
        const qint64 lotA = F::purchase(a, 5, 1, u"2025-03-01"_s, /*loss=*/2, false, userId);
        F::sale(a, 1, lotA, u"2025-03-02"_s, userId);
        const qint64 e = F::item(u"E"_s);
        const qint64 lotE = F::purchase(e, 5, 1, u"2025-03-01"_s, /*loss=*/2, false, userId);
        F::returnRow(lotE, e, 3, u"2025-03-02"_s, userId);
        const qint64 lotB = F::purchase(b, 2, 1, u"2025-03-01"_s, 0, false, userId);
        F::sale(b, 2, lotB, u"2025-03-02"_s, userId);
        F::purchase(c, 2, 1, u"2025-03-01"_s, 0, false, userId);
        return std::pair{a, InventoryService::instance().getItemIdsWithStock()};
    });
    // A has 2 on hand; B is sold out; C is removed; D never bought; E all damaged or returned.
    QCOMPARE(ids.second, QSet<qint64>{ids.first});
}

void TestInventory::providerCountsOutOfStock()
{
    const qint64 userId = user_;
    TempStore::sync([&] {
        const qint64 a = F::item(u"A"_s);
        F::item(u"B"_s);
        F::purchase(a, 5, 1, u"2025-03-01"_s, 0, false, userId);
        // Bought 10: 4 damaged, 6 sent back. Nothing is left in the shop: out of stock (the badge).
        const qint64 c = F::item(u"C"_s);
        const qint64 lot = F::purchase(c, 10, 1, u"2025-03-01"_s, 4, true, userId);
        F::returnRow(lot, c, 6, u"2025-03-02"_s, userId);
    });
    auto &inv = Providers::inventory();
    QVERIFY(!inv.isLoaded());
    QSignalSpy spy(&inv, &InventoryProvider::changed);
    letRun(inv.load());
    QTRY_VERIFY(inv.isLoaded());
    QCOMPARE(spy.count(), 2); // the load starting, then its first screen: the whole list
    QCOMPARE(inv.entries().size(), 3);
    QCOMPARE(inv.lowStockCount(), 2);

    // A removed item leaves the snapshot, and with it the count.
    TempStore::sync([] { TempStore::db().rawUpdate(u"UPDATE items SET is_active = 0 WHERE name IN ('B', 'C')"_s); });
    letRun(inv.load());
    QTRY_COMPARE(spy.count(), 4); // loaded before: the whole list at once, after the load starts
    QCOMPARE(inv.entries().size(), 1);
    QCOMPARE(inv.lowStockCount(), 0);
}

void TestInventory::sectionShowsNoticeAndShading()
{
    AppTheme::apply(*qApp, false);
    QWidget window;
    window.resize(900, 600);
    auto *section = new InventorySection(&window);
    section->resize(window.size());
    window.show();
    QAbstractItemModelTester tester(section->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto *notice = section->findChild<QFrame *>(u"outOfStockNotice"_s);
    auto *print = section->findChild<BusyButton *>(u"printInventoryButton"_s);
    QTRY_VERIFY(Providers::inventory().isLoaded());
    QCOMPARE(section->findChild<QStackedWidget *>()->currentWidget()->objectName(), u"inventoryEmpty"_s);
    QVERIFY(!notice->isVisible());
    QVERIFY(!print->isEnabled());

    const qint64 userId = user_;
    TempStore::sync([&] {
        const qint64 a = F::item(u"Apple"_s, u"kg"_s);
        F::item(u"Bread"_s);
        const qint64 lot = F::purchase(a, 2, 30, u"2025-03-01"_s, 0, false, userId);
        F::sale(a, 5, lot, u"2025-03-02"_s, userId);
        const qint64 c = F::item(u"Cheese"_s);
        const qint64 cheese = F::purchase(c, 9, 10, u"2025-03-01"_s, 2, false, userId);
        F::returnRow(cheese, c, 3, u"2025-03-03"_s, userId);
    });
    // Shown only after a refresh: the snapshot is as fresh as its last load.
    QCOMPARE(section->model()->rowCount(), 0);
    section->findChild<QToolButton *>(u"refreshInventoryButton"_s)->click();
    QTRY_COMPARE(section->model()->rowCount(), 3);
    QVERIFY(notice->isVisible());
    QCOMPARE(section->findChild<QLabel *>(u"outOfStockText"_s)->text(), u"2 item(s) are out of stock"_s);
    QVERIFY(print->isEnabled());
    auto cell = [&](int row, int column, int role = Qt::DisplayRole) { return section->model()->index(row, column).data(role); };
    QCOMPARE(cell(0, InventoryTableModel::StockOnHand).toString(), u"-3"_s);
    QCOMPARE(cell(0, InventoryTableModel::EstValue).toString(), u"₹-90.00"_s);
    QCOMPARE(cell(0, InventoryTableModel::StockOnHand, Qt::ForegroundRole).value<QColor>(), StatusColors::Red);
    QCOMPARE(cell(0, InventoryTableModel::Unit, Qt::BackgroundRole).value<QColor>(), AppTheme::tint(StatusColors::Red));
    QVERIFY(!cell(0, InventoryTableModel::Item, Qt::DecorationRole).isNull());
    QCOMPARE(cell(2, InventoryTableModel::StockOnHand, Qt::ForegroundRole).value<QColor>(), StatusColors::Green);
    // Each row reads as the sum it is: Purchased − Damaged − Sold − Returned − Expired = Stock On Hand,
    // on screen and in the CSV (which writes the model's columns).
    QStringList headings;
    for (int c = 0; c < section->model()->columnCount(); ++c)
        headings << section->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headings, QStringList({u"Item"_s, u"Unit"_s, u"Purchased"_s, u"Damaged"_s, u"Sold"_s, u"Returned"_s,
                                    u"Expired"_s, u"Stock On Hand"_s, u"Est. Value"_s}));
    QCOMPARE(cell(2, InventoryTableModel::Purchased).toString(), u"9"_s);
    QCOMPARE(cell(2, InventoryTableModel::Damaged).toString(), u"2"_s);
    QCOMPARE(cell(2, InventoryTableModel::Returned).toString(), u"3"_s);
    QCOMPARE(cell(2, InventoryTableModel::StockOnHand).toString(), u"4"_s);
    for (int row = 0; row < section->model()->rowCount(); ++row) {
        const auto value = [&](int column) { return cell(row, column, CsvValueRole).toDouble(); };
        QCOMPARE(value(InventoryTableModel::Purchased) - value(InventoryTableModel::Damaged)
                     - value(InventoryTableModel::Sold) - value(InventoryTableModel::Returned)
                     - value(InventoryTableModel::Expired),
                 value(InventoryTableModel::StockOnHand));
    }
    QVERIFY(cell(2, InventoryTableModel::Unit, Qt::BackgroundRole).isNull());
    QVERIFY(cell(2, InventoryTableModel::Item, Qt::DecorationRole).isNull());

    // Print: the report opens in the preview; closing it leaves the button usable again.
    print->click();
    QVERIFY(print->isBusy());
    QDialog *preview = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((preview = StockUi::topLevel<QDialog>(u"stockPrintPreview"_s)), 20000);
    preview->reject();
    QTRY_VERIFY(!print->isBusy());
    QVERIFY(print->isEnabled());

    // A report that cannot be made says why and leaves the button usable.
    TempStore::sync([] { TempStore::db().execute(u"ALTER TABLE business RENAME TO business_gone"_s); });
    print->click();
    QTRY_VERIFY(currentMessage(section).contains(u"business"_s));
    QTRY_VERIFY(!print->isBusy());
    QVERIFY(print->isEnabled());
    TempStore::sync([] { TempStore::db().execute(u"ALTER TABLE business_gone RENAME TO business"_s); });
}

QTEST_MAIN(TestInventory)
#include "tst_inventory.moc"

// The Expiring view lists lots with stock that expired or expire within the warning period,
// the first to expire first; an expired one's remaining stock is written off as damage by one
// action, which archives the lot.
void TestInventory::expiringLotsAreWrittenOffInOneStep()
{
    const qint64 userId = user_;
    const QDate today = QDate::currentDate();
    const qint64 milkLot = TempStore::sync([&] {
        auto &purchases = PurchaseService::instance();
        auto lot = [&](const QString &name, int expiresIn) {
            const qint64 item = F::item(name);
            const qint64 id = F::purchase(item, 6, 10, today.addDays(-200).toString(Qt::ISODate), 0, false, userId);
            if (expiresIn != 0)
                purchases.setExpiryDate(id, today.addDays(expiresIn).toString(Qt::ISODate));
            return std::pair{item, id};
        };
        lot(u"Bread"_s, 10); // within the 30 days
        lot(u"Rice"_s, 60);  // later
        lot(u"Tea"_s, 0);    // no date
        const auto [milk, milkId] = lot(u"Milk"_s, -1);
        F::sale(milk, 2, milkId, today.toString(Qt::ISODate), userId);
        return milkId;
    });
    QWidget window;
    window.resize(900, 600);
    auto *section = new InventorySection(&window);
    section->resize(window.size());
    window.show();
    QAbstractItemModelTester tester(section->expiringModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    section->findChild<QPushButton *>(u"inventoryExpiringButton"_s)->click();
    auto *table = section->findChild<QTableView *>(u"expiringTable"_s);
    QTRY_COMPARE(section->expiringModel()->rowCount(), 2);
    QTRY_VERIFY(table->isVisible());
    QCOMPARE(section->expiringModel()->index(0, ExpiringLotsModel::Item).data().toString(), u"Milk"_s);
    QCOMPARE(section->expiringModel()->index(0, ExpiringLotsModel::Remaining).data().toString(), u"4 Nos"_s);
    QCOMPARE(section->expiringModel()->index(1, ExpiringLotsModel::Item).data().toString(), u"Bread"_s);
    // Only the expired lot offers the write-off.
    QVERIFY(!section->expiringModel()->index(1, ExpiringLotsModel::Actions).data(RowActionsDelegate::ActionsRole).isValid());
    // The stock list keeps the expired quantity apart from what can be sold.
    const QList<InventoryEntry> stock = TempStore::sync([] { return InventoryService::instance().getStockSnapshot(); });
    const auto milk = std::find_if(stock.begin(), stock.end(), [](const InventoryEntry &e) { return e.itemName == u"Milk"_s; });
    QVERIFY(milk != stock.end());
    QCOMPARE(milk->totalExpired, 4.0);
    QCOMPARE(milk->stockOnHand(), 0.0);
    const auto bread = std::find_if(stock.begin(), stock.end(), [](const InventoryEntry &e) { return e.itemName == u"Bread"_s; });
    QCOMPARE(bread->totalExpired, 0.0);
    QCOMPARE(bread->stockOnHand(), 6.0);
    // Asked first, with what goes and what it cost; Cancel keeps the lot.
    QVERIFY(StockUi::clickRowAction(table, 0, ExpiringLotsModel::Actions, ExpiringLotsModel::WriteOffAction));
    QDialog *confirm = nullptr;
    QTRY_VERIFY((confirm = StockUi::topLevel<QDialog>(u"confirmDialog"_s)));
    QCOMPARE(confirm->findChild<QLabel *>(u"confirmMessage"_s)->text(), u"Write off 4 Nos of Milk, ₹40.00?"_s);
    confirm->reject();
    QTRY_VERIFY(!StockUi::topLevel<QDialog>(u"confirmDialog"_s));
    QCOMPARE(section->expiringModel()->rowCount(), 2);
    QVERIFY(StockUi::clickRowAction(table, 0, ExpiringLotsModel::Actions, ExpiringLotsModel::WriteOffAction));
    QTRY_VERIFY((confirm = StockUi::topLevel<QDialog>(u"confirmDialog"_s)));
    confirm->findChild<QPushButton *>(u"confirmButton"_s)->click();
    QTRY_COMPARE(section->expiringModel()->rowCount(), 1);
    QTRY_COMPARE(currentMessage(section), u"Wrote off 4 Nos of Milk, ₹40.00"_s);
    const Rows lot = TempStore::sync([milkLot] {
        return TempStore::db().rawQuery(u"SELECT loss_qty, is_archived FROM purchases WHERE id = ?"_s, {milkLot});
    });
    QCOMPARE(lot.first().toReal(u"loss_qty"_s), 4.0);
    QCOMPARE(lot.first().toInt(u"is_archived"_s), 1);
}
