#include "services/database_service.h"
#include "services/store_connection.h"
#include "support/temp_store.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The store's connection as the services use it, the same on SQLite and on PostgreSQL (this test
// runs on both): the values a read gives, the id an insert gives, the version, transactions and
// their retry, and the helpers spelled per engine.
class TstStoreEngines : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        store_ = std::make_unique<TempStore>();
        store_->open();
    }
    void cleanup() { store_.reset(); }

    void readsGiveTheSameTypes()
    {
        const Row row = TempStore::sync([] {
            return TempStore::db()
                .rawQuery(u"SELECT CAST(? AS INTEGER) AS i, CAST(? AS REAL) AS r, CAST(? AS TEXT) AS t, "
                          "NULL AS n, COUNT(*) AS c, SUM(id) AS s, 1 = 1 AS b FROM users"_s,
                          {42, 2.5, u"Rice ₹"_s})
                .first();
        });
        QCOMPARE(row.value(u"i"_s).typeId(), QMetaType::LongLong);
        QCOMPARE(row.value(u"i"_s).toLongLong(), 42);
        QCOMPARE(row.value(u"r"_s).typeId(), QMetaType::Double);
        QCOMPARE(row.value(u"r"_s).toDouble(), 2.5);
        QCOMPARE(row.value(u"t"_s).typeId(), QMetaType::QString);
        QCOMPARE(row.value(u"t"_s).toString(), u"Rice ₹"_s);
        QVERIFY(row.value(u"n"_s).isNull());
        QCOMPARE(row.value(u"c"_s).typeId(), QMetaType::LongLong);
        // A sum over no rows is NULL, over integers an integer.
        QVERIFY(row.value(u"s"_s).isNull());
        QCOMPARE(row.value(u"b"_s).typeId(), QMetaType::LongLong);
        QCOMPARE(row.value(u"b"_s).toLongLong(), 1);

        TempStore::addUser(u"meera"_s);
        TempStore::addUser(u"ravi"_s);
        const QVariant sum = TempStore::sync([] { return TempStore::db().scalar(u"SELECT SUM(id) FROM users"_s); });
        QCOMPARE(sum.typeId(), QMetaType::LongLong);
        // Read by position, as the long lists are.
        const QStringList names = TempStore::sync([] {
            QStringList read;
            TempStore::db().forEachStep(
                u"SELECT username, id, 0.5 * id FROM users WHERE id > ? ORDER BY id"_s, {0}, [&](const StepRow &q) {
                    read << q.text(0) + u':' + QString::number(q.integer(1)) + u':' + QString::number(q.real(2));
                });
            return read;
        });
        QCOMPARE(names, (QStringList{u"meera:1:0.5"_s, u"ravi:2:1"_s}));
    }

    void insertGivesTheNewIdAndNotesIt()
    {
        QSignalSpy committed(&DatabaseService::instance(), &DatabaseService::committed);
        const qint64 first = TempStore::addUser(u"meera"_s);
        const qint64 second = TempStore::sync([] {
            return TempStore::db().rawInsert(u"INSERT INTO buyers (name, created_at) VALUES (?, ?)"_s,
                                             {u"ASHA"_s, u"2025-01-01T09:00:00.000"_s});
        });
        QVERIFY(first > 0);
        QVERIFY(second > 0);
        QCOMPARE(TempStore::sync([second] {
                     return TempStore::db().scalar(u"SELECT name FROM buyers WHERE id = ?"_s, {second}).toString();
                 }),
                 u"ASHA"_s);
        QTRY_VERIFY(!committed.isEmpty());
        QVERIFY(committed.first().first().value<StoreChange>().ids(u"users"_s).contains(first));
    }

    void versionIsKept()
    {
        QCOMPARE(TempStore::sync([] { return TempStore::db().userVersion(); }), DatabaseService::SchemaVersion);
        TempStore::sync([] { TempStore::db().setUserVersion(DatabaseService::SchemaVersion + 1); });
        QCOMPARE(TempStore::sync([] { return TempStore::db().userVersion(); }), DatabaseService::SchemaVersion + 1);
        TempStore::sync([] { TempStore::db().setUserVersion(DatabaseService::SchemaVersion); });
    }

    // A rolled-back savepoint takes its rows and its change notes; the transaction around it
    // keeps its own.
    void savepointsRollBackAlone()
    {
        QSignalSpy committed(&DatabaseService::instance(), &DatabaseService::committed);
        TempStore::sync([] {
            auto &db = TempStore::db();
            db.transaction([](StoreConnection &t) {
                TempStore::insertUser(u"kept"_s, u"Kept"_s, u"admin"_s);
                try {
                    t.transaction([](StoreConnection &) {
                        TempStore::insertUser(u"undone"_s, u"Undone"_s, u"admin"_s);
                        throw StoreError(u"refused"_s);
                    });
                } catch (const StoreError &) {
                }
            });
        });
        QCOMPARE(TempStore::sync(
                     [] { return TempStore::db().scalar(u"SELECT group_concat(username) FROM users"_s).toString(); }),
                 u"kept"_s);
        QTRY_COMPARE(committed.size(), 1);
        QCOMPARE(committed.first().first().value<StoreChange>().ids(u"users"_s).size(), 1);
    }

    // A row the store itself refuses inside a savepoint (the server's transaction then failed
    // until the savepoint is undone) is undone alone, whether the transaction around it commits
    // at once or writes more first.
    void refusedRowInSavepointLeavesTheRest_data()
    {
        QTest::addColumn<bool>("writesAfter");
        QTest::newRow("commits at once") << false;
        QTest::newRow("writes more first") << true;
    }
    void refusedRowInSavepointLeavesTheRest()
    {
        QFETCH(bool, writesAfter);
        TempStore::sync([writesAfter] {
            TempStore::db().transaction([writesAfter](StoreConnection &t) {
                TempStore::insertUser(u"kept"_s, u"Kept"_s, u"admin"_s);
                try {
                    t.transaction([](StoreConnection &) { TempStore::insertUser(u"kept"_s, u"Twice"_s, u"admin"_s); });
                } catch (const StoreError &e) {
                    QVERIFY(e.isConstraint());
                }
                if (writesAfter)
                    TempStore::insertUser(u"after"_s, u"After"_s, u"admin"_s);
            });
        });
        QCOMPARE(TempStore::sync([] {
                     return TempStore::db()
                         .scalar(u"SELECT group_concat(username) FROM (SELECT username FROM users ORDER BY id) AS u"_s)
                         .toString();
                 }),
                 writesAfter ? u"kept,after"_s : u"kept"_s);
    }

    // A statement the server refused outside any savepoint fails its whole transaction there
    // (SQLite undoes the statement alone): the commit then fails rather than reporting written
    // what the server rolled back.
    void commitAfterRefusedStatementFails()
    {
        if (!TempStore::onServer())
            QSKIP("SQLite undoes a refused statement alone and goes on");
        const QString error = TempStore::sync([] {
            try {
                TempStore::db().transaction([](StoreConnection &) {
                    TempStore::insertUser(u"kept"_s, u"Kept"_s, u"admin"_s);
                    try {
                        TempStore::insertUser(u"kept"_s, u"Twice"_s, u"admin"_s);
                    } catch (const StoreError &) {
                    }
                });
            } catch (const StoreError &e) {
                return e.message();
            }
            return QString();
        });
        QCOMPARE(error, u"The store rolled the transaction back after an earlier failure"_s);
        QCOMPARE(TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM users"_s).toInt(); }), 0);
    }

    // A transaction the server ends as a serialization failure is tried again, nothing of the
    // failed try kept; inside another transaction the failure is passed on.
    void serializationFailureIsTriedAgain()
    {
        if (!TempStore::onServer())
            QSKIP("SQLite's BEGIN IMMEDIATE lets one writer in at a time: nothing to retry");
        QSignalSpy committed(&DatabaseService::instance(), &DatabaseService::committed);
        const int tries = TempStore::sync([] {
            int n = 0;
            TempStore::db().transaction([&n](StoreConnection &db) {
                ++n;
                TempStore::insertUser(u"try%1"_s.arg(n), u"Try"_s, u"admin"_s);
                if (n < 3)
                    db.executeNative(u"DO $$ BEGIN RAISE EXCEPTION 'could not serialize' USING ERRCODE = '40001'; "
                                     "END $$"_s);
            });
            return n;
        });
        QCOMPARE(tries, 3);
        QCOMPARE(TempStore::sync(
                     [] { return TempStore::db().scalar(u"SELECT group_concat(username) FROM users"_s).toString(); }),
                 u"try3"_s);
        QTRY_COMPARE(committed.size(), 1);
        QCOMPARE(committed.first().first().value<StoreChange>().ids(u"users"_s).size(), 1);

        const bool passedOn = TempStore::sync([] {
            int n = 0;
            try {
                TempStore::db().transaction([&n](StoreConnection &outer) {
                    outer.transaction([&n](StoreConnection &db) {
                        ++n;
                        db.executeNative(u"DO $$ BEGIN RAISE EXCEPTION 'deadlock' USING ERRCODE = '40P01'; END $$"_s);
                    });
                });
            } catch (const StoreError &e) {
                return StoreConnection::isRetryable(e) && n == StoreConnection::MaxTries;
            }
            return false;
        });
        QVERIFY(passedOn);
    }

    void idsAndLocks()
    {
        TempStore::addUser(u"a"_s);
        const qint64 b = TempStore::addUser(u"b"_s);
        const qint64 c = TempStore::addUser(u"c"_s);
        const QString picked = TempStore::sync([b, c] {
            auto &db = TempStore::db();
            return db.transaction([&](StoreConnection &t) {
                t.lockRows(u"users"_s, {c, b});
                return t
                    .scalar(u"SELECT group_concat(username, '+') FROM (SELECT username FROM users WHERE id IN ("_s +
                                inIds() + u") ORDER BY id)"_s,
                            {idsArgument({b, c})})
                    .toString();
            });
        });
        QCOMPARE(picked, u"b+c"_s);
        if (TempStore::onServer()) {
            const QString refused = TempStore::sync([] {
                try {
                    TempStore::db().transaction(
                        [](StoreConnection &t) { t.lockRows(u"users; DROP TABLE users"_s, {1}); });
                } catch (const StoreError &e) {
                    return e.message();
                }
                return QString();
            });
            QVERIFY2(refused.startsWith(u"Not a table's name"_s), qPrintable(refused));
        }
    }

    void engineIsTheStoresOwn()
    {
        QCOMPARE(DatabaseService::instance().engine(),
                 TempStore::onServer() ? StoreEngine::Postgres : StoreEngine::Sqlite);
        QCOMPARE(TempStore::sync([] { return TempStore::db().engine(); }), DatabaseService::instance().engine());
    }

private:
    std::unique_ptr<TempStore> store_;
};

QTEST_GUILESS_MAIN(TstStoreEngines)
#include "tst_store_engines.moc"
