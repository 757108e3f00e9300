// The program killed (SIGKILL) in the middle of writing sales and in the middle of a long read,
// with the store in write-ahead-log mode: the store that opens afterwards passes SQLite's
// integrity check, holds every sale whole or not at all (its four lines and the payment of
// their total), keeps every sale it had committed, and its kept sums are what its history adds
// up to. The killed program is this test binary run again in a hidden mode (killChild).

#include "services/database_service.h"
#include "services/kept_sums.h"
#include "services/sale_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <cstdio>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString SaleDate = u"2025-03-05"_s;
constexpr int LinesPerSale = 4;
constexpr int SalesBefore = 10;

// Four lots of four items with stock for every sale of a test; the user who sells.
struct Shop
{
    qint64 user = 0;
    QList<qint64> items, lots;
};

Shop makeShop()
{
    return TempStore::sync([] {
        Shop s;
        s.user = TempStore::insertUser(u"owner"_s, u"Owner"_s, u"super_admin"_s).id;
        for (int i = 0; i < LinesPerSale; ++i) {
            s.items << StockFixture::item(u"Item %1"_s.arg(i), u"Nos"_s, 25.0);
            s.lots << StockFixture::purchase(s.items.last(), 1e6, 8, u"2025-01-01"_s, 0, false, s.user);
        }
        return s;
    });
}

Shop readShop()
{
    return TempStore::sync([] {
        Shop s;
        s.user = TempStore::db().scalar(u"SELECT id FROM users ORDER BY id LIMIT 1"_s).toLongLong();
        for (const Row &r : TempStore::db().rawQuery(u"SELECT id, item_id FROM purchases ORDER BY id"_s)) {
            s.lots << r.toInt(u"id"_s);
            s.items << r.toInt(u"item_id"_s);
        }
        return s;
    });
}

// One four-line cash sale (store thread).
void sell(const Shop &s)
{
    QList<SaleLineItem> lines;
    for (int i = 0; i < LinesPerSale; ++i)
        lines.append({s.items.at(i), s.lots.at(i), 1.0 + i, 10.0, 8.0, 25.0});
    SaleService::instance().addSaleTransaction(std::nullopt, {}, lines, {}, SaleDate, s.user);
}

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

qint64 number(const QString &sql)
{
    return TempStore::sync([sql] { return TempStore::db().scalar(sql).toLongLong(); });
}

// The kept sums and totals against the same figures made anew from the history: with one of
// their triggers taken away they are rebuilt whole, as for a store that lacks them. In a
// transaction that is rolled back. Gives the tables that differ.
QStringList keptSumsAgainstRebuilt()
{
    return TempStore::sync([] {
        auto &db = TempStore::db();
        const QStringList tables{u"archived_lot_sums"_s, u"archived_item_sums"_s,    u"item_stock_sums"_s,
                                 u"day_item_sums"_s,     u"month_item_sums"_s,       u"year_item_sums"_s,
                                 u"day_sums"_s,          u"split_transaction_sums"_s};
        StoreConnection::Transaction undone(db);
        for (const QString &t : tables)
            db.execute(u"CREATE TEMP TABLE kept_%1 AS SELECT * FROM main.%1"_s.arg(t));
        db.execute(u"DROP TRIGGER kept_sums_sale_insert"_s);
        KeptSums::ensure(db);
        QStringList differing;
        for (const QString &t : tables) {
            const QString both = u"SELECT (SELECT COUNT(*) FROM (SELECT * FROM temp.kept_%1 EXCEPT SELECT * FROM "
                                 "main.%1)) + (SELECT COUNT(*) FROM (SELECT * FROM main.%1 EXCEPT SELECT * FROM "
                                 "temp.kept_%1))"_s;
            if (db.scalar(both.arg(t)).toLongLong() != 0)
                differing << t;
        }
        return differing;
    });
}

} // namespace

class TstStoreKill : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The child opens the store it is given.
        if (qEnvironmentVariableIsSet("QUORVEL_KILL_MODE"))
            return;
        store_ = std::make_unique<TempStore>();
        store_->open();
        const Shop shop = makeShop();
        TempStore::sync([shop] {
            for (int i = 0; i < SalesBefore; ++i)
                sell(shop);
        });
        store_->close();
    }
    void cleanup() { store_.reset(); }

    void killedProgramLeavesWholeSales_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("committing"); // sales are committed until the kill
        // Killed at once after a sale's commit, while the next one is being written.
        QTest::newRow("selling") << u"selling"_s << true;
        // A sale written to the end and not yet committed.
        QTest::newRow("a sale before its commit") << u"uncommitted"_s << false;
        // Three hundred sales of one transaction, their pages spilled into the log uncommitted.
        QTest::newRow("a long write spilled into the log") << u"spilled"_s << false;
        // A read of the whole sales log held open on the reads' connection while the store
        // thread goes on selling.
        QTest::newRow("a long read while selling") << u"reading"_s << true;
    }

    void killedProgramLeavesWholeSales()
    {
        QFETCH(QString, mode);
        QFETCH(bool, committing);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QUORVEL_KILL_MODE"_s, mode);
        env.insert(u"QUORVEL_KILL_STORE"_s, store_->path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {u"killChild"_s});
        QVERIFY(child.waitForStarted());
        const auto ended = qScopeGuard([&child] {
            child.kill();
            child.waitForFinished();
        });

        // What the child said, line by line, until the moment to kill it.
        int sold = 0, soldWhileReading = 0;
        bool written = false, reading = false;
        const auto due = [&] {
            if (mode == u"selling")
                return sold >= 20;
            if (mode == u"reading")
                return reading && soldWhileReading >= 20;
            return written;
        };
        QElapsedTimer waited;
        waited.start();
        while (!due()) {
            QVERIFY2(waited.elapsed() < 30000, "the child never came to the point of its kill");
            QVERIFY2(child.state() == QProcess::Running, qPrintable(QString::fromLocal8Bit(child.readAll())));
            if (!child.canReadLine() && !child.waitForReadyRead(1000))
                continue;
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line == "sold") {
                    ++sold;
                    soldWhileReading += reading ? 1 : 0;
                } else if (line == "written") {
                    written = true;
                } else if (line == "reading") {
                    reading = true;
                }
            }
        }
        // The store is in write-ahead-log mode, its log not folded into the file: the reopening
        // has it to recover (the spilled pages of the uncommitted write among it).
        const QFileInfo log(store_->path() + u"-wal"_s);
        QVERIFY(log.exists());
        if (mode != u"uncommitted"_s)
            QVERIFY2(log.size() > 64 * 1024, qPrintable(QString::number(log.size())));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // Sales it committed after the last line read are counted as committed too.
        while (child.canReadLine())
            sold += child.readLine().trimmed() == "sold" ? 1 : 0;

        store_->open();
        QCOMPARE(TempStore::sync([] { return TempStore::db().scalar(u"PRAGMA integrity_check"_s).toString(); }),
                 u"ok"_s);
        // Every transaction whole: its four lines, and payments that come to their total.
        QCOMPARE(number(u"SELECT COUNT(*) FROM (SELECT transaction_id FROM sales GROUP BY transaction_id "
                        "HAVING COUNT(*) != 4)"_s),
                 0);
        QCOMPARE(number(u"SELECT COUNT(*) FROM (SELECT s.transaction_id, SUM(ROUND(s.quantity * "
                        "s.sale_price_per_unit * 100)) AS lines, (SELECT SUM(ROUND(p.amount * 100)) FROM sale_payments "
                        "p WHERE p.transaction_id = s.transaction_id) AS paid FROM sales s GROUP BY s.transaction_id) "
                        "WHERE paid IS NOT lines"_s),
                 0);
        QCOMPARE(number(u"SELECT COUNT(*) FROM sale_payments WHERE transaction_id NOT IN "
                        "(SELECT transaction_id FROM sales)"_s),
                 0);
        // Every committed sale kept; of the one being written, all or nothing.
        const qint64 sales = number(u"SELECT COUNT(DISTINCT transaction_id) FROM sales"_s);
        if (committing) {
            QVERIFY2(sales >= SalesBefore + sold && sales <= SalesBefore + sold + 1,
                     qPrintable(u"%1 sales kept, %2 committed"_s.arg(sales).arg(SalesBefore + sold)));
        } else {
            QCOMPARE(sales, qint64(SalesBefore));
        }
        QCOMPARE(keptSumsAgainstRebuilt(), QStringList());
        // And the store takes the next sale.
        const Shop shop = readShop();
        TempStore::sync([shop] { sell(shop); });
        QCOMPARE(number(u"SELECT COUNT(DISTINCT transaction_id) FROM sales"_s), sales + 1);
    }

    // Run by the test above in a child process, which it kills.
    void killChild()
    {
        const QString mode = qEnvironmentVariable("QUORVEL_KILL_MODE");
        if (mode.isEmpty())
            QSKIP("run by killedProgramLeavesWholeSales");
        auto &store = DatabaseService::instance();
        store.initialize(qEnvironmentVariable("QUORVEL_KILL_STORE")).waitForFinished();
        const Shop shop = readShop();
        if (mode == u"uncommitted"_s || mode == u"spilled"_s) {
            TempStore::sync([shop, mode] {
                auto &db = TempStore::db();
                // A cache of a few pages writes the transaction's pages into the log before
                // its commit.
                if (mode == u"spilled"_s)
                    db.execute(u"PRAGMA cache_size = 2"_s);
                StoreConnection::Transaction open(db);
                for (int i = 0; i < (mode == u"spilled"_s ? 300 : 1); ++i)
                    sell(shop);
                say("written");
                ::sleep(60);
            });
            return;
        }
        if (mode == u"reading"_s) {
            // The whole log read on the reads' connection, held open at its first row.
            (void)store.read([](StoreConnection &db) {
                db.forEachStepWhile(u"SELECT s.*, p.mode FROM sales s JOIN sale_payments p USING (transaction_id)"_s,
                                    {}, [](const StepRow &) {
                                        say("reading");
                                        ::sleep(60);
                                        return false;
                                    });
            });
        }
        for (;;) {
            TempStore::sync([shop] { sell(shop); });
            say("sold");
        }
    }

private:
    std::unique_ptr<TempStore> store_;
};

QTEST_GUILESS_MAIN(TstStoreKill)
#include "tst_store_kill.moc"
