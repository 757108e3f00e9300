#include "models/store_change.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "providers/sale_provider.h"
#include "services/database_service.h"
#include "services/sale_service.h"
#include "services/store_connection.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the store thread says, heard on the test's thread as a holder hears it (queued).
struct Heard
{
    QList<StoreChange> changes;
    QList<bool> reachability;
    QObject context;

    Heard()
    {
        auto &store = DatabaseService::instance();
        QObject::connect(&store, &DatabaseService::committed, &context,
                         [this](const StoreChange &change) { changes.append(change); });
        QObject::connect(&store, &DatabaseService::reachabilityChanged, &context,
                         [this](bool reachable, const QString &) { reachability.append(reachable); });
    }
};

StoreChange rows(const QString &table, const QSet<qint64> &ids)
{
    StoreChange change;
    change.add(table, ids);
    return change;
}

QVariantMap userRow(const QString &name)
{
    return {{u"username"_s, name},        {u"display_name"_s, name},
            {u"password_hash"_s, u"x"_s}, {u"role"_s, u"shop_operator"_s},
            {u"is_active"_s, 1},          {u"created_at"_s, u"2025-01-01T09:00:00.000"_s}};
}

// The message of a store call expected to fail, empty when it succeeded.
template <typename F> QString failureOfCall(F fn)
{
    const StoreOutcome<void> outcome = DatabaseService::instance().attempt(std::move(fn)).result();
    return outcome.error;
}

} // namespace

// A counter on the shop's server: what the other counters write reaches it, and a lost connection
// is said, refused and mended. On PostgreSQL only.
class TstServerLink : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempStore> store_;
    // The other counter: a connection of its own to the same database.
    std::unique_ptr<StoreConnection> other_;

    static QString url() { return DatabaseService::instance().path(); }

    static int usersNamed(const QString &name)
    {
        return TempStore::sync([name] {
            return TempStore::db().scalar(u"SELECT COUNT(*) FROM users WHERE username = ?"_s, {name}).toInt();
        });
    }

    // Ends a server process of this database from a connection of its own, as an administrator would.
    static void terminate(const QString &url, int pid)
    {
        StoreConnection admin(url);
        admin.scalar(u"SELECT pg_terminate_backend(?)"_s, {pid});
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("QUORVEL_TEST_PG").isEmpty())
            QSKIP("QUORVEL_TEST_PG names no PostgreSQL server");
        qputenv("QUORVEL_TEST_ENGINE", "postgresql");
    }

    void init()
    {
        // The other counter's process opens the store it is given.
        if (qEnvironmentVariableIsSet("QUORVEL_OTHER_COUNTER"))
            return;
        store_ = std::make_unique<TempStore>();
        store_->open();
        QCOMPARE(DatabaseService::instance().engine(), StoreEngine::Postgres);
        other_ = std::make_unique<StoreConnection>(url());
    }

    void cleanup()
    {
        Providers::reset();
        other_.reset();
        store_.reset();
    }

    void aCommittedWriteReachesTheOtherCounter()
    {
        Heard heard;
        const qint64 id = other_->transaction([](StoreConnection &db) {
            const qint64 made = db.insert(u"users"_s, userRow(u"ravi"_s));
            db.noteChange(u"sales"_s, {41, 42});
            return made;
        });
        StoreChange expected = rows(u"users"_s, {id});
        expected.add(u"sales"_s, QSet<qint64>{41, 42});
        QTRY_COMPARE_WITH_TIMEOUT(heard.changes.size(), 1, 1000);
        QCOMPARE(heard.changes.first(), expected);
        // A write outside a transaction is told too.
        other_->update(u"users"_s, {{u"display_name"_s, u"Ravi"_s}}, u"id = ?"_s, {id});
        QTRY_COMPARE_WITH_TIMEOUT(heard.changes.size(), 2, 1000);
        QCOMPARE(heard.changes.at(1), rows(u"users"_s, {id}));
    }

    void aRolledBackWriteSendsNothing()
    {
        Heard heard;
        QVERIFY_THROWS_EXCEPTION(StoreError, other_->transaction([](StoreConnection &db) {
            db.insert(u"users"_s, userRow(u"gone"_s));
            throw StoreError(u"refused"_s);
        }));
        // Notices come in the order of their commits: the next one is the first heard.
        const qint64 id = other_->insert(u"users"_s, userRow(u"kept"_s));
        QTRY_COMPARE_WITH_TIMEOUT(heard.changes.size(), 1, 1000);
        QCOMPARE(heard.changes.first(), rows(u"users"_s, {id}));
        QCOMPARE(usersNamed(u"gone"_s), 0);
    }

    // This counter's own write is announced once, when it commits, not again by the server.
    void ownWritesAreAnnouncedOnce()
    {
        Heard heard;
        const qint64 own = TempStore::sync([] { return TempStore::db().insert(u"users"_s, userRow(u"own"_s)); });
        const qint64 theirs = other_->insert(u"users"_s, userRow(u"theirs"_s));
        QTRY_COMPARE_WITH_TIMEOUT(heard.changes.size(), 2, 1000);
        QCOMPARE(heard.changes.at(0), rows(u"users"_s, {own}));
        QCOMPARE(heard.changes.at(1), rows(u"users"_s, {theirs}));
        QTest::qWait(200);
        QCOMPARE(heard.changes.size(), 2);
    }

    void aChangeTooLongForANoticeNamesItsTables()
    {
        Heard heard;
        QSet<qint64> many;
        for (qint64 id = 1; id <= 3000; ++id)
            many.insert(100000 + id);
        other_->transaction([&many](StoreConnection &db) { db.noteChange(u"sale_items"_s, many); });
        QTRY_COMPARE_WITH_TIMEOUT(heard.changes.size(), 1, 1000);
        QVERIFY(heard.changes.first().isWhole(u"sale_items"_s));
    }

    void aLostConnectionIsSaidAndMended()
    {
        Heard heard;
        const int pid = TempStore::sync([] { return TempStore::db().backendPid(); });
        QVERIFY(pid > 0);
        terminate(url(), pid);

        // The next call fails with the server's reason; the next ones say the server is away.
        const QString failed = failureOfCall([] { TempStore::db().scalar(u"SELECT 1"_s); });
        QVERIFY2(failed.startsWith(u"The shop's server cannot be reached; retrying. "_s), qPrintable(failed));
        QVERIFY2(failed.size() > u"The shop's server cannot be reached; retrying. "_s.size(), "without the reason");
        QTRY_COMPARE(heard.reachability, QList<bool>{false});
        QVERIFY(!DatabaseService::instance().isReachable());
        const QString away = failureOfCall([] { TempStore::db().scalar(u"SELECT 1"_s); });
        QVERIFY2(away.startsWith(u"The shop's server cannot be reached; retrying"_s), qPrintable(away));

        // Tried again within a couple of seconds: calls succeed, and every list is read again.
        QTRY_COMPARE_WITH_TIMEOUT(heard.reachability, (QList<bool>{false, true}), 6000);
        QVERIFY(DatabaseService::instance().isReachable());
        QCOMPARE(failureOfCall([] { TempStore::db().scalar(u"SELECT 1"_s); }), QString());
        QTRY_VERIFY(!heard.changes.isEmpty());
        QVERIFY(heard.changes.last().isWhole(u"purchases"_s));
        QVERIFY(heard.changes.last().isWhole(u"sales"_s));
        QVERIFY(TempStore::sync([] { return TempStore::db().backendPid(); }) != pid);

        // And it listens again.
        const qint64 id = other_->insert(u"users"_s, userRow(u"after"_s));
        QTRY_VERIFY_WITH_TIMEOUT(heard.changes.contains(rows(u"users"_s, {id})), 1000);
    }

    // A counter that is not calling the store hears at once that the server ended its connection.
    void anIdleCounterNoticesAtOnce()
    {
        Heard heard;
        terminate(url(), TempStore::sync([] { return TempStore::db().backendPid(); }));
        QTRY_COMPARE_WITH_TIMEOUT(heard.reachability, QList<bool>{false}, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(heard.reachability, (QList<bool>{false, true}), 6000);
        QCOMPARE(failureOfCall([] { TempStore::db().scalar(u"SELECT 1"_s); }), QString());
    }

    // A transaction cut off by the lost connection is lost whole on the server.
    void nothingIsHalfWritten()
    {
        Heard heard;
        const QString server = url();
        const QString failed = failureOfCall([server] {
            TempStore::db().transaction([server](StoreConnection &db) {
                db.insert(u"users"_s, userRow(u"half"_s));
                terminate(server, db.backendPid());
                db.insert(u"users"_s, userRow(u"other half"_s));
            });
        });
        QVERIFY(!failed.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(heard.reachability, (QList<bool>{false, true}), 6000);
        QCOMPARE(usersNamed(u"half"_s), 0);
        QCOMPARE(usersNamed(u"other half"_s), 0);
        // Nothing of it was announced.
        for (const StoreChange &change : std::as_const(heard.changes))
            QVERIFY(change.ids(u"users"_s).isEmpty());
    }

    // Only the listening connection ended: the store goes on, listens again and reads again what it
    // may have missed, without saying the server is away.
    void aLostListenerListensAgain()
    {
        Heard heard;
        const int listener = other_
                                 ->scalar(u"SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                          "AND query LIKE 'LISTEN%'"_s)
                                 .toInt();
        QVERIFY(listener > 0);
        terminate(url(), listener);
        QTRY_VERIFY_WITH_TIMEOUT(!heard.changes.isEmpty() && heard.changes.last().isWhole(u"sales"_s), 2000);
        QVERIFY(heard.reachability.isEmpty());
        const qint64 id = other_->insert(u"users"_s, userRow(u"heard again"_s));
        QTRY_VERIFY_WITH_TIMEOUT(heard.changes.contains(rows(u"users"_s, {id})), 1000);
    }

    // Two counters, two programs on one server: the other's sale is in this one's sales log
    // within a second of its commit, read in place.
    void theOtherCountersSaleIsInTheLog()
    {
        const AppUser user = TempStore::sync([] { return TempStore::insertUser(u"owner"_s, u"Owner"_s, u"admin"_s); });
        const qint64 userId = user.id;
        const auto [itemId, lotId] = TempStore::sync([userId] {
            const qint64 i = StockFixture::item(u"Rice"_s, u"Nos"_s, 20.0);
            return std::pair{i, StockFixture::purchase(i, 10, 10, u"2026-01-01"_s, 0.0, false, userId)};
        });
        Providers::reset();
        Providers::auth().refreshCurrentUser(user);
        auto &sales = Providers::sale();
        QCoro::waitFor(sales.load());
        QCOMPARE(sales.transactionCount(), 0);

        QProcess counter;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(
            u"QUORVEL_OTHER_COUNTER"_s,
            QStringList{url(), QString::number(itemId), QString::number(lotId), QString::number(user.id)}.join(u'\n'));
        counter.setProcessEnvironment(env);
        counter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        counter.start(QCoreApplication::applicationFilePath(), {u"otherCounter"_s});
        QByteArray said;
        while (!said.contains("sold\n") && counter.waitForReadyRead(20000))
            said += counter.readAll();
        QElapsedTimer sinceCommit;
        sinceCommit.start();
        QVERIFY2(said.contains("sold\n"), said.constData());
        QTRY_COMPARE_WITH_TIMEOUT(sales.transactionCount(), 1, 1000);
        qInfo("the other counter's sale reached the log %lld ms after its commit", qint64(sinceCommit.elapsed()));
        QCOMPARE(sales.transactionAt(0)->lines.first().quantity, 2.0);
        QVERIFY(counter.state() == QProcess::NotRunning || counter.waitForFinished(20000));
        QCOMPARE(counter.exitStatus(), QProcess::NormalExit);
        QCOMPARE(counter.exitCode(), 0);
    }

    // The other counter of theOtherCountersSaleIsInTheLog, in a process of its own.
    void otherCounter()
    {
        const QStringList given = qEnvironmentVariable("QUORVEL_OTHER_COUNTER").split(u'\n');
        if (given.size() != 4)
            QSKIP("run by theOtherCountersSaleIsInTheLog");
        auto &store = DatabaseService::instance();
        store.initialize(given.at(0)).waitForFinished();
        const qint64 item = given.at(1).toLongLong(), lot = given.at(2).toLongLong(), user = given.at(3).toLongLong();
        store
            .run([=] {
                SaleService::instance().addSaleTransaction(std::nullopt, {}, {{item, lot, 2, 12, 10, 20}}, {},
                                                           QDate::currentDate().toString(Qt::ISODate), user);
            })
            .waitForFinished();
        std::printf("sold\n");
        std::fflush(stdout);
        store.close();
        std::_Exit(0);
    }
};

QTEST_GUILESS_MAIN(TstServerLink)
#include "tst_server_link.moc"
