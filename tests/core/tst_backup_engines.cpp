// Backups and restores through the same calls on either engine (run on PostgreSQL as
// tst_backup_engines_pg): a backup restored into a fresh store gives the same rows and sums, a
// backup of a server is one state of its data, and a restore into a server that fails leaves
// its data as it was. The SQLite file's own copy, rotation and refusals are in tst_backup.

#include "providers/auth_provider.h"
#include "providers/backup_provider.h"
#include "providers/providers.h"
#include "services/account_service.h"
#include "services/auth_service.h"
#include "services/backup_service.h"
#include "services/buyer_service.h"
#include "services/database_service.h"
#include "services/day_close_service.h"
#include "services/postgres_schema.h"
#include "services/sale_service.h"
#include "support/legacy_store.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QDateTime Noon(QDate(2026, 12, 20), QTime(12, 0, 0));
// A name with what a text must survive on its way through either engine and back.
const QString OddName = u"Dal \"special\", {1,2} \\ मसूर\nNULL"_s;

// Runs a coroutine of a state holder to its end and gives back its failure text, if any.
template <typename T> QString failureOf(QCoro::Task<T> task)
{
    QString error;
    bool done = false;
    QCoro::Task<> running = [](QCoro::Task<T> t, QString &e, bool &d) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (const StoreError &ex) {
            e = ex.message();
        }
        d = true;
    }(std::move(task), error, done);
    if (!QTest::qWaitFor([&] { return done; }, 60000))
        return u"timed out"_s;
    return error;
}

// The columns of each of the program's tables, the kept ones included, from its own schema.
const QHash<QString, QStringList> &columnsOfTables()
{
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> all;
        StoreConnection db(u":memory:"_s);
        DatabaseService::instance().createSchema(db);
        DatabaseService::instance().completeSchema(db);
        for (const QString &table : DatabaseService::schemaTables() + PostgresSchema::keptTables())
            for (const Row &row : db.rawQuery(u"SELECT name FROM pragma_table_info(?) ORDER BY cid"_s, {table}))
                all[table] << row.toText(u"name"_s);
        return all;
    }();
    return columns;
}

QString shown(const QVariant &value)
{
    if (value.isNull())
        return u"null"_s;
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return u"i:"_s + QString::number(value.toLongLong());
    case QMetaType::Double:
        return u"r:"_s + QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return u"b:"_s + QString::fromLatin1(value.toByteArray().toHex());
    default:
        return u"t:"_s + value.toString();
    }
}

// Every row of every table of the open store, each value with its kind, in key order (store
// thread).
QMap<QString, QStringList> rowsOfStore()
{
    QMap<QString, QStringList> rows;
    auto &db = TempStore::db();
    const QStringList kept = PostgresSchema::keptTables();
    for (auto it = columnsOfTables().cbegin(); it != columnsOfTables().cend(); ++it) {
        QStringList quoted;
        for (const QString &c : it.value())
            quoted << u'"' + c + u'"';
        QStringList order;
        for (qsizetype i = 1; i <= quoted.size(); ++i)
            order << QString::number(i);
        for (const Row &row :
             db.rawQuery(u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(quoted.join(u", "_s), it.key(), order.join(u", "_s)))) {
            // A server keeps its data version among the settings, a data file in its header.
            if (it.key() == u"app_settings"_s && row.toText(u"key"_s) == u"schema_version"_s)
                continue;
            QStringList values;
            bool sums = false;
            for (const QString &c : it.value()) {
                values << shown(row.value(c));
                sums = sums || (values.size() > 1 && row.toReal(c) != 0);
            }
            // A kept row of nothing but zeros stands for no row: the triggers make one at the first
            // figure, a rebuild one for each item.
            if (kept.contains(it.key()) && !sums)
                continue;
            rows[it.key()] << values.join(u" | "_s);
        }
    }
    return rows;
}

// Where two dumps part, for a failure's message.
QString firstDifference(const QMap<QString, QStringList> &a, const QMap<QString, QStringList> &b)
{
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const QStringList other = b.value(it.key());
        for (qsizetype i = 0; i < std::max(it->size(), other.size()); ++i)
            if (it->value(i) != other.value(i))
                return u"%1: %2 / %3"_s.arg(it.key(), it->value(i), other.value(i));
    }
    return a == b ? QString() : u"tables differ"_s;
}

} // namespace

class TestBackupEngines : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void restoredBackupHoldsTheSameRowsAndSums_data();
    void restoredBackupHoldsTheSameRowsAndSums();
    void backupOfAServerIsOneStateOfIt();
    void olderBackupIsBroughtUpToDate();
    void refusedBackupChangesNothing_data();
    void refusedBackupChangesNothing();
    void restoreHoldsTheServerFromItsSafetyCopyOn();
    void failedRestoreLeavesTheServerAsItWas_data();
    void failedRestoreLeavesTheServerAsItWas();
    void holderCallsWorkOnEitherEngine();

private:
    // Three days of trading (sales paid in every mode, on credit, payments received and one
    // taken back, two closes) and an item removed after it was written.
    void trade();

    std::unique_ptr<TempStore> store_;
    QString backups_;
};

void TestBackupEngines::init()
{
    store_ = std::make_unique<TempStore>();
    store_->open();
    backups_ = store_->dirPath() + u"/backups"_s;
    TempStore::sync([this] { BackupService::instance().setFolder(backups_); });
    Providers::reset();
}

void TestBackupEngines::cleanup()
{
    BackupService::setStepHook({});
    Providers::reset();
    store_.reset();
}

void TestBackupEngines::trade()
{
    const qint64 owner = TempStore::addUser(u"owner"_s, u"super_admin"_s);
    TempStore::sync([owner] {
        auto &sales = SaleService::instance();
        const qint64 buyer = BuyerService::instance().getOrCreate(u"RAVI"_s).id;
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s);
        const qint64 dal = StockFixture::item(OddName, u"Kg"_s);
        StockFixture::purchase(rice, 1000, 40.0, u"2026-11-01"_s);
        StockFixture::purchase(dal, 200, 90.0, u"2026-11-02"_s, 1.5);
        const auto sell = [&](const QString &date, double qty, double price, QList<SalePayment> parts,
                              std::optional<double> received = std::nullopt, bool credit = false) {
            sales.addSaleTransaction(credit ? std::optional<qint64>(buyer) : std::nullopt, {},
                                     {{rice, 0, qty, price, 40.0, 10.0}, {dal, 0, 0.5, 25.0, 90.0, 10.0}}, {}, date,
                                     owner, {parts, received});
        };
        for (const QString &day : {u"2026-12-01"_s, u"2026-12-02"_s, u"2026-12-03"_s}) {
            sell(day, 2.0, 44.25, {{PaymentMode::Cash, 101.0}}, 200.0);
            sell(day, 1.5, 44.0, {{PaymentMode::Upi, 78.5}});
            sell(day, 3.0, 45.1, {{PaymentMode::Cash, 47.8}, {PaymentMode::Card, 100.0}}, 50.0);
            sell(day, 1.0, 44.0, {{PaymentMode::Credit, 20.0}, {PaymentMode::Upi, 36.5}}, std::nullopt, true);
            AccountService::instance().receivePayment(buyer, 10.25, PaymentMode::Cash, day, {}, owner);
        }
        const AccountEntry paid =
            AccountService::instance().receivePayment(buyer, 5.0, PaymentMode::Upi, u"2026-12-02"_s, {}, owner);
        AccountService::instance().reversePayment(paid.id, owner);
        DayCloseService::instance().closeDay(u"2026-12-01"_s, 500.0, 700.0, owner, u"2026-12-20"_s);
        DayCloseService::instance().closeDay(u"2026-12-02"_s, std::nullopt, 800.0, owner, u"2026-12-20"_s);
        // Its id was handed out: a store restored from the backup does not give it again.
        TempStore::db().remove(u"items"_s, u"id = ?"_s, {StockFixture::item(u"Written and removed"_s)});
    });
}

void TestBackupEngines::restoredBackupHoldsTheSameRowsAndSums_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<bool>("intoFile");
    QTest::newRow("into a fresh store of the same engine") << false << false;
    QTest::newRow("from a server into a data file") << false << true;
    QTest::newRow("from a data file into a server") << true << false;
}

// A backup restored into a fresh store holds the rows of every table as they were, ids and
// kinds of values kept, and the same kept sums; the ids handed out are not given again. A
// server's backup restores into a data file, and a data file's into a server.
void TestBackupEngines::restoredBackupHoldsTheSameRowsAndSums()
{
    QFETCH(bool, fromFile);
    QFETCH(bool, intoFile);
    if ((fromFile || intoFile) && !TempStore::onServer())
        QSKIP("On SQLite every store is a data file already");
    if (fromFile) {
        store_->close();
        DatabaseService::instance().initialize(store_->dirPath() + u"/shop.db"_s).waitForFinished();
        TempStore::sync([this] { BackupService::instance().setFolder(backups_); });
    }
    trade();
    const auto [before, removedItem] = TempStore::sync([] {
        return std::pair{rowsOfStore(), TempStore::db().scalar(u"SELECT MAX(id) FROM items"_s).toLongLong() + 1};
    });
    const QString backup = TempStore::sync(
        [this] { return BackupService::instance().backUp(backups_, Noon, BackupService::Kind::Manual); });
    const BackupCheck checked = BackupService::check(backup);
    QVERIFY2(checked.ok(), qPrintable(checked.error));
    QCOMPARE(checked.version, DatabaseService::SchemaVersion);

    TempStore fresh;
    DatabaseService::instance().close();
    if (intoFile)
        DatabaseService::instance().initialize(fresh.path()).waitForFinished();
    else
        fresh.open();
    TempStore::sync([this] { BackupService::instance().setFolder(backups_); });
    TempStore::sync([backup] { BackupService::instance().restore(backup, Noon.addSecs(1)); });
    const auto [after, nextItem] = TempStore::sync([] {
        const QMap<QString, QStringList> rows = rowsOfStore();
        return std::pair{rows, StockFixture::item(u"After the restore"_s)};
    });
    // The restore keeps the backup folder of the store it replaces, as before the backup.
    QVERIFY2(after == before, qPrintable(firstDifference(before, after)));
    QVERIFY2(nextItem > removedItem, qPrintable(u"%1 after %2"_s.arg(nextItem).arg(removedItem)));
    DatabaseService::instance().close();
}

// A backup of a server reads one state of its data: what another counter commits while the
// tables are being read is not in it, whichever table it writes.
void TestBackupEngines::backupOfAServerIsOneStateOfIt()
{
    if (!TempStore::onServer())
        QSKIP("A data file is copied whole under its read lock (tst_backup)");
    trade();
    const QString url = DatabaseService::instance().path();
    const auto [before, item] = TempStore::sync([] {
        return std::pair{rowsOfStore(), TempStore::db().scalar(u"SELECT MIN(id) FROM items"_s).toLongLong()};
    });
    // Once the items are read, another counter buys more of one and receives a payment.
    BackupService::setStepHook([url, item = item](const QString &step) {
        if (step != u"copied items"_s)
            return;
        StoreConnection other(url);
        other.rawInsert(u"INSERT INTO purchases (item_id, quantity, purchase_price, purchase_date, created_by, "
                        "created_at, loss_qty, is_archived) VALUES (?, 5, 41, '2026-12-04', 1, 't', 0, 0)"_s,
                        {item});
        other.rawInsert(u"INSERT INTO buyer_payments (buyer_id, amount, mode, payment_date, received_by, created_at) "
                        "SELECT MIN(id), 3, 'cash', '2026-12-04', 1, 't' FROM buyers"_s);
    });
    const QString backup = TempStore::sync(
        [this] { return BackupService::instance().backUp(backups_, Noon, BackupService::Kind::Manual); });
    BackupService::setStepHook({});
    QVERIFY(BackupService::check(backup).ok());
    TempStore fresh;
    store_->close();
    DatabaseService::instance().initialize(fresh.path()).waitForFinished();
    TempStore::sync([this] { BackupService::instance().setFolder(backups_); });
    TempStore::sync([backup] { BackupService::instance().restore(backup, Noon.addSecs(1)); });
    const QMap<QString, QStringList> copied = TempStore::sync(rowsOfStore);
    DatabaseService::instance().close();
    QVERIFY2(copied == before, qPrintable(firstDifference(before, copied)));
}

// A backup of an older release is brought to the current data version on its way in, on
// either engine; the backup folder stays this machine's choice.
void TestBackupEngines::olderBackupIsBroughtUpToDate()
{
    const QString old = store_->dirPath() + u"/old.db"_s;
    buildLegacyStore(old, 4);
    TempStore::addUser(u"current"_s, u"super_admin"_s);
    TempStore::sync([old] { BackupService::instance().restore(old, Noon); });
    const auto [version, users, sales, demand, folder] = TempStore::sync([] {
        auto &db = TempStore::db();
        return std::tuple{
            db.userVersion(), db.scalar(u"SELECT MIN(username) || ' ' || COUNT(*) FROM users"_s).toString(),
            db.scalar(u"SELECT COUNT(*) FROM sales"_s).toLongLong(),
            db.scalar(u"SELECT COUNT(*) FROM demand_log"_s).toLongLong(), BackupService::instance().folder()};
    });
    QCOMPARE(version, DatabaseService::SchemaVersion);
    QCOMPARE(users, u"owner 1"_s);
    QCOMPARE(sales, 2);
    QCOMPARE(demand, 3);
    QCOMPARE(folder, backups_);
    QCOMPARE(QDir(backups_).entryList({u"quorvel-before-restore-*.db"_s}, QDir::Files).size(), 1);
}

void TestBackupEngines::refusedBackupChangesNothing_data()
{
    QTest::addColumn<QString>("sql"); // written into the backup; none: the file is no data file
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a data file") << QString() << u"not an SQLite data file"_s;
    QTest::newRow("a payment a paisa over")
        << u"UPDATE sale_payments SET amount = amount + 0.01 WHERE id = (SELECT MIN(id) FROM sale_payments "
           "WHERE mode = 'upi')"_s
        << u"but its lines to"_s;
    QTest::newRow("no active super admin") << u"UPDATE users SET is_active = 0"_s << u"no active super admin"_s;
}

// A backup is checked as a restore into a data file checks it, on either engine: a refused one
// names its fault and changes nothing, no safety copy taken.
void TestBackupEngines::refusedBackupChangesNothing()
{
    QFETCH(QString, sql);
    QFETCH(QString, reason);
    trade();
    const QString backup = TempStore::sync(
        [this] { return BackupService::instance().backUp(backups_, Noon, BackupService::Kind::Manual); });
    if (sql.isEmpty()) {
        QFile file(backup);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("date,amount\n2026-12-01,5\n");
    } else {
        SQLite::Database db(backup.toStdString(), SQLite::OPEN_READWRITE);
        db.exec(sql.toStdString());
    }
    const auto before = TempStore::sync([] {
        StockFixture::item(u"Only after the backup"_s);
        return rowsOfStore();
    });
    const auto outcome = DatabaseService::instance()
                             .attempt([backup] { return BackupService::instance().restore(backup, Noon.addSecs(1)); })
                             .result();
    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.error.contains(reason), qPrintable(outcome.error));
    const auto after = TempStore::sync(rowsOfStore);
    QVERIFY2(after == before, qPrintable(firstDifference(before, after)));
    QCOMPARE(QDir(backups_).entryList(QDir::Files), QStringList{QFileInfo(backup).fileName()});
}

// A restore into a server takes its safety copy with every table held: no counter writes between
// the copy and the restored data, so nothing written there is lost from both.
void TestBackupEngines::restoreHoldsTheServerFromItsSafetyCopyOn()
{
    if (!TempStore::onServer())
        QSKIP("A data file has one writer, the program itself");
    trade();
    const QString backup = TempStore::sync(
        [this] { return BackupService::instance().backUp(backups_, Noon, BackupService::Kind::Manual); });
    const QString url = DatabaseService::instance().path();
    QString refused;
    BackupService::setStepHook([&](const QString &step) {
        if (step != u"safety copy"_s)
            return;
        StoreConnection other(url);
        other.executeNative(u"SET lock_timeout = '200ms'"_s);
        try {
            other.rawInsert(u"INSERT INTO buyer_payments (buyer_id, amount, mode, payment_date, received_by, "
                            "created_at) SELECT MIN(id), 3, 'cash', '2026-12-04', 1, 't' FROM buyers"_s);
            refused = u"written"_s;
        } catch (const StoreError &e) {
            refused = e.message();
        }
    });
    const QString safetyCopy =
        TempStore::sync([backup] { return BackupService::instance().restore(backup, Noon.addSecs(1)); });
    BackupService::setStepHook({});
    QVERIFY2(refused.contains(u"lock timeout"_s), qPrintable(refused));
    QVERIFY(BackupService::check(safetyCopy).ok());
}

void TestBackupEngines::failedRestoreLeavesTheServerAsItWas_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("nothing fails") << QString();
    QTest::newRow("a row the server refuses") << u"row"_s;
    QTest::newRow("a failure before the commit") << u"commit"_s;
}

// A restore into a server replaces its data in one transaction: a row the server refuses or a
// failure at the last statement leaves every table as it was, the triggers of the kept sums
// working; a restore that commits tells every table as changed, and one that fails tells none.
void TestBackupEngines::failedRestoreLeavesTheServerAsItWas()
{
    QFETCH(QString, failure);
    if (!TempStore::onServer())
        QSKIP("A data file is replaced by one rename once the new store is whole (tst_backup)");
    trade();
    const auto [backedUp, backup] = TempStore::sync([this] {
        StockFixture::item(u"Only in the backup"_s);
        return std::pair{rowsOfStore(), BackupService::instance().backUp(backups_, Noon, BackupService::Kind::Manual)};
    });
    // The server's data moves on after the backup.
    const QMap<QString, QStringList> before = TempStore::sync([] {
        auto &db = TempStore::db();
        db.rawUpdate(u"UPDATE items SET name = 'Renamed' WHERE name = 'Only in the backup'"_s);
        StockFixture::purchase(db.scalar(u"SELECT MIN(id) FROM items"_s).toLongLong(), 7, 39.0, u"2026-12-05"_s);
        db.executeNative(u"ALTER TABLE items ADD CONSTRAINT kept_by_this_server CHECK (name <> "
                         "'Only in the backup' OR is_active = 0)"_s);
        return rowsOfStore();
    });
    if (failure != u"row"_s)
        TempStore::sync(
            [] { TempStore::db().executeNative(u"ALTER TABLE items DROP CONSTRAINT kept_by_this_server"_s); });
    if (failure == u"commit"_s)
        BackupService::setStepHook([](const QString &step) {
            if (step == u"rows copied"_s)
                throw StoreError(u"The disk is full"_s);
        });
    QSignalSpy told(&DatabaseService::instance(), &DatabaseService::committed);
    const auto outcome =
        DatabaseService::instance()
            .attempt([backup = backup] { return BackupService::instance().restore(backup, Noon.addSecs(1)); })
            .result();
    BackupService::setStepHook({});
    const QMap<QString, QStringList> after = TempStore::sync(rowsOfStore);
    StoreChange change;
    for (const QList<QVariant> &signal : std::as_const(told))
        change.merge(signal.first().value<StoreChange>());
    if (failure.isEmpty()) {
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        QVERIFY2(after == backedUp, qPrintable(firstDifference(backedUp, after)));
        for (const QString &table : columnsOfTables().keys())
            QVERIFY2(change.isWhole(table), qPrintable(table));
    } else {
        QVERIFY(!outcome.ok());
        QVERIFY2(outcome.error.contains(failure == u"row"_s ? u"kept_by_this_server"_s : u"The disk is full"_s),
                 qPrintable(outcome.error));
        QVERIFY2(after == before, qPrintable(firstDifference(before, after)));
        QVERIFY(!change.touches(u"items"_s));
    }
    // Whatever happened, the server goes on keeping its sums as it writes.
    const auto [sold, disabled] = TempStore::sync([] {
        auto &db = TempStore::db();
        const qint64 rice = db.scalar(u"SELECT MIN(id) FROM items"_s).toLongLong();
        const QString soldSql = u"SELECT sold_qty FROM item_stock_sums WHERE item_id = ?"_s;
        const double soldBefore = db.scalar(soldSql, {rice}).toDouble();
        StockFixture::sale(rice, 2.0);
        return std::pair{
            db.scalar(soldSql, {rice}).toDouble() - soldBefore,
            db.scalar(u"SELECT COUNT(*) FROM pg_trigger WHERE NOT tgisinternal AND tgenabled <> 'O'"_s).toLongLong()};
    });
    QCOMPARE(sold, 2.0);
    QCOMPARE(disabled, 0);
}

// The daily backup, Back Up Now, the check of a backup and its restore as the backup dialog asks
// its holder, the same on either engine.
void TestBackupEngines::holderCallsWorkOnEitherEngine()
{
    trade();
    const AppUser boss = TempStore::sync(
        [] { return AuthService::instance().createUser(u"boss"_s, u"Boss"_s, u"secret1"_s, u"super_admin"_s); });
    Providers::auth().refreshCurrentUser(boss);
    auto &backups = Providers::backup();
    QCOMPARE(failureOf(backups.load()), QString());
    // The first start of a day backs up; the next one that day does not.
    QCOMPARE(failureOf(backups.backUpIfDue()), QString());
    QCOMPARE(failureOf(backups.backUpIfDue()), QString());
    const QString today = u"quorvel-"_s + QDate::currentDate().toString(u"yyyyMMdd"_s) + u"-*.db"_s;
    QCOMPARE(QDir(backups_).entryList({today}, QDir::Files).size(), 1);
    QCOMPARE(failureOf(backups.backUpNow()), QString());
    const QStringList written = QDir(backups_).entryList({u"quorvel-manual-*.db"_s}, QDir::Files);
    QCOMPARE(written.size(), 1);
    QVERIFY(backups.lastBackupAt().has_value());
    const QString backup = QDir(backups_).filePath(written.first());
    QCOMPARE(failureOf(backups.checkBackup(backup)), QString());
    TempStore::sync([] { StockFixture::item(u"Only after the backup"_s); });
    QCOMPARE(failureOf(backups.restore(backup)), QString());
    QVERIFY(!Providers::auth().currentUser());
    QCOMPARE(TempStore::sync([] {
                 return TempStore::db()
                     .scalar(u"SELECT COUNT(*) FROM items WHERE name = 'Only after the backup'"_s)
                     .toLongLong();
             }),
             0);
    // The safety copy of what was replaced is in the folder too.
    QCOMPARE(QDir(backups_).entryList({u"quorvel-before-restore-*.db"_s}, QDir::Files).size(), 1);
}

QTEST_GUILESS_MAIN(TestBackupEngines)
#include "tst_backup_engines.moc"
