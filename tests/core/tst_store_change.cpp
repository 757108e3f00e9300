#include "models/store_change.h"
#include "providers/auth_provider.h"
#include "providers/buyer_provider.h"
#include "providers/inventory_provider.h"
#include "providers/providers.h"
#include "providers/purchase_provider.h"
#include "providers/sale_provider.h"
#include "services/database_service.h"
#include "services/sale_service.h"
#include "support/stock_fixture.h"
#include "support/task_failure.h"
#include "support/temp_store.h"
#include "utils/money.h"

#include <QSignalSpy>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

// The statements the store runs while it is watched, as written (store thread only).
class StatementLog final
{
public:
    StatementLog()
    {
        TempStore::sync([this] {
            sqlite3_trace_v2(TempStore::db().sqlite().getHandle(), SQLITE_TRACE_STMT, &StatementLog::heard, this);
        });
    }
    ~StatementLog()
    {
        TempStore::sync([] { sqlite3_trace_v2(TempStore::db().sqlite().getHandle(), 0, nullptr, nullptr); });
    }
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;

    // Statements that contain `text`, read once the store has run what was queued before.
    int count(const QString &text) const
    {
        return TempStore::sync([this, text] {
            return int(std::count_if(statements_.cbegin(), statements_.cend(),
                                     [&text](const QString &s) { return s.contains(text); }));
        });
    }

private:
    static int heard(unsigned, void *self, void *stmt, void *)
    {
        static_cast<StatementLog *>(self)->statements_.append(
            QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(stmt))));
        return 0;
    }

    QStringList statements_;
};

StoreChange changeOf(const QSignalSpy &spy, qsizetype at)
{
    return spy.at(at).at(0).value<StoreChange>();
}

} // namespace

class TstStoreChange : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        store_ = std::make_unique<TempStore>();
        store_->open();
        Providers::reset();
        const AppUser user = TempStore::sync([] { return TempStore::insertUser(u"admin"_s, u"Admin"_s, u"admin"_s); });
        Providers::auth().refreshCurrentUser(user);
        user_ = user.id;
    }
    void cleanup()
    {
        Providers::reset();
        store_.reset();
    }

    // The rows of one transaction come in one notice after COMMIT: those the helpers wrote, the
    // ones noted beside them, and a savepoint's only when it was kept.
    void oneNoticeAfterCommit()
    {
        QSignalSpy spy(&DatabaseService::instance(), &DatabaseService::committed);
        const auto ids = TempStore::sync([] {
            auto &db = TempStore::db();
            return db.transaction([](StoreConnection &t) {
                const qint64 item = t.insert(u"items"_s, {{u"name"_s, u"Rice"_s},
                                                          {u"unit"_s, u"kg"_s},
                                                          {u"profit_margin"_s, 10.0},
                                                          {u"created_at"_s, u"x"_s},
                                                          {u"updated_at"_s, u"x"_s}});
                const qint64 other = t.insert(u"items"_s, {{u"name"_s, u"Dal"_s},
                                                           {u"unit"_s, u"kg"_s},
                                                           {u"profit_margin"_s, 10.0},
                                                           {u"created_at"_s, u"x"_s},
                                                           {u"updated_at"_s, u"x"_s}});
                t.update(u"items"_s, {{u"unit"_s, u"g"_s}}, u"id = ?"_s, {item});
                t.noteChange(u"item_stock_sums"_s, item);
                try {
                    t.transaction([&](StoreConnection &inner) {
                        inner.update(u"items"_s, {{u"unit"_s, u"l"_s}}, u"id = ?"_s, {other});
                        inner.noteChange(u"purchases"_s, 99);
                        throw StoreError(u"undone"_s);
                    });
                } catch (const StoreError &) {
                }
                t.transaction([&](StoreConnection &inner) { inner.noteChange(u"buyers"_s, 7); });
                // Nothing is told before COMMIT.
                QCoreApplication::processEvents();
                return std::pair{item, other};
            });
        });
        QTRY_COMPARE(spy.count(), 1);
        const StoreChange change = changeOf(spy, 0);
        QCOMPARE(change.ids(u"items"_s), (QSet<qint64>{ids.first, ids.second}));
        QCOMPARE(change.ids(u"item_stock_sums"_s), QSet<qint64>{ids.first});
        QCOMPARE(change.ids(u"buyers"_s), QSet<qint64>{7});
        QVERIFY(!change.touches(u"purchases"_s));
        QVERIFY(!change.isWhole(u"items"_s));

        // An update by anything but its id names its whole table.
        spy.clear();
        TempStore::sync([] { TempStore::db().update(u"items"_s, {{u"unit"_s, u"kg"_s}}, u"unit = ?"_s, {u"g"_s}); });
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(changeOf(spy, 0).isWhole(u"items"_s));
    }

    // A write refused by its service, or rolled back however it ends, announces nothing.
    void rolledBackWriteSendsNothing()
    {
        const qint64 item = TempStore::sync([] {
            const qint64 i = StockFixture::item(u"Rice"_s, u"Nos"_s, 20.0);
            StockFixture::purchase(i, 5, 10, today());
            return i;
        });
        const qint64 lot =
            TempStore::sync([] { return TempStore::db().scalar(u"SELECT MAX(id) FROM purchases"_s).toLongLong(); });
        QSignalSpy spy(&DatabaseService::instance(), &DatabaseService::committed);
        // More than the lot holds: the sale is refused inside its transaction.
        const QString refusal = failureOf(
            Providers::sale().addSaleTransaction(std::nullopt, {}, {{item, lot, 9, 12, 10, 20}}, {}, today()));
        QVERIFY(refusal.contains(u"available"_s));
        TempStore::sync([] {
            StoreConnection::Transaction t(TempStore::db());
            TempStore::db().insert(u"buyers"_s, {{u"name"_s, u"Asha"_s}, {u"created_at"_s, u"x"_s}});
            // Dropped without commit.
        });
        // A write after them is told, and alone.
        TempStore::sync([] {
            TempStore::db().insert(u"buyers"_s, {{u"name"_s, u"Balu"_s}, {u"created_at"_s, u"x"_s}});
        });
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(changeOf(spy, 0).tables(), QList<QString>{u"buyers"_s});
    }

    // A sale changes the remaining quantity of its lot in the purchases list where it stands,
    // without reading the list again; the stock list follows the same way.
    void saleUpdatesPurchasesInPlace()
    {
        const auto [itemId, lotId] = TempStore::sync([] {
            const qint64 rice = StockFixture::item(u"Rice"_s, u"Nos"_s, 20.0);
            const qint64 dal = StockFixture::item(u"Dal"_s);
            StockFixture::purchase(dal, 4, 8, u"2026-01-01"_s);
            const qint64 bought = StockFixture::purchase(rice, 10, 10, u"2026-01-02"_s);
            StockFixture::purchase(dal, 3, 8, u"2026-01-03"_s);
            return std::pair{rice, bought};
        });
        const qint64 item = itemId, lot = lotId;
        auto &purchases = Providers::purchase();
        auto &inventory = Providers::inventory();
        QCoro::waitFor(purchases.load());
        QCoro::waitFor(inventory.load());
        const auto rowOf = [&purchases](qint64 id) {
            const QList<Purchase> &lots = purchases.purchases();
            return std::find_if(lots.cbegin(), lots.cend(), [id](const Purchase &p) { return p.id == id; }) -
                   lots.cbegin();
        };
        const qsizetype row = rowOf(lot);
        QCOMPARE(row, 1);
        QCOMPARE(purchases.purchases().at(row).remainingQty(), 10.0);

        const StatementLog log;
        QSignalSpy changed(&purchases, &PurchaseProvider::changed);
        QCoro::waitFor(
            Providers::sale().addSaleTransaction(std::nullopt, {}, {{item, lot, 3, 12, 10, 20}}, {}, today()));
        QTRY_COMPARE(purchases.purchases().at(row).remainingQty(), 7.0);
        QCOMPARE(rowOf(lot), row);
        QCOMPARE(purchases.purchases().size(), 3);
        QVERIFY(changed.count() >= 1);
        const auto entryOf = [&inventory](qint64 id) {
            const QList<InventoryEntry> &all = inventory.entries();
            return *std::find_if(all.cbegin(), all.cend(), [id](const InventoryEntry &e) { return e.itemId == id; });
        };
        QTRY_COMPARE(entryOf(item).totalSold, 3.0);
        // The lists were not read again: only the lot and the item, by their ids.
        QCOMPARE(log.count(u"p.is_archived = 0 AND"_s), 0);
        QCOMPARE(log.count(u"LIMIT ?"_s), 0);
        QCOMPARE(log.count(u"p.id IN ("_s), 1);
        QCOMPARE(log.count(u"i.id IN ("_s), 1);

        // The sale that empties the lot takes it out of the open lots.
        QCoro::waitFor(
            Providers::sale().addSaleTransaction(std::nullopt, {}, {{item, lot, 7, 12, 10, 20}}, {}, today()));
        QTRY_COMPARE(purchases.purchases().size(), 2);
        QCOMPARE(rowOf(lot), 2);
    }

    // The log takes every new transaction in place: its own from the write's result, one
    // written past it (another counter's, say) read by its lines' ids.
    void salesLogTakesNewTransactions()
    {
        const auto [itemId, lotId] = TempStore::sync([] {
            const qint64 i = StockFixture::item(u"Rice"_s, u"Nos"_s, 20.0);
            return std::pair{i, StockFixture::purchase(i, 10, 10, u"2026-01-01"_s)};
        });
        const qint64 item = itemId, lot = lotId;
        auto &sales = Providers::sale();
        QCoro::waitFor(sales.load());
        const StatementLog log;
        QSignalSpy reset(&sales, &SaleProvider::aboutToReset);
        QCoro::waitFor(sales.addSaleTransaction(std::nullopt, {}, {{item, lot, 1, 12, 10, 20}}, {}, today()));
        QCOMPARE(sales.transactionCount(), 1);
        const qint64 user = user_;
        TempStore::sync([=] {
            SaleService::instance().addSaleTransaction(std::nullopt, {}, {{item, lot, 2, 12, 10, 20}}, {}, today(),
                                                       user);
        });
        QTRY_COMPARE(sales.transactionCount(), 2);
        const QString day = QDate::currentDate().toString(u"yyyyMMdd"_s);
        QCOMPARE(sales.transactionAt(0)->receiptNumber, u"DS-%1-0002"_s.arg(day));
        QCOMPARE(sales.transactionAt(0)->lines.first().quantity, 2.0);
        QCOMPARE(sales.transactionAt(1)->receiptNumber, u"DS-%1-0001"_s.arg(day));
        QCOMPARE(sales.lineCount(), 2);
        QCOMPARE(reset.count(), 0);
        // Only the transaction written past the holder was read back.
        QCOMPARE(log.count(u"WHERE s.transaction_id IN (SELECT transaction_id FROM sales WHERE id IN"_s), 1);
    }

    // A payment reads the buyer's account once, for the account shown, and the register's dues
    // follow from that one read; without an account shown the buyer's row is read once instead.
    void paymentReadsTheAccountOnce_data()
    {
        QTest::addColumn<bool>("accountShown");
        QTest::newRow("account shown") << true;
        QTest::newRow("register only") << false;
    }
    void paymentReadsTheAccountOnce()
    {
        QFETCH(bool, accountShown);
        const auto [item, buyerId] = TempStore::sync([] {
            const qint64 i = StockFixture::item(u"Rice"_s, u"Nos"_s, 20.0);
            StockFixture::purchase(i, 10, 10, today());
            const qint64 b = TempStore::db().insert(u"buyers"_s, {{u"name"_s, u"Asha"_s}, {u"created_at"_s, u"x"_s}});
            return std::pair{i, b};
        });
        const qint64 buyer = buyerId;
        auto &buyers = Providers::buyer();
        QCoro::waitFor(buyers.load());
        QCoro::waitFor(Providers::sale().addSaleTransaction(buyer, u"Asha"_s, {{item, 0, 1, 50, 0, 0}}, {}, today(),
                                                            {{{PaymentMode::Credit, 50}}, std::nullopt}));
        QTRY_COMPARE(buyers.buyers().first().duesPaise, 5000);

        // What an open account does: reads it again when told it changed.
        int accountReads = 0;
        QObject shown;
        if (accountShown)
            connect(&buyers, &BuyerProvider::accountChanged, &shown, [&](qint64 id) {
                if (id == buyer)
                    QCoro::connect(buyers.account(id), &shown, [&](const BuyerAccount &) { ++accountReads; });
            });
        const StatementLog log;
        QCoro::waitFor(buyers.receivePayment(buyer, 20, PaymentMode::Cash, today(), {}));
        QTRY_COMPARE(buyers.buyers().first().duesPaise, 3000);
        QTRY_COMPARE(accountReads, accountShown ? 1 : 0);
        const int account = log.count(u"FROM sale_payments WHERE buyer_id = ? AND mode = 'credit'"_s);
        const int dues = log.count(u"FROM buyer_dues_sums WHERE buyer_id = ?"_s) + log.count(u"b.id IN ("_s);
        QCOMPARE(account, accountShown ? 1 : 0);
        QCOMPARE(dues, accountShown ? 0 : 1);
    }

private:
    std::unique_ptr<TempStore> store_;
    qint64 user_ = 0;
};

QTEST_MAIN(TstStoreChange)
#include "tst_store_change.moc"
