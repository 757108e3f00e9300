#include "providers/auth_provider.h"
#include "providers/backup_provider.h"
#include "providers/buyer_provider.h"
#include "providers/providers.h"
#include "services/auth_service.h"
#include "services/backup_service.h"
#include "services/buyer_service.h"
#include "services/database_service.h"
#include "support/legacy_store.h"
#include "support/temp_store.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <SQLiteCpp/Database.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime Noon(QDate(2025, 3, 4), QTime(12, 0, 0));

QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Runs a coroutine of a state holder to its end and gives back its failure text, if any.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    QString error;
    bool done = false;
    [](QCoro::Task<T> t, QString &e, bool &d) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (const StoreError &ex) {
            e = ex.message();
        }
        d = true;
    }(std::move(task), error, done);
    if (!QTest::qWaitFor([&] { return done; }, 30000))
        return u"timed out"_s;
    return error;
}

void touch(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
}

qint64 countIn(const QString &path, const char *sql)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet(sql).getInt64();
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void backupWhileWritingHoldsWholeTransactions();
    void failedBackupLeavesNoFile();
    void rotationKeepsNewestAndSafetyCopies();
    void dailyBackupOncePerDay();
    void restoreMigratesOlderBackup();
    void badFilesAreRefusedWithNothingChanged_data();
    void badFilesAreRefusedWithNothingChanged();
    void indexDisagreeingWithItsTableIsRefused();
    void onlyTheSuperAdminRestores_data();
    void onlyTheSuperAdminRestores();

private:
    std::unique_ptr<TempStore> store_;
    QString backups_;
};

void TestBackup::init()
{
    store_ = std::make_unique<TempStore>();
    store_->open();
    backups_ = store_->dirPath() + u"/backups"_s;
    TempStore::sync([this] { BackupService::instance().setFolder(backups_); });
    Providers::reset();
}

void TestBackup::cleanup()
{
    Providers::reset();
    store_.reset();
}

// The store thread keeps writing two-row transactions around the backup: the copy passes the
// integrity check and holds only whole pairs.
void TestBackup::backupWhileWritingHoldsWholeTransactions()
{
    auto &store = DatabaseService::instance();
    TempStore::addUser(u"owner"_s);
    TempStore::sync([] { TempStore::db().execute(u"CREATE TABLE pairs (n INTEGER, half INTEGER)"_s); });
    QList<QFuture<void>> writes;
    QFuture<QString> backup;
    for (int n = 0; n < 200; ++n) {
        writes << store.run([n] {
            TempStore::db().transaction([n](StoreConnection &db) {
                db.rawInsert(u"INSERT INTO pairs VALUES (?, 0)"_s, {n});
                db.rawInsert(u"INSERT INTO pairs VALUES (?, 1)"_s, {n});
            });
        });
        if (n == 100)
            backup = store.run([this] { return BackupService::instance().backUp(backups_, Noon); });
    }
    for (auto &w : writes)
        w.waitForFinished();
    const QString path = backup.result();
    QCOMPARE(QFileInfo(path).fileName(), u"quorvel-20250304-120000.db"_s);
    QVERIFY(BackupService::check(path).ok());
    SQLite::Database copy(path.toStdString(), SQLite::OPEN_READONLY);
    QCOMPARE(QString::fromStdString(copy.execAndGet("PRAGMA integrity_check").getString()), u"ok"_s);
    const qint64 rows = copy.execAndGet("SELECT COUNT(*) FROM pairs").getInt64();
    QCOMPARE(rows, 2 * 101);
    QCOMPARE(copy.execAndGet("SELECT COUNT(*) FROM (SELECT n FROM pairs GROUP BY n HAVING COUNT(*) != 2)").getInt64(),
             0);
    QCOMPARE(QDir(backups_).entryList(QDir::Files), QStringList{u"quorvel-20250304-120000.db"_s});
}

// A folder that cannot be made, and a copy that cannot be put in place, are reported; nothing
// is left under a final name.
void TestBackup::failedBackupLeavesNoFile()
{
    const QString blocked = store_->dirPath() + u"/file-in-the-way"_s;
    touch(blocked);
    auto &store = DatabaseService::instance();
    auto outcome = store.attempt([blocked] { return BackupService::instance().backUp(blocked + u"/sub"_s, Noon); })
                       .result();
    QVERIFY(!outcome.ok());
    QVERIFY(outcome.error.contains(u"backup folder"_s));

    // The copy is whole but cannot take its final name: the partial file is gone too.
    QVERIFY(QDir().mkpath(backups_ + u"/quorvel-20250304-120000.db/inside"_s));
    outcome = store.attempt([this] { return BackupService::instance().backUp(backups_, Noon); }).result();
    QVERIFY(!outcome.ok());
    QVERIFY(outcome.error.contains(u"could not be written"_s));
    QCOMPARE(QDir(backups_).entryList(QDir::Files), QStringList{});
}

void TestBackup::rotationKeepsNewestAndSafetyCopies()
{
    QVERIFY(QDir().mkpath(backups_));
    QStringList daily;
    for (int day = 1; day <= 20; ++day) {
        const QString name = BackupService::fileName(QDateTime(QDate(2025, 1, day), QTime(9, 0)));
        daily << name;
        touch(backups_ + u'/' + name);
    }
    const QString safety = BackupService::fileName(QDateTime(QDate(2024, 12, 1), QTime(9, 0)), true);
    touch(backups_ + u'/' + safety);
    touch(backups_ + u"/notes.txt"_s);

    const QStringList removed = BackupService::rotate(backups_);
    QCOMPARE(removed.size(), 6);
    QStringList left = QDir(backups_).entryList(QDir::Files, QDir::Name);
    QVERIFY(left.contains(safety));
    QVERIFY(left.contains(u"notes.txt"_s));
    for (int i = 0; i < 20; ++i)
        QCOMPARE(left.contains(daily.at(i)), i >= 6);
    QCOMPARE(BackupService::lastBackupAt(backups_), QDateTime(QDate(2025, 1, 20), QTime(9, 0)));
}

// The first start of a day makes one copy; later starts that day make none.
void TestBackup::dailyBackupOncePerDay()
{
    auto &store = DatabaseService::instance();
    auto first = store.run([] { return BackupService::instance().backUpIfDue(Noon); }).result();
    QVERIFY(first);
    auto second = store.run([] { return BackupService::instance().backUpIfDue(Noon.addSecs(3600)); }).result();
    QVERIFY(!second);
    auto next = store.run([] { return BackupService::instance().backUpIfDue(Noon.addDays(1)); }).result();
    QVERIFY(next);
    QCOMPARE(QDir(backups_).entryList(QDir::Files).size(), 2);

    // Through the holder, as start-up calls it: no user is signed in.
    BackupProvider provider;
    QCOMPARE(failureOf(provider.backUpIfDue()), QString());
    QVERIFY(provider.lastBackupAt().has_value());
    QVERIFY(!provider.isOverdue());
    QVERIFY(provider.isOverdue(provider.lastBackupAt()->addDays(8)));
}

// A version-4 backup is checked, copied, migrated and opened; the store then holds its data,
// and a safety copy of the store as it was is in the backup folder.
void TestBackup::restoreMigratesOlderBackup()
{
    const QString old = store_->dirPath() + u"/old.db"_s;
    buildLegacyStore(old, 4);
    const QByteArray oldDigest = digest(old);
    TempStore::addUser(u"current"_s, u"super_admin"_s);

    auto &store = DatabaseService::instance();
    const QString safety = store.run([old] { return BackupService::instance().restore(old, Noon); }).result();
    QCOMPARE(QFileInfo(safety).fileName(), u"quorvel-before-restore-20250304-120000.db"_s);
    QCOMPARE(countIn(safety, "SELECT COUNT(*) FROM users WHERE username = 'current'"), 1);
    // The backup itself is never written to.
    QCOMPARE(digest(old), oldDigest);

    const auto [version, users, sales, demand, folder] = TempStore::sync([] {
        auto &db = TempStore::db();
        return std::tuple{db.userVersion(), db.scalar(u"SELECT group_concat(username) FROM users"_s).toString(),
                          db.scalar(u"SELECT COUNT(*) FROM sales"_s).toLongLong(),
                          db.scalar(u"SELECT COUNT(*) FROM demand_log"_s).toLongLong(),
                          BackupService::instance().folder()};
    });
    QCOMPARE(version, DatabaseService::SchemaVersion);
    QCOMPARE(users, u"owner"_s);
    QCOMPARE(sales, 2);
    QCOMPARE(demand, 3);
    // Where backups go stays this machine's choice.
    QCOMPARE(folder, backups_);
    QCOMPARE(store.path(), store_->path());
    QVERIFY(!QFile::exists(store_->path() + u".restore"_s));

    // A restore of a current-version backup gives back exactly its rows.
    const QString current = store.run([this] { return BackupService::instance().backUp(backups_, Noon.addDays(1)); })
                                .result();
    TempStore::sync([] { TempStore::db().execute(u"DELETE FROM demand_log"_s); });
    store.run([current] { BackupService::instance().restore(current, Noon.addDays(2)); }).waitForFinished();
    QCOMPARE(TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM demand_log"_s).toLongLong(); }),
             3);
}

void TestBackup::badFilesAreRefusedWithNothingChanged_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("random bytes") << u"random"_s << u"no Quorvel backup"_s;
    QTest::newRow("truncated store") << u"truncated"_s << u"cannot be read"_s;
    QTest::newRow("newer version") << u"newer"_s << u"newer Quorvel"_s;
    QTest::newRow("no users") << u"nousers"_s << u"no user"_s;
    QTest::newRow("table missing") << u"notable"_s << u"lacks the table"_s;
    QTest::newRow("missing file") << u"missing"_s << u"does not exist"_s;
}

void TestBackup::badFilesAreRefusedWithNothingChanged()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString bad = store_->dirPath() + u"/bad.db"_s;
    if (kind == u"random"_s) {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        QRandomGenerator rng(7);
        for (char &b : bytes)
            b = char(rng.bounded(256));
        file.write(bytes);
    } else if (kind != u"missing"_s) {
        buildLegacyStore(bad, 11);
        SQLite::Database db(bad.toStdString(), SQLite::OPEN_READWRITE);
        if (kind == u"newer"_s)
            db.exec("PRAGMA user_version = " + std::to_string(DatabaseService::SchemaVersion + 1));
        if (kind == u"nousers"_s)
            db.exec("DELETE FROM users");
        if (kind == u"notable"_s)
            db.exec("DROP TABLE partners");
        if (kind == u"truncated"_s) {
            // Enough rows for several pages, then the file cut in half.
            db.exec("CREATE TABLE filler (t TEXT)");
            db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                    "INSERT INTO filler SELECT hex(randomblob(100)) FROM n");
        }
    }
    if (kind == u"truncated"_s) {
        QFile file(bad);
        QVERIFY(file.resize(file.size() / 2));
    }
    TempStore::addUser(u"current"_s, u"super_admin"_s);
    const QByteArray before = digest(store_->path());

    auto outcome = DatabaseService::instance()
                       .attempt([bad] { return BackupService::instance().restore(bad, Noon); })
                       .result();
    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.error.contains(reason), qPrintable(outcome.error));
    QVERIFY2(BackupService::check(bad).error.contains(reason), qPrintable(BackupService::check(bad).error));
    QCOMPARE(digest(store_->path()), before);
    QCOMPARE(TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM users"_s).toLongLong(); }), 1);
    // Refused before anything was written: no safety copy either.
    QVERIFY(!QFileInfo::exists(backups_) || QDir(backups_).isEmpty());
}

// Pages and records whole, but an index that no longer matches its table: the quick check
// before asking lets it through; the full check of the restore's copy refuses it.
void TestBackup::indexDisagreeingWithItsTableIsRefused()
{
    const QString bad = store_->dirPath() + u"/bad-index.db"_s;
    buildLegacyStore(bad, 11);
    {
        SQLite::Database db(bad.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("CREATE TABLE notes (a TEXT, b TEXT)");
        db.exec("CREATE INDEX idx_notes ON notes (a)");
        db.exec("INSERT INTO notes VALUES ('x', 'y'), ('p', 'q')");
        // The index keeps the entries of column a while its definition now names column b.
        db.exec("PRAGMA writable_schema = ON");
        db.exec("UPDATE sqlite_master SET sql = 'CREATE INDEX idx_notes ON notes (b)' WHERE name = 'idx_notes'");
    }
    TempStore::addUser(u"current"_s, u"super_admin"_s);
    const QByteArray before = digest(store_->path());
    QVERIFY(BackupService::check(bad).ok());

    auto outcome = DatabaseService::instance()
                       .attempt([bad] { return BackupService::instance().restore(bad, Noon); })
                       .result();
    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.error.contains(u"damaged"_s), qPrintable(outcome.error));
    QCOMPARE(digest(store_->path()), before);
    QVERIFY(!QFile::exists(store_->path() + u".restore"_s));
    QVERIFY(!QFileInfo::exists(backups_) || QDir(backups_).isEmpty());
}

void TestBackup::onlyTheSuperAdminRestores_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("mayBackUp");
    QTest::addColumn<bool>("mayRestore");
    QTest::newRow("operator") << u"shop_operator"_s << false << false;
    QTest::newRow("admin") << u"admin"_s << true << false;
    QTest::newRow("super admin") << u"super_admin"_s << true << true;
}

void TestBackup::onlyTheSuperAdminRestores()
{
    QFETCH(QString, role);
    QFETCH(bool, mayBackUp);
    QFETCH(bool, mayRestore);
    const AppUser user = TempStore::sync(
        [role] { return AuthService::instance().createUser(u"someone"_s, u"Someone"_s, u"secret1"_s, role); });
    Providers::auth().refreshCurrentUser(user);
    const QString good = store_->dirPath() + u"/good.db"_s;
    buildLegacyStore(good, 11);

    // A list already held before the restore is read again from the restored store.
    TempStore::sync([] { return BuyerService::instance().getOrCreate(u"ONLY BEFORE THE RESTORE"_s).id; });
    QVERIFY(failureOf(Providers::buyer().load()).isEmpty());
    auto heldNames = [] {
        QStringList names;
        for (const Buyer &b : Providers::buyer().buyers())
            names.append(b.name);
        return names;
    };
    QVERIFY(heldNames().contains(u"ONLY BEFORE THE RESTORE"_s));

    auto &backups = Providers::backup();
    QCOMPARE(failureOf(backups.backUpNow()).isEmpty(), mayBackUp);
    QCOMPARE(failureOf(backups.checkBackup(good)).isEmpty(), mayRestore);
    const QString refused = failureOf(backups.restore(good));
    QCOMPARE(refused.isEmpty(), mayRestore);
    if (!mayRestore) {
        QVERIFY(refused.contains(u"super admin"_s));
        QCOMPARE(TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM users WHERE username = 'someone'"_s).toLongLong(); }),
                 1);
    } else {
        // Restored: signed out, the store is the backup's and so are the lists held.
        QVERIFY(!Providers::auth().currentUser());
        QVERIFY(!heldNames().contains(u"ONLY BEFORE THE RESTORE"_s));
        QCOMPARE(TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM users WHERE username = 'someone'"_s).toLongLong(); }),
                 0);
    }
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
