#include "models/day_close.h"
#include "models/item.h"
#include "models/sale.h"
#include "models/store_error.h"
#include "services/auth_service.h"
#include "services/database_service.h"
#include "services/day_close_service.h"
#include "services/number_series.h"
#include "support/legacy_store.h"
#include "support/schema_dump.h"
#include "support/temp_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QStringList goldenSchema()
{
    QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/fixtures/new_store_schema.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList flatten(const QMap<QString, QStringList> &schema)
{
    QStringList lines;
    for (auto it = schema.cbegin(); it != schema.cend(); ++it)
        for (const QString &line : it.value())
            lines << it.key() + u' ' + line;
    return lines;
}

qint64 count(const QString &table)
{
    return TempStore::sync([table] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM "_s + table).toLongLong(); });
}

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TstDatabaseService : public QObject
{
    Q_OBJECT

private slots:
    void newStoreHasTheWholeSchema()
    {
        TempStore store;
        QCOMPARE(DatabaseService::defaultPath(), store.path());
        store.open();
        QCOMPARE(DatabaseService::instance().lastOpenAction(), DatabaseService::OpenAction::Created);
        const auto [version, schema, settings] = TempStore::sync([] {
            auto &db = TempStore::db();
            return std::tuple{db.userVersion(), describeSchema(db), db.rawQuery(u"SELECT * FROM app_settings"_s)};
        });
        QCOMPARE(version, DatabaseService::SchemaVersion);
        // QUORVEL_DUMP_SCHEMA=<file> writes the schema out, to renew the fixture after a migration.
        if (qEnvironmentVariableIsSet("QUORVEL_DUMP_SCHEMA")) {
            QFile out(qEnvironmentVariable("QUORVEL_DUMP_SCHEMA"));
            if (out.open(QIODevice::WriteOnly))
                out.write(flatten(schema).join(u'\n').toUtf8() + '\n');
        }
        QCOMPARE(flatten(schema), goldenSchema());
        QCOMPARE(settings.size(), 1);
        QCOMPARE(settings.first().toText(u"key"_s), u"theme"_s);
        QCOMPARE(settings.first().toText(u"value"_s), u"light"_s);

        // An up-to-date store is opened without create or upgrade.
        store.close();
        store.open();
        QCOMPARE(DatabaseService::instance().lastOpenAction(), DatabaseService::OpenAction::None);
        QCOMPARE(count(u"app_settings"_s), 1);
    }

    void foreignKeysAreEnforced()
    {
        TempStore store;
        store.open();
        QVERIFY_THROWS_EXCEPTION(
            StoreError, TempStore::sync([] {
                TempStore::db().rawInsert(u"INSERT INTO items (name, created_at, updated_at) VALUES ('A', 't', 't')"_s);
                TempStore::db().rawInsert(u"INSERT INTO purchases (item_id, quantity, purchase_price, purchase_date, "
                                          "created_by, created_at) VALUES (1, 1, 1, '2025-01-01', 99, 't')"_s);
            }));
    }

    void migratesEveryOldVersion_data()
    {
        QTest::addColumn<int>("version");
        for (int v = 1; v < DatabaseService::SchemaVersion; ++v)
            QTest::addRow("from %d", v) << v;
    }
    void migratesEveryOldVersion()
    {
        QFETCH(int, version);
        TempStore store;
        buildLegacyStore(store.path(), version);
        store.open();
        QCOMPARE(DatabaseService::instance().lastOpenAction(), DatabaseService::OpenAction::Upgraded);
        const auto [v, schema] = TempStore::sync([] {
            auto &db = TempStore::db();
            return std::pair{db.userVersion(), describeSchema(db)};
        });
        QCOMPARE(v, DatabaseService::SchemaVersion);
        QCOMPARE(flatten(schema), goldenSchema());
        // Every row kept; the stored theme survives.
        QCOMPARE(count(u"users"_s), 1);
        QCOMPARE(count(u"items"_s), 2);
        QCOMPARE(count(u"purchases"_s), 2);
        QCOMPARE(count(u"sales"_s), 2);
        QCOMPARE(count(u"demand_log"_s), 3);
        QCOMPARE(count(u"purchase_returns"_s), version >= 10 ? 1 : 0);
        // The payments and refunds made again with the exchange's mode keep their rows.
        QCOMPARE(count(u"sale_payments"_s), version >= 12 ? 2 : 0);
        QCOMPARE(count(u"sale_return_refunds"_s), version >= 13 ? 1 : 0);
        // Their kept dues' triggers, dropped with the tables made again, are made again at open.
        QCOMPARE(TempStore::sync([] {
                     return TempStore::db()
                         .scalar(
                             u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'kept_dues_%'"_s)
                         .toLongLong();
                 }),
                 qint64(8));
        QCOMPARE(count(u"partners"_s), version >= 9 ? 1 : 0);
        // A version-12 close keeps its number and its guard; the day it closed stays closed.
        if (version == 12) {
            const auto [number, refusal] = TempStore::sync([] {
                auto &db = TempStore::db();
                const QString kept = DayClose::fromMap(db.rawQuery(u"SELECT * FROM day_closes"_s).first()).number();
                QString why;
                try {
                    db.execute(u"UPDATE day_closes SET counted_cash = 0"_s);
                } catch (const StoreError &e) {
                    why = e.message();
                }
                return std::pair{kept, why};
            });
            QCOMPARE(number, u"Z-2"_s);
            QVERIFY2(refusal.contains(u"A day close cannot be changed"_s), qPrintable(refusal));
            QCOMPARE(TempStore::sync([] { return DayCloseService::closedReason(TempStore::db(), u"2023-01-04"_s); }),
                     u"04 Jan 2023 is closed"_s);
        }
        // Everything before counters were kept was made at "Counter 1"; the receipt and credit-note
        // series go on after the numbers already used, and a close still closes its own counter.
        if (version == 13) {
            const auto [receipt, creditNote, atFirst, otherCounter, nextClose] = TempStore::sync([] {
                auto &db = TempStore::db();
                return std::tuple{NumberSeries::next(db, QString::fromUtf16(NumberSeries::Receipt), u"2023-01-04"_s),
                                  NumberSeries::next(db, QString::fromUtf16(NumberSeries::CreditNote), u"2023-01-08"_s),
                                  db.scalar(u"SELECT COUNT(*) FROM sales WHERE counter = 'Counter 1'"_s).toLongLong(),
                                  DayCloseService::closedReason(db, u"2023-01-04"_s, u"Counter 2"_s),
                    NumberSeries::next(db, QString::fromUtf16(NumberSeries::DayClose), QString())};
            });
            QCOMPARE(nextClose, 3);
            QCOMPARE(receipt, 8);
            QCOMPARE(creditNote, 4);
            QCOMPARE(atFirst, 2);
            QCOMPARE(otherCounter, QString());
            QCOMPARE(TempStore::sync([] { return DayCloseService::closedReason(TempStore::db(), u"2023-01-04"_s); }),
                     u"04 Jan 2023 is closed"_s);
        }
        const QString theme = TempStore::sync([] { return *DatabaseService::instance().getSetting(u"theme"_s); });
        QCOMPARE(theme, u"dark"_s);
        // Old sales form transactions of their own.
        const Rows sales = TempStore::sync([] {
            return TempStore::db().rawQuery(
                u"SELECT receipt_number, transaction_id, buyer_id FROM sales ORDER BY id"_s);
        });
        for (const Row &sale : sales)
            QCOMPARE(sale.toText(u"transaction_id"_s), sale.toText(u"receipt_number"_s));
        QCOMPARE(sales.at(1).isNull(u"buyer_id"_s), version < 7);
        // Items stay priced by margin without GST; old lines read as they were sold: 2 × ₹55 with
        // no discount and no tax.
        const auto [items, lines] = TempStore::sync([] {
            auto &db = TempStore::db();
            return std::pair{db.rawQuery(u"SELECT * FROM items ORDER BY id"_s),
                             db.rawQuery(u"SELECT * FROM sales ORDER BY id"_s)};
        });
        for (const Row &row : items) {
            const Item item = Item::fromMap(row);
            QCOMPARE(item.priceMode, PriceMode::ByMargin);
            QCOMPARE(item.gstRateBp, 0);
            QVERIFY(!item.fixedPricePaise && !item.mrpPaise && !item.priceIncludesGst);
        }
        const Sale old = Sale::fromMap(lines.first());
        QCOMPARE(old.amountPaise(), 11000);
        QCOMPARE(old.taxableValuePaise(), 11000);
        QCOMPARE(old.lineDiscountPaise(), 0);
        QCOMPARE(old.taxPaise(), 0);
        QVERIFY(!old.taxRateBp);
        // The owner signs in with the old password and comes out with a hash of the current form.
        const auto [signedIn, hash] = TempStore::sync([] {
            const bool ok = AuthService::instance().login(u"owner"_s, u"owner 123"_s).has_value();
            return std::pair{ok, TempStore::db().scalar(u"SELECT password_hash FROM users WHERE id = 1"_s).toString()};
        });
        QVERIFY(signedIn);
        QVERIFY2(TempStore::isProgramHash(hash), qPrintable(hash));
        store.close();
        store.open();
        QCOMPARE(DatabaseService::instance().lastOpenAction(), DatabaseService::OpenAction::None);
    }

    void vendorTextsBecomeBuyers()
    {
        TempStore store;
        buildLegacyStore(store.path(), 4);
        store.open();
        const auto [buyers, demand] = TempStore::sync([] {
            auto &db = TempStore::db();
            return std::pair{
                db.rawQuery(u"SELECT id, name, created_at FROM buyers"_s),
                db.rawQuery(u"SELECT id, buyer_id, is_approved, approved_by FROM demand_log ORDER BY id"_s)};
        });
        QCOMPARE(buyers.size(), 1);
        QCOMPARE(buyers.first().toText(u"name"_s), u"Ravi Stores"_s);
        QVERIFY(!buyers.first().toText(u"created_at"_s).isEmpty());
        const qint64 buyer = buyers.first().toInt(u"id"_s);
        QCOMPARE(demand.at(0).toOptionalInt(u"buyer_id"_s), std::optional<qint64>(buyer));
        QCOMPARE(demand.at(1).toOptionalInt(u"buyer_id"_s), std::optional<qint64>(buyer));
        QVERIFY(demand.at(2).isNull(u"buyer_id"_s));
        QCOMPARE(demand.at(1).toInt(u"is_approved"_s), 1);
        QCOMPARE(demand.at(1).toInt(u"approved_by"_s), 1);
    }

    void failedMigrationLeavesTheFileAsItWas()
    {
        TempStore store;
        buildLegacyStore(store.path(), 1);
        {
            // A leftover table makes the sales rebuild fail after the first step has run.
            SQLite::Database db(store.path().toStdString(), SQLite::OPEN_READWRITE);
            db.exec("CREATE TABLE sales_v2 (x INTEGER)");
        }
        const QByteArray before = fileDigest(store.path());
        QVERIFY_THROWS_EXCEPTION(StoreError, store.open());
        QVERIFY(!DatabaseService::instance().isOpen());
        QCOMPARE(fileDigest(store.path()), before);
        SQLite::Database db(store.path().toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(db.execAndGet("PRAGMA user_version").getInt(), 1);
        QCOMPARE(db.execAndGet("SELECT COUNT(*) FROM pragma_table_info('sales') WHERE name = 'purchase_id'").getInt(),
                 0);
        QCOMPARE(db.execAndGet("SELECT COUNT(*) FROM sales").getInt(), 2);
    }

    void unreadableFilesAreRefusedUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("this is not a database, just some notes\n").repeated(200);
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe", 5).repeated(4000);
    }
    void unreadableFilesAreRefusedUntouched()
    {
        QFETCH(QByteArray, content);
        TempStore store;
        QDir().mkpath(QFileInfo(store.path()).absolutePath());
        QFile file(store.path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        try {
            store.open();
            QFAIL("opening a file that is no store succeeded");
        } catch (const StoreError &e) {
            QVERIFY(!e.message().isEmpty());
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }

    void storeMissingATableIsRefusedUntouched()
    {
        TempStore store;
        store.open();
        store.close();
        {
            SQLite::Database db(store.path().toStdString(), SQLite::OPEN_READWRITE);
            db.exec("DROP TABLE partners");
            db.exec("DROP TABLE purchase_returns");
        }
        const QByteArray before = fileDigest(store.path());
        QString failure;
        try {
            store.open();
        } catch (const StoreError &e) {
            failure = e.message();
        }
        QVERIFY2(failure.contains(u"partners, purchase_returns"_s), qPrintable(failure));
        QVERIFY(!DatabaseService::instance().isOpen());
        QCOMPARE(fileDigest(store.path()), before);
    }

    void readOnlyStoreIsRefusedUntouched_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only folder") << true;
    }
    void readOnlyStoreIsRefusedUntouched()
    {
        QFETCH(bool, folder);
        TempStore store;
        store.open();
        store.close();
        const QString dir = QFileInfo(store.path()).absolutePath();
        QFile::setPermissions(store.path(), QFileDevice::ReadOwner | QFileDevice::ReadUser);
        if (folder) {
            QFile::setPermissions(store.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        const QString locked = folder ? dir : store.path();
        bool immutable = false;
        const auto restore = qScopeGuard([&] {
            if (immutable)
                QProcess::execute(u"chattr"_s, {u"-i"_s, locked});
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QFile::setPermissions(store.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        });
        // The superuser writes whatever the permissions say; the immutable attribute binds it
        // too, where the file system has one.
        QFile probe(folder ? dir + u"/probe"_s : store.path());
        if (probe.open(QIODevice::Append)) {
            probe.close();
            if (folder)
                probe.remove();
            immutable = QProcess::execute(u"chattr"_s, {u"+i"_s, locked}) == 0;
            if (!immutable)
                QSKIP("permissions do not bind this user (superuser) and chattr +i is not available here");
        }
        const QByteArray before = fileDigest(store.path());
        QString failure;
        try {
            store.open();
        } catch (const StoreError &e) {
            failure = e.message();
        }
        QVERIFY2(failure.contains(u"cannot be written"_s), qPrintable(failure));
        QVERIFY(!DatabaseService::instance().isOpen());
        QCOMPARE(fileDigest(store.path()), before);
    }

    // A store on a disk that has filled up: the refusal says the disk is full, not that the
    // file is read-only. The disk is a small tmpfs of a mount namespace of its own.
    void fullDiskAtStartSaysSo()
    {
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QUORVEL_FULL_DISK"_s, dir.path());
        child.setProcessEnvironment(env);
        child.start(u"unshare"_s, {u"-rm"_s, u"sh"_s, u"-c"_s,
                                   u"mount -t tmpfs -o size=1m none \"$0\" || exit 77; exec \"$1\" fullDiskChild"_s,
                                   dir.path(), QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
        if (child.error() == QProcess::FailedToStart || child.exitCode() == 77)
            QSKIP("no mount namespace for a small disk here");
        QVERIFY2(child.exitCode() == 0, qPrintable(said));
        QVERIFY2(said.contains(u"The disk holding the data file is full"_s), qPrintable(said));
    }
    // Run by the test above in its own mount namespace.
    void fullDiskChild()
    {
        const QString dir = qEnvironmentVariable("QUORVEL_FULL_DISK");
        if (dir.isEmpty())
            QSKIP("run by fullDiskAtStartSaysSo");
        const QString path = dir + u"/quorvel.db"_s;
        auto &store = DatabaseService::instance();
        store.initialize(path).waitForFinished();
        store.close();
        // The rest of the disk taken by another file.
        QFile filler(dir + u"/filler"_s);
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        QString failure;
        try {
            store.initialize(path).waitForFinished();
        } catch (const StoreError &e) {
            failure = e.message();
        }
        std::fprintf(stdout, "%s\n", failure.toLocal8Bit().constData());
        QVERIFY2(failure.startsWith(u"The disk holding the data file is full"_s), qPrintable(failure));
        QVERIFY(!failure.contains(u"read-only"_s));
    }

    void newerStoreOpensWithoutSchemaChanges()
    {
        TempStore store;
        store.open();
        TempStore::sync([] {
            TempStore::db().execute(u"DROP INDEX idx_sale_purchase"_s);
            TempStore::db().setUserVersion(DatabaseService::SchemaVersion + 1);
        });
        store.close();
        store.open();
        const auto [version, hasIndex] = TempStore::sync([] {
            auto &db = TempStore::db();
            return std::pair{
                db.userVersion(),
                db.scalar(u"SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_sale_purchase'"_s).toInt()};
        });
        QCOMPARE(version, DatabaseService::SchemaVersion + 1);
        QCOMPARE(hasIndex, 0);
    }

    void settingsOverwrite()
    {
        TempStore store;
        store.open();
        const auto [missing, value, rows] = TempStore::sync([] {
            auto &service = DatabaseService::instance();
            const auto none = service.getSetting(u"nothing"_s);
            service.setSetting(u"show_zero_stock_items_7"_s, u"true"_s);
            service.setSetting(u"show_zero_stock_items_7"_s, u"false"_s);
            return std::tuple{none, service.getSetting(u"show_zero_stock_items_7"_s),
                              TempStore::db().scalar(u"SELECT COUNT(*) FROM app_settings"_s).toInt()};
        });
        QVERIFY(!missing.has_value());
        QCOMPARE(value, std::optional<QString>(u"false"_s));
        QCOMPARE(rows, 2);
    }

    void storeCallsRunInOrder()
    {
        TempStore store;
        store.open();
        QList<QFuture<int>> futures;
        for (int i = 0; i < 50; ++i)
            futures << DatabaseService::instance().run([i] {
                TempStore::db().setUserVersion(100 + i);
                return TempStore::db().userVersion();
            });
        for (int i = 0; i < 50; ++i)
            QCOMPARE(futures[i].result(), 100 + i);
    }

    void purgeKeepsLotsStillReferenced()
    {
        TempStore store;
        store.open();
        TempStore::sync([] {
            auto &db = TempStore::db();
            db.execute(u"INSERT INTO users (id, username, display_name, password_hash, role, created_at) "
                       "VALUES (1, 'o', 'O', 'h', 'super_admin', 't')"_s);
            db.execute(u"INSERT INTO items (id, name, created_at, updated_at) VALUES (1, 'Rice', 't', 't')"_s);
            // Lot 1 (old) has a sale after the cutoff; lot 2 (old) only an old sale; lot 3 is dated on the
            // cutoff; lot 4 (old) has a newer return.
            db.execute(u"INSERT INTO purchases (id, item_id, quantity, purchase_price, purchase_date, created_by, "
                       "created_at) VALUES (1, 1, 5, 1, '2023-05-31', 1, 't'), (2, 1, 5, 1, '2023-05-31', 1, 't'), "
                       "(3, 1, 5, 1, '2023-06-01', 1, 't'), (4, 1, 5, 1, '2023-01-10', 1, 't')"_s);
            db.execute(
                u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
                "sale_date, receipt_number, sold_by, purchase_id, created_at) VALUES "
                "(1, 1, 2, 1, 10, '2023-06-02', 'R1', 1, 1, 't'), (1, 1, 2, 1, 10, '2023-05-30', 'R2', 1, 2, 't'), "
                "(1, 1, 2, 1, 10, '2023-06-01', 'R3', 1, 3, 't')"_s);
            db.execute(u"INSERT INTO purchase_returns (purchase_id, item_id, return_qty, return_date, returned_by, "
                       "created_at) VALUES (4, 1, 1, '2023-07-01', 1, 't'), (1, 1, 1, '2023-05-31', 1, 't')"_s);
            db.execute(u"INSERT INTO demand_log (item_id, demand_date, quantity, recorded_by, created_at) VALUES "
                       "(1, '2023-05-31', 1, 1, 't'), (1, '2023-06-01', 1, 1, 't')"_s);
        });
        const QDateTime cutoff(QDate(2023, 6, 1), QTime(15, 30));
        const TableCounts counted =
            TempStore::sync([cutoff] { return DatabaseService::instance().countDataOlderThan(cutoff); });
        const TableCounts expectedCount{
            {u"sales"_s, 1}, {u"purchases"_s, 3}, {u"purchase_returns"_s, 1}, {u"demand_log"_s, 1}};
        QCOMPARE(counted, expectedCount);

        const TableCounts deleted =
            TempStore::sync([cutoff] { return DatabaseService::instance().purgeDataOlderThan(cutoff); });
        const TableCounts expectedDeleted{
            {u"demand_log"_s, 1}, {u"sales"_s, 1}, {u"purchase_returns"_s, 1}, {u"purchases"_s, 1}};
        QCOMPARE(deleted, expectedDeleted);
        const Rows lots =
            TempStore::sync([] { return TempStore::db().rawQuery(u"SELECT id FROM purchases ORDER BY id"_s); });
        QList<qint64> ids;
        for (const Row &r : lots)
            ids << r.toInt(u"id"_s);
        QCOMPARE(ids, (QList<qint64>{1, 3, 4}));
        QCOMPARE(count(u"items"_s), 1);
        QCOMPARE(count(u"users"_s), 1);
    }
};

QTEST_GUILESS_MAIN(TstDatabaseService)
#include "tst_database_service.moc"
