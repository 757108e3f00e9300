// One pass through the real stock views: an item, a purchase, damage and a return that use
// the lot up, and the inventory with its out-of-stock count.
#include "support/let_run.h"
#include "theme/app_theme.h"
#include "providers/catalog_provider.h"
#include "providers/inventory_provider.h"
#include "providers/providers.h"
#include "providers/purchase_provider.h"
#include "sections/catalog/catalog_models.h"
#include "sections/catalog/catalog_section.h"
#include "sections/catalog/item_form_dialog.h"
#include "sections/inventory/inventory_section.h"
#include "sections/inventory/inventory_table_model.h"
#include "sections/purchases/purchase_dialogs.h"
#include "sections/purchases/purchase_models.h"
#include "sections/purchases/purchases_section.h"
#include "services/purchase_service.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "widgets/busy_button.h"
#include "widgets/text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// One slot holds the whole story because each step works on the rows the steps before it left.
// Stock on hand runs 0, 10, 6, 3, 0 and finally 2, so changing one quantity means changing the
// expected values after it.
class TestStockWalkthrough : public QObject
{
    Q_OBJECT

private slots:
    void walkthrough();
};

void TestStockWalkthrough::walkthrough()
{
    AppTheme::apply(*qApp, false);
    TempStore store;
    store.open();
    // The providers are reached through static accessors and outlive any one widget, so they are
    // reset before the sections are built and start without earlier data.
    Providers::reset();
    const qint64 userId = StockUi::signIn(u"owner"_s, u"admin"_s);

    // Declared after the store, so the window and the sections its layout has made its children
    // are destroyed first.
    QWidget window;
    window.resize(1400, 800);
    auto *row = new QHBoxLayout(&window);
    auto *catalog = new CatalogSection;
    auto *purchases = new PurchasesSection;
    auto *inventory = new InventorySection;
    row->addWidget(catalog);
    row->addWidget(purchases, 2);
    row->addWidget(inventory);
    window.show();
    // The sections load asynchronously. Waiting for all three providers keeps a late first load
    // from being mistaken for the result of a later step.
    QTRY_VERIFY(Providers::catalog().isLoaded());
    QTRY_VERIFY(Providers::purchase().isLoaded());
    QTRY_VERIFY(Providers::inventory().isLoaded());
    auto &inv = Providers::inventory();

    // 1. Add an item through the item form.
    catalog->findChild<QPushButton *>(u"addItemButton"_s)->click();
    ItemFormDialog *itemForm = nullptr;
    // The assignment sits inside the polled condition, so the lookup is repeated until the dialog
    // exists and the pointer is set on success.
    QTRY_VERIFY((itemForm = StockUi::topLevel<ItemFormDialog>(u"itemFormDialog"_s)));
    QTest::keyClicks(itemForm->findChild<TextField *>(u"itemNameField"_s)->lineEdit(), u"Basmati Rice"_s);
    auto *unit = itemForm->findChild<QComboBox *>(u"itemUnitField"_s);
    unit->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand. Index 1 must be "kg", as the table check below expects.
    emit unit->activated(1);
    itemForm->findChild<TextField *>(u"itemMarginField"_s)->setText(u"12.5"_s);
    itemForm->findChild<BusyButton *>(u"itemSaveButton"_s)->click();
    QTRY_COMPARE(catalog->model()->rowCount(), 1);
    QCOMPARE(catalog->model()->index(0, CatalogTableModel::Unit).data().toString(), u"kg"_s);

    // Never purchased: out of stock once the inventory is refreshed.
    auto *refresh = inventory->findChild<QToolButton *>(u"refreshInventoryButton"_s);
    refresh->click();
    QTRY_COMPARE(inv.lowStockCount(), 1);

    // 2. Record a purchase of 10 kg.
    purchases->findChild<QPushButton *>(u"recordPurchaseButton"_s)->click();
    PurchaseFormDialog *purchaseForm = nullptr;
    QTRY_VERIFY((purchaseForm = StockUi::topLevel<PurchaseFormDialog>(u"purchaseFormDialog"_s)));
    purchaseForm->findChild<QComboBox *>(u"purchaseItemField"_s)->setCurrentIndex(0);
    QTest::keyClicks(purchaseForm->findChild<TextField *>(u"purchaseQuantityField"_s)->lineEdit(), u"10"_s);
    QTest::keyClicks(purchaseForm->findChild<TextField *>(u"purchasePriceField"_s)->lineEdit(), u"80"_s);
    purchaseForm->findChild<BusyButton *>(u"purchaseSaveButton"_s)->click();
    // The dialog closing marks the end of the save. The size check after it does not poll, so the
    // provider must already list the purchase by then.
    QTRY_VERIFY(!StockUi::topLevel<PurchaseFormDialog>(u"purchaseFormDialog"_s));
    QCOMPARE(Providers::purchase().purchases().size(), 1);
    const qint64 lotId = Providers::purchase().purchases().first().id;

    refresh->click();
    // The count was 1 before this refresh, so its drop to 0 shows that the new data has arrived
    // and the stock cell can be read without polling.
    QTRY_COMPARE(inv.lowStockCount(), 0);
    QCOMPARE(inventory->model()->index(0, InventoryTableModel::StockOnHand).data().toString(), u"10"_s);

    // A sale of 4 from the lot (the sale form is another part of the program).
    const qint64 itemId = Providers::catalog().items().first().id;
    // These writes go straight to the store. The archive check is called by hand after the sale,
    // and with 10 − 4 = 6 left the lot must stay open.
    TempStore::sync([=] {
        StockFixture::sale(itemId, 4, lotId, u"2025-03-02"_s, userId, 90);
        PurchaseService::instance().maybeAutoArchive(lotId);
    });
    // The provider took no part in the sale, so it has to load again before the lot table can show
    // it.
    letRun(Providers::purchase().load());
    purchases->findChild<QPushButton *>(u"byLotButton"_s)->click();
    auto *lots = purchases->findChild<QTableView *>(u"lotTable"_s);
    QTRY_COMPARE(purchases->lotModel()->index(0, LotTableModel::Remaining).data().toString(), u"6 kg"_s);

    // 3. Damage of 3 through the damage dialog.
    QVERIFY(StockUi::clickRowAction(lots, 0, LotTableModel::Actions, LotTableModel::DamageAction));
    ReportLossDialog *damage = nullptr;
    QTRY_VERIFY((damage = StockUi::topLevel<ReportLossDialog>(u"reportLossDialog"_s)));
    QTest::keyClicks(damage->findChild<TextField *>(u"damageQuantityField"_s)->lineEdit(), u"3"_s);
    damage->findChild<BusyButton *>(u"damageSaveButton"_s)->click();
    QTRY_VERIFY(!StockUi::topLevel<ReportLossDialog>(u"reportLossDialog"_s));
    // The dialog can close before the table has reloaded, hence the poll. The lot now holds 6 − 3
    // = 3, exactly what the return below takes.
    QTRY_COMPARE(purchases->lotModel()->index(0, LotTableModel::Damage).data().toString(), u"3 kg"_s);

    // 4. A return of the last 3 uses the lot up: it leaves the open lots for the archive.
    QVERIFY(StockUi::clickRowAction(lots, 0, LotTableModel::Actions, LotTableModel::ReturnAction));
    RecordReturnDialog *ret = nullptr;
    QTRY_VERIFY((ret = StockUi::topLevel<RecordReturnDialog>(u"recordReturnDialog"_s)));
    QTest::keyClicks(ret->findChild<TextField *>(u"returnQuantityField"_s)->lineEdit(), u"3"_s);
    ret->findChild<BusyButton *>(u"returnSaveButton"_s)->click();
    QTRY_VERIFY(!StockUi::topLevel<RecordReturnDialog>(u"recordReturnDialog"_s));
    // 3 − 3 = 0, so the only lot leaves the open list without a separate archive action in the
    // test.
    QTRY_COMPARE(purchases->lotModel()->rowCount(), 0);
    purchases->findChild<QAbstractButton *>(u"showArchivedSwitch"_s)->click();
    QTRY_COMPARE(purchases->lotModel()->rowCount(), 1);
    // The same model now lists archived lots. Comparing the id proves that this row is the
    // original lot.
    QCOMPARE(purchases->lotModel()->lotAt(0).id, lotId);
    QCOMPARE(purchases->lotModel()->index(0, LotTableModel::Remaining).data().toString(), u"0 kg"_s);
    QCOMPARE(purchases->returnModel()->rowCount(), 1);

    // 5. Inventory counts what is still in the shop: 10 − 4 sold − 3 damaged − 3 returned.
    refresh->click();
    // The inventory was last refreshed before the sale, so Sold reaching 4 marks the arrival of
    // the new figures. The checks after it rely on that and do not poll.
    QTRY_COMPARE(inventory->model()->index(0, InventoryTableModel::Sold).data().toString(), u"4"_s);
    QCOMPARE(inventory->model()->index(0, InventoryTableModel::StockOnHand).data().toString(), u"0"_s);
    QCOMPARE(inventory->model()->index(0, InventoryTableModel::EstValue).data().toString(), u"₹0.00"_s);
    QCOMPARE(inv.lowStockCount(), 1);

    // A new lot brings it back in stock.
    TempStore::sync([=] { StockFixture::purchase(itemId, 2, 80, u"2025-03-03"_s, 0, false, userId); });
    refresh->click();
    QTRY_COMPARE(inv.lowStockCount(), 0);
    QCOMPARE(inventory->model()->index(0, InventoryTableModel::StockOnHand).data().toString(), u"2"_s);

    // Runs while the store is still in scope. A failed check returns from the function earlier and
    // skips this line.
    Providers::reset();
}

QTEST_MAIN(TestStockWalkthrough)
#include "tst_stock_walkthrough.moc"
