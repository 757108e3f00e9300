#include "services/database_service.h"
#include "services/inventory_service.h"
#include "services/purchase_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every kept row against the same sums added up over the history (a lot's sold quantity less
// what buyers brought back into it), and no archived lot without its row. Returns the differences found, empty when the
// kept sums are right.
QStringList keptSumsAgainstHistory()
{
    return TempStore::sync([] {
        auto &db = TempStore::db();
        QStringList faults;
        const Rows lots = db.rawQuery(
            u"SELECT p.id, p.is_archived, k.purchase_id AS kept, "
            "p.item_id IS k.item_id AND p.quantity IS k.quantity AND p.loss_qty IS k.loss_qty "
            "AND (SELECT COALESCE(SUM(quantity), 0.0) FROM sales WHERE purchase_id = p.id) - "
            "(SELECT COALESCE(SUM(quantity), 0.0) FROM sale_return_lines WHERE purchase_id = p.id) IS k.sold_qty "
            "AND (SELECT COALESCE(SUM(return_qty), 0.0) FROM purchase_returns WHERE purchase_id = p.id) "
            "IS k.return_qty AS same "
            "FROM purchases p LEFT JOIN archived_lot_sums k ON k.purchase_id = p.id"_s);
        for (const Row &lot : lots) {
            const bool archived = lot.toInt(u"is_archived"_s) == 1;
            if (archived != !lot.isNull(u"kept"_s))
                faults << u"lot %1: archived %2, kept %3"_s.arg(lot.toInt(u"id"_s)).arg(archived).arg(!archived);
            else if (archived && lot.toInt(u"same"_s) != 1)
                faults << u"lot %1: kept sums differ"_s.arg(lot.toInt(u"id"_s));
        }
        if (db.scalar(u"SELECT COUNT(*) FROM archived_lot_sums WHERE purchase_id NOT IN (SELECT id FROM purchases)"_s)
                .toInt())
            faults << u"kept rows of lots that are gone"_s;
        const Rows items = db.rawQuery(
            u"SELECT i.id, (SELECT COUNT(*) FROM archived_item_sums k, (SELECT COALESCE(SUM(quantity), 0.0) q, "
            "COALESCE(SUM(sold_qty), 0.0) s, COALESCE(SUM(return_qty), 0.0) r, COALESCE(SUM(loss_qty), 0.0) l "
            "FROM archived_lot_sums WHERE item_id = i.id) t WHERE k.item_id = i.id AND k.quantity = t.q "
            "AND k.sold_qty = t.s AND k.return_qty = t.r AND k.loss_qty = t.l) AS same, "
            "(SELECT COUNT(*) FROM archived_lot_sums WHERE item_id = i.id) AS lots FROM items i"_s);
        for (const Row &item : items) {
            if (item.toInt(u"lots"_s) > 0 && item.toInt(u"same"_s) != 1)
                faults << u"item %1: kept sums differ"_s.arg(item.toInt(u"id"_s));
        }
        // Every item's stock totals: its lots' quantities, damage, sales and returns, and its
        // sales without a lot. Compared within a rounding residue: the kept figures add up the
        // same numbers in another order.
        const Rows stock = db.rawQuery(
            u"SELECT i.id, k.item_id AS kept, "
            "ABS(COALESCE(k.quantity, 0) - (SELECT COALESCE(SUM(quantity), 0.0) FROM purchases WHERE item_id = i.id)) "
            "+ ABS(COALESCE(k.loss_qty, 0) - (SELECT COALESCE(SUM(loss_qty), 0.0) FROM purchases WHERE item_id = "
            "i.id)) "
            "+ ABS(COALESCE(k.sold_qty, 0) - (SELECT COALESCE(SUM(s.quantity), 0.0) FROM sales s "
            "LEFT JOIN purchases p ON p.id = s.purchase_id WHERE COALESCE(p.item_id, s.item_id) = i.id) "
            "+ (SELECT COALESCE(SUM(l.quantity), 0.0) FROM sale_return_lines l JOIN purchases p "
            "ON p.id = l.purchase_id WHERE p.item_id = i.id)) "
            "+ ABS(COALESCE(k.return_qty, 0) - (SELECT COALESCE(SUM(r.return_qty), 0.0) FROM purchase_returns r "
            "JOIN purchases p ON p.id = r.purchase_id WHERE p.item_id = i.id)) AS difference "
            "FROM items i LEFT JOIN item_stock_sums k ON k.item_id = i.id"_s);
        for (const Row &item : stock) {
            if (item.isNull(u"kept"_s))
                faults << u"item %1: no stock totals"_s.arg(item.toInt(u"id"_s));
            else if (item.toReal(u"difference"_s) > 1e-9)
                faults << u"item %1: stock totals differ by %2"_s.arg(item.toInt(u"id"_s))
                              .arg(item.toReal(u"difference"_s));
        }
        return faults;
    });
}

struct Shop
{
    qint64 user = 0;
    qint64 rice = 0;
    qint64 oil = 0;
    qint64 usedUp = 0; // rice 10: sold 6, damaged 1, returned 3 (archived)
    qint64 open = 0;   // rice 8: sold 2
    qint64 oilLot = 0; // oil 4: sold 4 (archived)
};

// Written through the services where the program writes, so the archive happens as it does.
Shop makeShop()
{
    return TempStore::sync([] {
        using namespace StockFixture;
        auto &purchases = PurchaseService::instance();
        Shop s;
        // The user comes first, as the lots, sales and the return below all carry its id.
        s.user = TempStore::insertUser(u"owner"_s, u"Owner"_s, u"super_admin"_s).id;
        s.rice = item(u"Rice"_s, u"kg"_s);
        s.oil = item(u"Oil"_s, u"lt"_s);
        s.usedUp = purchase(s.rice, 10, 40, u"2025-01-01"_s, 0, false, s.user);
        s.open = purchase(s.rice, 8, 42, u"2025-02-01"_s, 0, false, s.user);
        s.oilLot = purchase(s.oil, 4, 100, u"2025-01-05"_s, 0, false, s.user);
        sale(s.rice, 6, s.usedUp, u"2025-01-10"_s, s.user);
        sale(s.rice, 2, s.open, u"2025-02-10"_s, s.user);
        sale(s.oil, 4, s.oilLot, u"2025-01-20"_s, s.user);
        // Asked after the sale above, when all 4 of the oil are sold.
        purchases.maybeAutoArchive(s.oilLot);
        // After 6 sold, this damage leaves 3, and the return below takes exactly those. The lot
        // must end up archived from these calls, as no archive call is made for it here.
        purchases.reportLoss(s.usedUp, 1);
        purchases.addReturn(s.rice, s.usedUp, u"Spoilt"_s, u"2025-01-12"_s, s.user, 3);
        return s;
    });
}

} // namespace

class TstKeptSums : public QObject
{
    Q_OBJECT

private slots:
    // Reads the kept sums through the services, so a right table that is read wrongly fails here
    // too.
    void archivedLotsAndStockUseTheKeptSums()
    {
        TempStore store;
        store.open();
        const Shop s = makeShop();
        QCOMPARE(keptSumsAgainstHistory(), QStringList());

        const QList<Purchase> archived = TempStore::sync([] { return PurchaseService::instance().getPurchases(true); });
        QCOMPARE(archived.size(), 2);
        // The oil lot was bought on 5 January, the rice lot on the 1st.
        QCOMPARE(archived.at(0).id, s.oilLot); // newest first
        QCOMPARE(archived.at(1).id, s.usedUp);
        QCOMPARE(archived.at(1).soldQty, 6.0);
        QCOMPARE(archived.at(1).lossQty, 1.0);
        QCOMPARE(archived.at(1).returnQty, 3.0);
        QCOMPARE(archived.at(1).itemName, u"Rice"_s);
        const QList<Purchase> open = TempStore::sync([] { return PurchaseService::instance().getPurchases(false); });
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().soldQty, 2.0);

        // A sale recorded without a lot counts for its item too.
        TempStore::sync([s] { StockFixture::sale(s.rice, 1, 0, u"2025-02-11"_s, s.user); });
        // Both readings are taken in one sync call, after the extra sale.
        const auto [stock, withStock] = TempStore::sync([] {
            return std::pair{InventoryService::instance().getStockSnapshot(),
                             InventoryService::instance().getItemIdsWithStock()};
        });
        QCOMPARE(stock.size(), 2);
        // Oil comes before Rice, although Rice was added first.
        const InventoryEntry &oil = stock.at(0);
        const InventoryEntry &rice = stock.at(1);
        QCOMPARE(rice.itemName, u"Rice"_s);
        // Both rice lots count, the archived 10 and the open 8. Sold is 6 + 2 from the lots plus
        // the 1 without a lot, and the latest price is that of the February lot, 42 and not 40.
        QCOMPARE(rice.totalPurchased, 18.0);
        QCOMPARE(rice.totalSold, 9.0);
        QCOMPARE(rice.latestPurchasePrice, 42.0);
        QCOMPARE(oil.totalPurchased, 4.0);
        QCOMPARE(oil.totalSold, 4.0);
        // Rice has 18 - 9 - 1 - 3 = 5 left. Oil has 4 - 4 = 0 and must not be listed.
        QCOMPARE(withStock, QSet<qint64>{s.rice});
    }

    // Writes the program does not make today, or that an older build or a purge makes, keep
    // the kept sums right all the same.
    void everyWriteKeepsThemRight_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addRow("sale of an archived lot removed") << u"DELETE FROM sales WHERE purchase_id = :usedUp"_s;
        QTest::addRow("sale changed") << u"UPDATE sales SET quantity = 5 WHERE purchase_id = :usedUp"_s;
        QTest::addRow("sale moved to another lot")
            << u"UPDATE sales SET purchase_id = :oilLot WHERE purchase_id = :usedUp"_s;
        QTest::addRow("return removed") << u"DELETE FROM purchase_returns"_s;
        QTest::addRow("return changed") << u"UPDATE purchase_returns SET return_qty = 1"_s;
        QTest::addRow("lot reopened") << u"UPDATE purchases SET is_archived = 0 WHERE id = :usedUp"_s;
        QTest::addRow("open lot archived") << u"UPDATE purchases SET is_archived = 1 WHERE id = :open"_s;
        QTest::addRow("archived lot damaged") << u"UPDATE purchases SET loss_qty = 2 WHERE id = :usedUp"_s;
        QTest::addRow("lot moved to another item") << u"UPDATE purchases SET item_id = :oil WHERE id = :usedUp"_s;
        QTest::addRow("lot added archived")
            << u"INSERT INTO purchases (item_id, quantity, purchase_price, purchase_date, created_by, created_at, "
               "is_archived) VALUES (:oil, 3, 1, '2025-03-01', :user, 't', 1)"_s;
        QTest::addRow("sale without a lot added")
            << u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
               "sale_date, receipt_number, sold_by, created_at) VALUES (:oil, 2, 5, 4, 0, '2025-03-02', 'R9', :user, 't')"_s;
        QTest::addRow("sale moved to another item") << u"UPDATE sales SET item_id = :oil WHERE purchase_id = :open"_s;
        QTest::addRow("sale taken off its lot") << u"UPDATE sales SET purchase_id = NULL WHERE purchase_id = :open"_s;
        QTest::addRow("return moved to an open lot")
            << u"UPDATE purchase_returns SET purchase_id = :open WHERE purchase_id = :usedUp"_s;
        QTest::addRow("open lot damaged") << u"UPDATE purchases SET loss_qty = 1.5 WHERE id = :open"_s;
        // A buyer's return as the return service writes it: back into the used-up lot, which
        // opens again; or written off against the open lot, as its damage.
        const QString buyerReturn =
            u"INSERT INTO sale_returns (id, return_number, transaction_id, return_date, reason, goods, refund_paise, "
            "returned_by, created_at) VALUES (1, 'CN-20250115-0001', 'R', '2025-01-15', 'Wet', '%1', 100, :user, 't'); "
            "INSERT INTO sale_return_lines (return_id, sale_id, item_id, purchase_id, quantity, refund_paise, "
            "taxable_paise) SELECT 1, id, item_id, purchase_id, %2, 100, 100 FROM sales WHERE purchase_id = %3; "_s;
        QTest::addRow("buyer's return into a used-up lot")
            << buyerReturn.arg(u"back"_s, u"2"_s, u":usedUp"_s) +
                   u"UPDATE purchases SET is_archived = 0 WHERE id = :usedUp"_s;
        QTest::addRow("buyer's return written off")
            << buyerReturn.arg(u"write_off"_s, u"0.5"_s, u":open"_s) +
                   u"UPDATE purchases SET loss_qty = loss_qty + 0.5 WHERE id = :open"_s;
        QTest::addRow("buyer's return into an archived lot removed")
            << buyerReturn.arg(u"back"_s, u"1"_s, u":oilLot"_s) + u"DELETE FROM sale_return_lines"_s;
        QTest::addRow("lot removed") << u"DELETE FROM sales WHERE purchase_id = :oilLot; "
                                        "DELETE FROM purchases WHERE id = :oilLot"_s;
    }
    void everyWriteKeepsThemRight()
    {
        QFETCH(QString, sql);
        TempStore store;
        store.open();
        const Shop s = makeShop();
        sql.replace(u":usedUp"_s, QString::number(s.usedUp))
            .replace(u":open"_s, QString::number(s.open))
            .replace(u":oilLot"_s, QString::number(s.oilLot))
            .replace(u":oil"_s, QString::number(s.oil))
            .replace(u":user"_s, QString::number(s.user));
        TempStore::sync([sql] {
            for (const QString &statement : sql.split(u"; "_s))
                TempStore::db().execute(statement);
        });
        QCOMPARE(keptSumsAgainstHistory(), QStringList());
    }

    void purgeKeepsThemRight()
    {
        TempStore store;
        store.open();
        makeShop();
        // The rice sale of the 10th goes; its archived lot stays for its return of the 12th, so
        // the lot's kept sold quantity must fall to 0.
        const TableCounts deleted = TempStore::sync(
            [] { return DatabaseService::instance().purgeDataOlderThan(QDateTime(QDate(2025, 1, 11), QTime())); });
        // A purge that deleted nothing would leave the sums right as well and prove nothing.
        QVERIFY(!deleted.isEmpty());
        QCOMPARE(keptSumsAgainstHistory(), QStringList());
    }

    // A store written before the kept sums existed, or by a build that dropped them, is
    // filled at open; the file of an up-to-date store is not rewritten.
    void storesWithoutThemAreFilledAtOpen()
    {
        if (TempStore::onServer())
            QSKIP("Repairs a SQLite file that an older build left; a server's schema has no older builds");
        TempStore store;
        store.open();
        const Shop s = makeShop();
        const qsizetype dropped = TempStore::sync([s] {
            auto &db = TempStore::db();
            // The stock's own triggers; the buyers' dues and the day closes keep theirs.
            const Rows triggers =
                db.rawQuery(u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'kept_sums_%'"_s);
            for (const Row &t : triggers)
                db.execute(u"DROP TRIGGER "_s + t.toText(u"name"_s));
            db.execute(u"DROP TABLE archived_item_sums"_s);
            // Written as an older build would: no kept row for this lot.
            StockFixture::sale(s.rice, 2, s.open, u"2025-02-12"_s, s.user);
            db.execute(u"UPDATE purchases SET is_archived = 1 WHERE id = "_s + QString::number(s.open));
            return triggers.size();
        });
        QCOMPARE(dropped, 14);
        store.close();
        store.open();
        QCOMPARE(keptSumsAgainstHistory(), QStringList());
        const QList<Purchase> archived = TempStore::sync([] { return PurchaseService::instance().getPurchases(true); });
        QCOMPARE(archived.size(), 3);
        QCOMPARE(archived.first().id, s.open);
        QCOMPARE(archived.first().soldQty, 4.0);
    }

    // Triggers as an older build wrote them are rebuilt at open; an up-to-date store is left
    // as it is.
    void outdatedTriggersAreRebuiltAtOpen()
    {
        if (TempStore::onServer())
            QSKIP("Repairs a SQLite file that an older build left; a server's schema has no older builds");
        TempStore store;
        store.open();
        const Shop s = makeShop();
        const auto schemaVersion = [] {
            return TempStore::sync([] { return TempStore::db().scalar(u"PRAGMA schema_version"_s).toLongLong(); });
        };
        const qint64 before = schemaVersion();
        store.close();
        store.open();
        QCOMPARE(schemaVersion(), before);

        // An older sale trigger that keeps only the archived lots' sums.
        TempStore::sync([s] {
            auto &db = TempStore::db();
            db.execute(u"DROP TRIGGER kept_sums_sale_insert"_s);
            db.execute(u"CREATE TRIGGER kept_sums_sale_insert AFTER INSERT ON sales FOR EACH ROW BEGIN "
                       "UPDATE archived_lot_sums SET sold_qty = (SELECT COALESCE(SUM(quantity), 0.0) FROM sales "
                       "WHERE purchase_id = NEW.purchase_id) WHERE purchase_id = NEW.purchase_id; END"_s);
            StockFixture::sale(s.rice, 1, s.open, u"2025-02-13"_s, s.user);
        });
        QVERIFY(!keptSumsAgainstHistory().isEmpty());
        store.close();
        store.open();
        QCOMPARE(keptSumsAgainstHistory(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstKeptSums)
#include "tst_kept_sums.moc"
