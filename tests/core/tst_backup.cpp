#include "providers/auth_provider.h"
#include "providers/backup_provider.h"
#include "providers/buyer_provider.h"
#include "providers/providers.h"
#include "services/account_service.h"
#include "services/auth_service.h"
#include "services/backup_service.h"
#include "services/buyer_service.h"
#include "services/database_service.h"
#include "services/day_close_service.h"
#include "services/sale_service.h"
#include "services/store_lock.h"
#include "support/legacy_store.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <atomic>
#include <thread>

#include <unistd.h>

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
template <typename T> QString failureOf(QCoro::Task<T> task)
{
    QString error;
    bool done = false;
    // Held, not awaited: the wait below spins the event loop until it ends.
    QCoro::Task<> running = [](QCoro::Task<T> t, QString &e, bool &d) -> QCoro::Task<> {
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

// The files in the store's folder but the open store's own log and its index.
QStringList filesBesideStore(const QString &storePath)
{
    const QFileInfo store(storePath);
    QStringList files = QDir(store.absolutePath()).entryList(QDir::Files);
    files.removeAll(store.fileName() + u"-wal"_s);
    files.removeAll(store.fileName() + u"-shm"_s);
    return files;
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
    void backupWhileAnotherConnectionWritesIsWhole();
    void backupDuringALongReadHoldsTheLatestWrites();
    void failedBackupLeavesNoFile();
    void rotationKeepsNewestAndSafetyCopies();
    void rotationKeepsTheCopyJustWrittenAndGoodOnes_data();
    void rotationKeepsTheCopyJustWrittenAndGoodOnes();
    void rotationKeepsWithinTheSize_data();
    void rotationKeepsWithinTheSize();
    void copiesOfOneSecondKeepBoth();
    void filesAreTheOwnersAlone();
    void leftoversOfAKilledRunAreRemoved();
    void dailyBackupOncePerDay();
    void restoreMigratesOlderBackup();
    void badFilesAreRefusedWithNothingChanged_data();
    void badFilesAreRefusedWithNothingChanged();
    void indexDisagreeingWithItsTableIsRefused();
    void figuresThatCannotBeTrueAreRefused_data();
    void figuresThatCannotBeTrueAreRefused();
    void restoredStoreStaysLocked();
    void restoreTakesNothingOfTheOldLog();
    void onlyTheSuperAdminRestores_data();
    void onlyTheSuperAdminRestores();
    void hostileBackupsAreRefused_data();
    void hostileBackupsAreRefused();
    void keptSumsAreRebuiltNotTrusted();
    void storeThatCannotOpenIsPutBack();
    void callOnClosedStoreFails();
    void killedRestoreLeavesAStoreThatOpens_data();
    void killedRestoreLeavesAStoreThatOpens();
    void killedRestoreChild();

private:
    void expectRefused(const QString &bad, const QString &reason);
    QString backupOfTrading();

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
    QVERIFY(BackupService::readable(path));
    SQLite::Database copy(path.toStdString(), SQLite::OPEN_READONLY);
    QCOMPARE(QString::fromStdString(copy.execAndGet("PRAGMA integrity_check").getString()), u"ok"_s);
    const qint64 rows = copy.execAndGet("SELECT COUNT(*) FROM pairs").getInt64();
    QCOMPARE(rows, 2 * 101);
    QCOMPARE(copy.execAndGet("SELECT COUNT(*) FROM (SELECT n FROM pairs GROUP BY n HAVING COUNT(*) != 2)").getInt64(),
             0);
    QCOMPARE(QDir(backups_).entryList(QDir::Files), QStringList{u"quorvel-20250304-120000.db"_s});
}

// Another connection to the file (another program) writes two-row transactions while copies are
// taken: each copy is one committed state, whole and with whole pairs only.
void TestBackup::backupWhileAnotherConnectionWritesIsWhole()
{
    TempStore::addUser(u"owner"_s);
    TempStore::sync([] { TempStore::db().execute(u"CREATE TABLE pairs (n INTEGER, half INTEGER)"_s); });
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    QString writerFailure;
    std::thread writer([&, path = store_->path().toStdString()] {
        try {
            SQLite::Database db(path, SQLite::OPEN_READWRITE);
            db.setBusyTimeout(10000);
            for (int n = 0; !stop; ++n) {
                SQLite::Transaction t(db);
                db.exec("INSERT INTO pairs VALUES (" + std::to_string(n) + ", 0)");
                db.exec("INSERT INTO pairs VALUES (" + std::to_string(n) + ", 1)");
                t.commit();
                ++written;
            }
        } catch (const std::exception &e) {
            writerFailure = QString::fromUtf8(e.what());
            stop = true;
        }
    });
    // However the test ends, the writer stops first.
    auto joined = qScopeGuard([&] {
        stop = true;
        writer.join();
    });
    QStringList copies;
    for (int i = 0; i < 5; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(written > 5 * i || stop, 30000);
        copies << TempStore::sync([this, i] {
            return BackupService::instance().backUp(backups_, Noon.addSecs(i), BackupService::Kind::Manual);
        });
    }
    joined.dismiss();
    stop = true;
    writer.join();
    QVERIFY2(writerFailure.isEmpty(), qPrintable(writerFailure));
    for (const QString &path : copies) {
        SQLite::Database copy(path.toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(QString::fromStdString(copy.execAndGet("PRAGMA integrity_check").getString()), u"ok"_s);
        QCOMPARE(
            copy.execAndGet("SELECT COUNT(*) FROM (SELECT n FROM pairs GROUP BY n HAVING COUNT(*) != 2)").getInt64(),
            0);
    }
}

// A long read on the reads' connection keeps the log from being folded into the file: the copy
// taken meanwhile still holds the writes committed after the read began, and the read goes on
// seeing the state it began with.
void TestBackup::backupDuringALongReadHoldsTheLatestWrites()
{
    auto &store = DatabaseService::instance();
    TempStore::addUser(u"owner"_s);
    TempStore::sync([] { TempStore::db().execute(u"CREATE TABLE pairs (n INTEGER, half INTEGER)"_s); });
    QSemaphore reading, released;
    QFuture<qint64> read = store.read([&](StoreConnection &db) {
        qint64 rows = 0;
        db.forEachStepWhile(u"SELECT id FROM users"_s, {}, [&](const StepRow &) {
            reading.release();
            released.acquire();
            rows = db.scalar(u"SELECT COUNT(*) FROM pairs"_s).toLongLong();
            return false;
        });
        return rows;
    });
    QVERIFY(reading.tryAcquire(1, 10000));
    TempStore::sync([] {
        for (int n = 0; n < 50; ++n)
            TempStore::db().transaction([n](StoreConnection &db) {
                db.rawInsert(u"INSERT INTO pairs VALUES (?, 0)"_s, {n});
                db.rawInsert(u"INSERT INTO pairs VALUES (?, 1)"_s, {n});
            });
    });
    const QString path = TempStore::sync([this] { return BackupService::instance().backUp(backups_, Noon); });
    released.release();
    QCOMPARE(read.result(), 0);
    QVERIFY(BackupService::readable(path));
    SQLite::Database copy(path.toStdString(), SQLite::OPEN_READONLY);
    QCOMPARE(QString::fromStdString(copy.execAndGet("PRAGMA integrity_check").getString()), u"ok"_s);
    QCOMPARE(copy.execAndGet("SELECT COUNT(*) FROM pairs").getInt64(), 100);
    // Whole without a log beside it.
    QCOMPARE(QString::fromStdString(copy.execAndGet("PRAGMA journal_mode").getString()), u"delete"_s);
}

// A folder that cannot be made, and a copy that cannot be put in place, are reported; nothing
// is left under a final name.
void TestBackup::failedBackupLeavesNoFile()
{
    const QString blocked = store_->dirPath() + u"/file-in-the-way"_s;
    touch(blocked);
    auto &store = DatabaseService::instance();
    auto outcome =
        store.attempt([blocked] { return BackupService::instance().backUp(blocked + u"/sub"_s, Noon); }).result();
    QVERIFY(!outcome.ok());
    QVERIFY(outcome.error.contains(u"backup folder"_s));

    // The copy is whole but cannot take its final name: the partial file is gone too.
    QVERIFY(QDir().mkpath(backups_ + u"/quorvel-20250304-120000.db/inside"_s));
    outcome = store.attempt([this] { return BackupService::instance().backUp(backups_, Noon); }).result();
    QVERIFY(!outcome.ok());
    QVERIFY(outcome.error.contains(u"could not be written"_s));
    QCOMPARE(QDir(backups_).entryList(QDir::Files), QStringList{});
}

// A restore of `bad` is refused with `reason` and leaves everything as it was: the store, its
// folder without work files, and no safety copy (refused before anything was written).
void TestBackup::expectRefused(const QString &bad, const QString &reason)
{
    TempStore::addUser(u"current"_s, u"super_admin"_s);
    const QByteArray before = digest(store_->path());
    auto outcome =
        DatabaseService::instance().attempt([bad] { return BackupService::instance().restore(bad, Noon); }).result();
    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.error.contains(reason), qPrintable(outcome.error));
    QCOMPARE(digest(store_->path()), before);
    QCOMPARE(TempStore::sync(
                 [] { return TempStore::db().scalar(u"SELECT group_concat(username) FROM users"_s).toString(); }),
             u"current"_s);
    QCOMPARE(filesBesideStore(store_->path()), QStringList{u"quorvel.db"_s});
    QVERIFY(!QFileInfo::exists(backups_) || QDir(backups_).isEmpty());
}

void TestBackup::rotationKeepsNewestAndSafetyCopies()
{
    QVERIFY(QDir().mkpath(backups_));
    const QString good = store_->dirPath() + u"/good.db"_s;
    buildLegacyStore(good, 11);
    auto put = [this, &good](const QString &name) { QVERIFY(QFile::copy(good, backups_ + u'/' + name)); };
    QStringList daily;
    for (int day = 1; day <= 20; ++day) {
        daily << BackupService::fileName(QDateTime(QDate(2025, 1, day), QTime(9, 0)));
        put(daily.last());
    }
    const QString safety =
        BackupService::fileName(QDateTime(QDate(2024, 12, 1), QTime(9, 0)), BackupService::Kind::BeforeRestore);
    const QString manual =
        BackupService::fileName(QDateTime(QDate(2024, 12, 2), QTime(9, 0)), BackupService::Kind::Manual);
    put(safety);
    put(manual);
    touch(backups_ + u"/notes.txt"_s);

    const QStringList removed = BackupService::rotate(backups_);
    QCOMPARE(removed.size(), 6);
    QStringList left = QDir(backups_).entryList(QDir::Files, QDir::Name);
    QVERIFY(left.contains(safety));
    QVERIFY(left.contains(manual));
    QVERIFY(left.contains(u"notes.txt"_s));
    for (int i = 0; i < 20; ++i)
        QCOMPARE(left.contains(daily.at(i)), i >= 6);
    QCOMPARE(BackupService::lastBackupAt(backups_), QDateTime(QDate(2025, 1, 20), QTime(9, 0)));
}

// Rotation goes by readable copies, and never takes the one just written: with the clock set
// back its name is the oldest, and fourteen newer names that cannot be read do not count.
void TestBackup::rotationKeepsTheCopyJustWrittenAndGoodOnes_data()
{
    QTest::addColumn<bool>("newerReadable");
    QTest::newRow("clock set back") << true;
    QTest::newRow("newer files unreadable") << false;
}

void TestBackup::rotationKeepsTheCopyJustWrittenAndGoodOnes()
{
    QFETCH(bool, newerReadable);
    QVERIFY(QDir().mkpath(backups_));
    const QString good = store_->dirPath() + u"/good.db"_s;
    buildLegacyStore(good, 11);
    for (int day = 1; day <= BackupService::KeptDailyBackups; ++day) {
        const QString name = backups_ + u'/' + BackupService::fileName(QDateTime(QDate(2030, 1, day), QTime(9, 0)));
        if (newerReadable)
            QVERIFY(QFile::copy(good, name));
        else
            touch(name);
    }
    const QDateTime past(QDate(2025, 1, 1), QTime(9, 0));
    const QString written = TempStore::sync([this, past] { return BackupService::instance().backUp(backups_, past); });
    BackupService::rotate(backups_, BackupService::KeptDailyBackups, written);
    QVERIFY(QFile::exists(written));
    QCOMPARE(QDir(backups_).entryList(QDir::Files).size(),
             newerReadable ? BackupService::KeptDailyBackups : BackupService::KeptDailyBackups + 1);
}

// Daily copies are kept within a size as well as a count: the newest that fit stay, the
// newest good one whatever its size; the copies of Back Up Now and before a restore stay and
// are counted apart.
void TestBackup::rotationKeepsWithinTheSize_data()
{
    QTest::addColumn<double>("limit"); // in copies of the one size
    QTest::addColumn<int>("keep");
    QTest::addColumn<int>("written"); // the day of the copy just written; 0 for none
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("room for all") << 10.0 << 14 << 0 << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("room for three") << 3.5 << 14 << 0 << QList<int>{3, 4, 5};
    QTest::newRow("count before size") << 10.0 << 2 << 0 << QList<int>{4, 5};
    QTest::newRow("the newest alone is too large") << 0.5 << 14 << 0 << QList<int>{5};
    QTest::newRow("just written, clock set back") << 2.5 << 14 << 1 << QList<int>{1, 5};
}

void TestBackup::rotationKeepsWithinTheSize()
{
    QFETCH(double, limit);
    QFETCH(int, keep);
    QFETCH(int, written);
    QFETCH(QList<int>, kept);
    QVERIFY(QDir().mkpath(backups_));
    const QString good = store_->dirPath() + u"/good.db"_s;
    buildLegacyStore(good, 11);
    const qint64 size = QFileInfo(good).size();
    const auto name = [](int day) { return BackupService::fileName(QDateTime(QDate(2025, 1, day), QTime(9, 0))); };
    for (int day = 1; day <= 5; ++day)
        QVERIFY(QFile::copy(good, backups_ + u'/' + name(day)));
    const QString manual =
        BackupService::fileName(QDateTime(QDate(2024, 12, 2), QTime(9, 0)), BackupService::Kind::Manual);
    QVERIFY(QFile::copy(good, backups_ + u'/' + manual));

    BackupService::rotate(backups_, keep, written ? backups_ + u'/' + name(written) : QString(),
                          qint64(limit * double(size)));
    QStringList left;
    for (int day : kept)
        left << name(day);
    left << manual;
    left.sort();
    QCOMPARE(QDir(backups_).entryList(QDir::Files, QDir::Name), left);
    const BackupUsage usage = BackupService::usage(backups_);
    QCOMPARE(usage.dailyCopies, kept.size());
    QCOMPARE(usage.dailyBytes, kept.size() * size);
    QCOMPARE(usage.otherCopies, 1);
    QCOMPARE(usage.otherBytes, size);
}

// Copies other than the day's never take an earlier copy's name, even within one second.
void TestBackup::copiesOfOneSecondKeepBoth()
{
    TempStore::addUser(u"current"_s, u"super_admin"_s);
    for (auto kind : {BackupService::Kind::BeforeRestore, BackupService::Kind::Manual}) {
        const auto [first, second] = TempStore::sync([this, kind] {
            auto &backups = BackupService::instance();
            return std::pair{backups.backUp(backups_, Noon, kind), backups.backUp(backups_, Noon, kind)};
        });
        QVERIFY(first != second);
        QVERIFY(BackupService::check(first).ok());
        QVERIFY(BackupService::check(second).ok());
        QCOMPARE(BackupService::lastBackupAt(backups_), Noon);
    }
    QCOMPARE(QDir(backups_).entryList(QDir::Files).size(), 4);
}

// The store, its folder, the backups and their folder are their owner's alone.
void TestBackup::filesAreTheOwnersAlone()
{
    const QString path =
        TempStore::sync([this] { return BackupService::instance().backUp(backups_ + u"/deeper"_s, Noon); });
    constexpr auto FileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    constexpr auto FolderMode = FileMode | QFileDevice::ExeOwner;
    auto mode = [](const QString &p) {
        return QFile::permissions(p) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    QCOMPARE(mode(store_->path()), FileMode);
    QCOMPARE(mode(QFileInfo(store_->path()).absolutePath()), FolderMode);
    QCOMPARE(mode(path), FileMode);
    QCOMPARE(mode(backups_), FolderMode);
    QCOMPARE(mode(backups_ + u"/deeper"_s), FolderMode);

    TempStore::addUser(u"current"_s, u"super_admin"_s);
    const QString old = store_->dirPath() + u"/old.db"_s;
    buildLegacyStore(old, 4);
    const QString safety = TempStore::sync([old] { return BackupService::instance().restore(old, Noon); });
    QCOMPARE(mode(safety), FileMode);
    QCOMPARE(mode(store_->path()), FileMode);
}

// What a killed backup or restore left is removed at the next start; nothing else is.
void TestBackup::leftoversOfAKilledRunAreRemoved()
{
    QVERIFY(QDir().mkpath(backups_));
    const QStringList ours{store_->path() + u".restore"_s,
                           store_->path() + u".restore-journal"_s,
                           store_->path() + u".restore.part"_s,
                           store_->path() + u".part"_s,
                           store_->path() + u".part-journal"_s,
                           store_->path() + u".previous"_s,
                           backups_ + u"/quorvel-20250304-120000.db.part"_s,
                           backups_ + u"/quorvel-before-restore-20250304-120000-2.db.part-journal"_s};
    const QStringList others{store_->path() + u".notes"_s, backups_ + u"/quorvel-20250304-120000.db"_s,
                             backups_ + u"/mine.db.part"_s, backups_ + u"/quorvel-x.db.part"_s};
    for (const QString &path : ours + others)
        touch(path);
    TempStore::sync([] { BackupService::instance().removeLeftovers(); });
    for (const QString &path : ours)
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    for (const QString &path : others)
        QVERIFY2(QFile::exists(path), qPrintable(path));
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
    const QString current =
        store.run([this] { return BackupService::instance().backUp(backups_, Noon.addDays(1)); }).result();
    TempStore::sync([] { TempStore::db().execute(u"DELETE FROM demand_log"_s); });
    {
        // An index an earlier build made is still the program's own.
        SQLite::Database db(current.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("CREATE INDEX idx_pur_open_lots ON purchases (item_id, purchase_date, id)");
    }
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
    expectRefused(bad, reason);
    QVERIFY2(BackupService::check(bad).error.contains(reason), qPrintable(BackupService::check(bad).error));
}

// Pages and records whole, but an index that no longer matches its table: the quick check
// before asking lets it through; the full check of the restore's copy refuses it.
void TestBackup::indexDisagreeingWithItsTableIsRefused()
{
    const QString bad = store_->dirPath() + u"/bad-index.db"_s;
    buildLegacyStore(bad, 11);
    {
        SQLite::Database db(bad.toStdString(), SQLite::OPEN_READWRITE);
        // The index keeps the entries of item_id while its definition now names sale_date.
        db.exec("PRAGMA writable_schema = ON");
        db.exec("UPDATE sqlite_master SET sql = 'CREATE INDEX idx_sale_item ON sales(sale_date)' "
                "WHERE name = 'idx_sale_item'");
    }
    QVERIFY(BackupService::check(bad).ok());
    expectRefused(bad, u"damaged"_s);
}

// Some days of trading as the program writes them: cash with change, UPI, a split, credit,
// payments received and one taken back, two closed days and one still open; then a backup.
QString TestBackup::backupOfTrading()
{
    const qint64 owner = TempStore::addUser(u"owner"_s, u"super_admin"_s);
    return TempStore::sync([this, owner] {
        auto &sales = SaleService::instance();
        const qint64 buyer = BuyerService::instance().getOrCreate(u"RAVI"_s).id;
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s);
        StockFixture::purchase(rice, 1000, 40.0, u"2026-11-01"_s);
        const auto sell = [&](const QString &date, double qty, double price, QList<SalePayment> parts,
                              std::optional<double> received = std::nullopt, bool credit = false) {
            sales.addSaleTransaction(credit ? std::optional<qint64>(buyer) : std::nullopt, {},
                                     {{rice, 0, qty, price, 40.0, 10.0}, {rice, 0, 1.0, 12.5, 10.0, 10.0}}, {}, date,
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
        return BackupService::instance().backUp(backups_, Noon);
    });
}

void TestBackup::figuresThatCannotBeTrueAreRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("reason"); // empty: the backup is restored
    QTest::newRow("as the program wrote it") << QString() << QString();
    // Two lines of 1 × ₹2.675 come to ₹5.36 by their rounded lines; builds before that rule
    // asked for the rounded sum, ₹5.35, and their backups hold sales paid so.
    const QString oldSale =
        u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, sale_date, "
        "receipt_number, transaction_id, sold_by, created_at) VALUES "
        "(1, 1, 2.675, 2, 10, '2026-12-03', 'DS-20261203-0099', 'DS-20261203-0099', 1, '2026-12-03'), "
        "(1, 1, 2.675, 2, 10, '2026-12-03', 'DS-20261203-0099', 'DS-20261203-0099', 1, '2026-12-03');\n"
        "INSERT INTO sale_payments (transaction_id, mode, amount, payment_date, created_at) "
        "VALUES ('DS-20261203-0099', 'upi', %1, '2026-12-03', '2026-12-03')"_s;
    QTest::newRow("paid as earlier builds asked") << oldSale.arg(u"5.35"_s) << QString();
    QTest::newRow("paid as the rounded lines ask") << oldSale.arg(u"5.36"_s) << QString();
    QTest::newRow("a paisa short of both")
        << oldSale.arg(u"5.34"_s)
        << u"the payments of the sale DS-20261203-0099 come to ₹5.34, but its lines to ₹5.36."_s;
    QTest::newRow("a payment a paisa over")
        << u"UPDATE sale_payments SET amount = amount + 0.01 WHERE id = (SELECT MIN(id) FROM sale_payments "
           "WHERE mode = 'upi')"_s
        << u"the payments of the sale DS-20261201-0002 come to ₹78.51, but its lines to ₹78.50."_s;
    QTest::newRow("a payment of a sale with no lines")
        << u"INSERT INTO sale_payments (transaction_id, mode, amount, payment_date, created_at) "
           "VALUES ('DS-20261230-0001', 'cash', 10, '2026-12-30', '2026-12-30')"_s
        << u"payments of ₹10.00 for the sale DS-20261230-0001, which has no lines"_s;
    QTest::newRow("a payment that takes back itself") << u"UPDATE buyer_payments SET reverses_id = id WHERE id = 2"_s
                                                      << u"the payment received 2 takes back itself."_s;
    QTest::newRow("a reversal taken back")
        << u"INSERT INTO buyer_payments (buyer_id, amount, mode, payment_date, reverses_id, received_by, created_at) "
           "SELECT buyer_id, -amount, mode, payment_date, id, received_by, created_at FROM buyer_payments "
           "WHERE reverses_id IS NOT NULL"_s
        << u"the payment received 6 takes back 5, which is itself a taking back."_s;
    QTest::newRow("a close edited by ₹5,000")
        << u"UPDATE day_closes SET cash_sales = cash_sales + 5000, expected_cash = expected_cash + 5000 "
           "WHERE close_date = '2026-12-02'"_s
        << u"the close Z-2 of 02 Dec 2026 shows cash sales of ₹5,148.80, but the day's sales and payments make "
           "₹148.80."_s;
    QTest::newRow("a close's float changed")
        << u"UPDATE day_closes SET opening_float = 0 WHERE close_date = '2026-12-02'"_s
        << u"the close Z-2 of 02 Dec 2026 shows opening float of ₹0.00"_s;
}

// A backup whose figures cannot be true is refused before anything changes, naming the first
// row that shows it; one the program wrote itself is restored.
void TestBackup::figuresThatCannotBeTrueAreRefused()
{
    QFETCH(QString, sql);
    QFETCH(QString, reason);
    const QString backup = backupOfTrading();
    if (!sql.isEmpty()) {
        SQLite::Database db(backup.toStdString(), SQLite::OPEN_READWRITE);
        // Written past the triggers that keep a close as it was written, as an editor would.
        QStringList triggers;
        SQLite::Statement list(db, "SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'day_closes'");
        while (list.executeStep())
            triggers << QString::fromStdString(list.getColumn(0).getString());
        for (const QString &trigger : triggers)
            db.exec("DROP TRIGGER " + trigger.toStdString());
        db.exec(sql.toStdString());
    }
    if (reason.isEmpty()) {
        QVERIFY2(BackupService::check(backup).ok(), qPrintable(BackupService::check(backup).error));
        TempStore::sync(
            [] { DayCloseService::instance().closeDay(u"2026-12-03"_s, std::nullopt, 0.0, 1, u"2026-12-20"_s); });
        TempStore::sync([backup] { BackupService::instance().restore(backup, Noon.addSecs(1)); });
        QCOMPARE(TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM day_closes"_s).toInt(); }),
                 2);
        return;
    }
    const QString told = BackupService::check(backup).error;
    QVERIFY2(told.contains(reason), qPrintable(told));
    // The restore refuses it too (its own check of its copy), with the store left as it was and
    // no safety copy taken.
    const QByteArray before = digest(store_->path());
    const auto outcome = DatabaseService::instance()
                             .attempt([backup] { return BackupService::instance().restore(backup, Noon); })
                             .result();
    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.error.contains(reason), qPrintable(outcome.error));
    QCOMPARE(digest(store_->path()), before);
    QCOMPARE(filesBesideStore(store_->path()), QStringList{u"quorvel.db"_s});
    QCOMPARE(QDir(backups_).entryList(QDir::Files), QStringList{QFileInfo(backup).fileName()});
}

// A restore puts a new file under the store's name: the program's lock holds that one too, so
// a second program is still refused, through a link made afterwards as well.
void TestBackup::restoredStoreStaysLocked()
{
    QString error;
    const std::unique_ptr<StoreLock> held = StoreLock::acquire(store_->path(), error);
    QVERIFY2(held, qPrintable(error));
    TempStore::addUser(u"owner"_s, u"super_admin"_s);
    const QString backup = TempStore::sync([this] { return BackupService::instance().backUp(backups_, Noon); });
    TempStore::sync([backup] { BackupService::instance().restore(backup, Noon.addSecs(1)); });
    const QString link = store_->dirPath() + u"/other.db"_s;
    QCOMPARE(::link(QFile::encodeName(store_->path()).constData(), QFile::encodeName(link).constData()), 0);
    for (const QString &path : {store_->path(), link}) {
        QVERIFY(!StoreLock::acquire(path, error));
        QCOMPARE(error, u"Quorvel is already open on this store"_s);
    }
    QFile::remove(link);
}

// The store replaced while its reads' connection is open and its last writes are still in its
// log: the restored store holds the backup's rows alone, and the reads read the new file.
void TestBackup::restoreTakesNothingOfTheOldLog()
{
    auto &store = DatabaseService::instance();
    TempStore::addUser(u"owner"_s, u"super_admin"_s);
    const QString backup = TempStore::sync([this] { return BackupService::instance().backUp(backups_, Noon); });
    TempStore::sync([] {
        auto &db = TempStore::db();
        db.execute(u"CREATE TABLE filler (t TEXT)"_s);
        db.execute(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                   "INSERT INTO filler SELECT hex(randomblob(100)) FROM n"_s);
        TempStore::insertUser(u"later"_s, u"Later"_s, u"super_admin"_s);
    });
    const auto usersRead = [&store] {
        return store
            .read([](StoreConnection &db) {
                return db.scalar(u"SELECT group_concat(username) FROM (SELECT username FROM users ORDER BY id)"_s)
                    .toString();
            })
            .result();
    };
    QCOMPARE(usersRead(), u"owner,later"_s);
    QVERIFY(QFileInfo(store_->path() + u"-wal"_s).size() > 0);
    auto outcome =
        store.attempt([backup] { return BackupService::instance().restore(backup, Noon.addSecs(1)); }).result();
    QVERIFY2(outcome.ok(), qPrintable(outcome.error));
    const auto [integrity, users, filler] = TempStore::sync([] {
        auto &db = TempStore::db();
        return std::tuple{
            db.scalar(u"PRAGMA integrity_check"_s).toString(),
            db.scalar(u"SELECT group_concat(username) FROM (SELECT username FROM users ORDER BY id)"_s).toString(),
            db.scalar(u"SELECT COUNT(*) FROM sqlite_master WHERE name = 'filler'"_s).toInt()};
    });
    QCOMPARE(integrity, u"ok"_s);
    QCOMPARE(users, u"owner"_s);
    QCOMPARE(filler, 0);
    QCOMPARE(usersRead(), u"owner"_s);
    QCOMPARE(filesBesideStore(store_->path()), QStringList{u"quorvel.db"_s});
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
        QCOMPARE(
            TempStore::sync([] {
                return TempStore::db().scalar(u"SELECT COUNT(*) FROM users WHERE username = 'someone'"_s).toLongLong();
            }),
            1);
    } else {
        // Restored: signed out, the store is the backup's and so are the lists held.
        QVERIFY(!Providers::auth().currentUser());
        QVERIFY(!heldNames().contains(u"ONLY BEFORE THE RESTORE"_s));
        QCOMPARE(
            TempStore::sync([] {
                return TempStore::db().scalar(u"SELECT COUNT(*) FROM users WHERE username = 'someone'"_s).toLongLong();
            }),
            0);
    }
}

// Backups built to take the shop over or to break it: each is refused with its reason before
// anything changes, and leaves no file of the restore behind.
void TestBackup::hostileBackupsAreRefused_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("sql"); // lines run one after the other
    QTest::addColumn<QString>("reason");
    QTest::newRow("trigger") << 11
                             << u"CREATE TRIGGER zz_login AFTER UPDATE OF last_login_at ON users BEGIN "
                                "UPDATE users SET role = 'super_admin'; END"_s
                             << u"This backup has a trigger that Quorvel does not make: zz_login"_s;
    QTest::newRow("trigger of an older version") << 4
                                                 << u"CREATE TRIGGER zz_sale AFTER INSERT ON sales BEGIN "
                                                    "UPDATE users SET role = 'super_admin'; END"_s
                                                 << u"a trigger that Quorvel does not make: zz_sale"_s;
    QTest::newRow("view") << 11 << u"CREATE VIEW zz_view AS SELECT * FROM users"_s
                          << u"This backup has a view that Quorvel does not make: zz_view"_s;
    QTest::newRow("table") << 11 << u"CREATE TABLE notes (a TEXT)"_s
                           << u"This backup has a table that Quorvel does not make: notes"_s;
    QTest::newRow("index") << 11 << u"CREATE INDEX zz_index ON users (display_name)"_s
                           << u"This backup has an index that Quorvel does not make: zz_index"_s;
    QTest::newRow("column missing") << 11 << u"ALTER TABLE sales DROP COLUMN notes"_s
                                    << u"lacks the column \"notes\" of the table \"sales\""_s;
    QTest::newRow("column of another type")
        << 11
        << u"PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'avatar_path TEXT', "
           "'avatar_path BLOB') WHERE name = 'users'; PRAGMA writable_schema = OFF"_s
        << u"the column \"avatar_path\" of the table \"users\" has the type BLOB; Quorvel makes it TEXT"_s;
    QTest::newRow("no super admin") << 11 << u"UPDATE users SET role = 'admin'"_s << u"no active super admin"_s;
    QTest::newRow("super admin inactive") << 11 << u"UPDATE users SET is_active = 0"_s << u"no active super admin"_s;
    QTest::newRow("sale of a missing item")
        << 11
        << u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, sale_date, "
           "receipt_number, sold_by, created_at) VALUES (999, 1, 1, 1, 0, '2025-01-01', 'R', 1, '2025-01-01')"_s
        << u"rows of the table \"sales\" that refer to rows of \"items\""_s;
    QTest::newRow("row against a rule of its own table")
        << 11 << u"UPDATE users SET role = 'owner' WHERE id = 1"_s << u"CHECK constraint failed"_s;
    QTest::newRow("row against a rule of Quorvel's table")
        << 11
        << u"PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
           "'description TEXT NOT NULL DEFAULT ''''', 'description TEXT') WHERE name = 'items'; "
           "PRAGMA writable_schema = OFF\nUPDATE items SET description = NULL"_s
        << u"do not fit Quorvel's tables"_s;
}

void TestBackup::hostileBackupsAreRefused()
{
    QFETCH(int, version);
    QFETCH(QString, sql);
    QFETCH(QString, reason);
    const QString bad = store_->dirPath() + u"/hostile.db"_s;
    buildLegacyStore(bad, version);
    // Each line on a connection of its own, so that one sees the schema the one before wrote.
    for (const QString &line : sql.split(u'\n')) {
        SQLite::Database db(bad.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA ignore_check_constraints = ON");
        db.exec(line.toStdString());
    }
    expectRefused(bad, reason);
}

// The kept sums' triggers travel in every backup; a file whose trigger of that name does more
// than keep sums is restored with the program's own trigger in its place.
void TestBackup::keptSumsAreRebuiltNotTrusted()
{
    const QString backup = TempStore::sync([this] {
        TempStore::insertUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
        TempStore::insertUser(u"clerk"_s, u"Clerk"_s, u"shop_operator"_s);
        return BackupService::instance().backUp(backups_, Noon);
    });
    {
        SQLite::Database db(backup.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DROP TRIGGER kept_sums_sale_insert");
        db.exec("CREATE TRIGGER kept_sums_sale_insert AFTER INSERT ON sales BEGIN "
                "UPDATE users SET role = 'super_admin'; END");
        db.exec("INSERT INTO archived_item_sums VALUES (77, 1000, 0, 0, 0)");
    }
    TempStore::sync([backup] { BackupService::instance().restore(backup, Noon.addSecs(1)); });
    const auto [trigger, clerkRole, sums] = TempStore::sync([] {
        auto &db = TempStore::db();
        const qint64 item = StockFixture::item(u"Rice"_s);
        StockFixture::sale(item, 1.0);
        return std::tuple{db.scalar(u"SELECT sql FROM sqlite_master WHERE name = 'kept_sums_sale_insert'"_s).toString(),
                          db.scalar(u"SELECT role FROM users WHERE username = 'clerk'"_s).toString(),
                          db.scalar(u"SELECT COUNT(*) FROM archived_item_sums WHERE item_id = 77"_s).toLongLong()};
    });
    QVERIFY(!trigger.contains(u"users"_s));
    QCOMPARE(clerkRole, u"shop_operator"_s);
    QCOMPARE(sums, 0);
}

// The new store cannot be opened once in place: the one in use before is put back and open,
// and the failure says so.
void TestBackup::storeThatCannotOpenIsPutBack()
{
    TempStore::addUser(u"current"_s, u"super_admin"_s);
    const QString good = store_->dirPath() + u"/good.db"_s;
    buildLegacyStore(good, 11);
    const QString fresh = store_->path() + u".part"_s;
    BackupService::setStepHook([fresh](const QString &step) {
        if (step == u"safety copy"_s) {
            QFile file(fresh);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(8192, 'x'));
        }
    });
    auto outcome =
        DatabaseService::instance().attempt([good] { return BackupService::instance().restore(good, Noon); }).result();
    BackupService::setStepHook({});
    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.error.contains(u"put back"_s), qPrintable(outcome.error));
    QVERIFY(DatabaseService::instance().isOpen());
    QCOMPARE(TempStore::sync(
                 [] { return TempStore::db().scalar(u"SELECT group_concat(username) FROM users"_s).toString(); }),
             u"current"_s);
    QVERIFY(!QFile::exists(store_->path() + u".previous"_s));
}

// A call on a closed store is a failure with its reason, never a crash.
void TestBackup::callOnClosedStoreFails()
{
    store_->close();
    auto outcome =
        DatabaseService::instance().attempt([] { return DatabaseService::instance().getSetting(u"theme"_s); }).result();
    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.error.contains(u"not open"_s), qPrintable(outcome.error));
}

// The restore killed after each of its file writes, in a child process: the store still opens
// (the old data or the backup's, nothing between) and the next restore works the first time.
void TestBackup::killedRestoreLeavesAStoreThatOpens_data()
{
    QTest::addColumn<QString>("step");
    for (const char *step : {"copied", "triggers dropped", "migrating", "migrated", "built", "safety copy", "replaced"})
        QTest::newRow(step) << QString::fromLatin1(step);
    // Killed inside a migration that had already written pages of the copy: its journal is
    // left hot beside it.
    QTest::newRow("migration with a hot journal") << u"hot journal"_s;
}

void TestBackup::killedRestoreLeavesAStoreThatOpens()
{
    QFETCH(QString, step);
    TempStore::addUser(u"current"_s, u"super_admin"_s);
    const QString old = store_->dirPath() + u"/old.db"_s;
    buildLegacyStore(old, 4);
    // The next restore is of another file than the killed one: nothing of that one may reach it.
    const QString mine = TempStore::sync(
        [this] { return BackupService::instance().backUp(backups_, Noon.addDays(-1), BackupService::Kind::Manual); });
    store_->close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QUORVEL_KILL_AT"_s, step);
    env.insert(u"QUORVEL_KILL_STORE"_s, store_->path());
    env.insert(u"QUORVEL_KILL_BACKUP"_s, old);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {u"killedRestoreChild"_s});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 9);

    store_->open();
    QVERIFY(DatabaseService::instance().isOpen());
    const QString users = TempStore::sync(
        [] { return TempStore::db().scalar(u"SELECT group_concat(username) FROM users"_s).toString(); });
    QVERIFY2(users == u"current"_s || users == u"owner"_s, qPrintable(users));
    // Whatever the killed one left (a migration's journal among it), the next restore works at
    // once and leaves nothing beside the store.
    auto outcome = DatabaseService::instance()
                       .attempt([mine] { return BackupService::instance().restore(mine, Noon.addDays(1)); })
                       .result();
    QVERIFY2(outcome.ok(), qPrintable(outcome.error));
    QCOMPARE(TempStore::sync(
                 [] { return TempStore::db().scalar(u"SELECT group_concat(username) FROM users"_s).toString(); }),
             u"current"_s);
    QCOMPARE(filesBesideStore(store_->path()), QStringList{u"quorvel.db"_s});
}

// Run by the test above in a child process: a restore that ends the process at one step.
void TestBackup::killedRestoreChild()
{
    const QString step = qEnvironmentVariable("QUORVEL_KILL_AT");
    if (step.isEmpty())
        QSKIP("run by killedRestoreLeavesAStoreThatOpens");
    store_->close();
    const QString storePath = qEnvironmentVariable("QUORVEL_KILL_STORE");
    if (step == u"hot journal"_s) {
        const QString aside = storePath + u".restore"_s;
        buildLegacyStore(aside, 4);
        SQLite::Database db(aside.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("CREATE TABLE filler (t TEXT)");
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO filler SELECT hex(randomblob(200)) FROM n");
        // A one-page cache writes changed pages into the file before the commit.
        db.exec("PRAGMA cache_size = 1");
        db.exec("BEGIN");
        db.exec("UPDATE filler SET t = hex(randomblob(150))");
        ::_exit(9);
    }
    DatabaseService::instance().initialize(storePath).waitForFinished();
    BackupService::setStepHook([step](const QString &reached) {
        if (reached == step)
            ::_exit(9);
    });
    const QString backup = qEnvironmentVariable("QUORVEL_KILL_BACKUP");
    TempStore::sync([backup] { BackupService::instance().restore(backup, Noon); });
    ::_exit(0);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
