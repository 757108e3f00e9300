#include "services/database_service.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSemaphore>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sqlite3.h>
#include <unistd.h>

#include "services/postgres_schema.h"
#include "models/day_close.h"
#include "services/private_files.h"
#include "services/store_lock.h"

using namespace Qt::StringLiterals;

namespace {
// A store that cannot be written would let the sign-in screen appear and then fail every
// sign-in: try a write and take it back, so nothing in the file changes.
void requireWritable(StoreConnection &db)
{
    StoreConnection::Transaction probe(db);
    db.execute(u"CREATE TABLE quorvel_write_probe (x INTEGER)"_s);
    // The guard rolls the probe back when it goes out of scope.
}

// What stops the store from being written, in the words of what the shop can mend.
QString whyNotWritable(const QString &path, const StoreError &e)
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    // The write-ahead log's index is given its room (32 KiB) before anything is written: on a
    // full disk that fails as an I/O error rather than as SQLITE_FULL.
    const bool full =
        (e.code() & 0xff) == SQLITE_FULL || ((e.code() & 0xff) == SQLITE_IOERR && disk.bytesAvailable() < 64 * 1024);
    if (full)
        return u"The disk holding the data file is full (%1 free in %2): make room on it and start Quorvel "
               "again. "_s.arg(QLocale::system().formattedDataSize(std::max<qint64>(0, disk.bytesAvailable())),
                               folder) +
               e.message();
    switch (e.code() & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        return u"The data file cannot be written (it or its folder is read-only): "_s + e.message();
    default:
        return u"The data file cannot be written: "_s + e.message();
    }
}

void requireSchemaTables(StoreConnection &db)
{
    QStringList present;
    for (const Row &row : db.rawQuery(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s))
        present.append(row.toText(u"name"_s));
    QStringList missing;
    for (const QString &table : DatabaseService::schemaTables())
        if (!present.contains(table))
            missing.append(table);
    if (!missing.isEmpty())
        throw StoreError(u"The data file is missing the table(s) "_s + missing.join(u", "_s)
                         + u". It was left as it was."_s);
}

} // namespace

DatabaseService &DatabaseService::instance()
{
    static DatabaseService service;
    return service;
}

DatabaseService::DatabaseService() : worker_(new QObject), readerWorker_(new QObject)
{
    thread_.setObjectName(u"store"_s);
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    // The reads' worker outlives its thread (endReads may still post to it at exit); it is
    // deleted with the service.
    readerThread_.setObjectName(u"store reads"_s);
    readerWorker_->moveToThread(&readerThread_);
    readerThread_.start();
}

DatabaseService::~DatabaseService()
{
    if (thread_.isRunning() || readerThread_.isRunning())
        shutDown(-1);
    delete readerWorker_;
}

bool DatabaseService::shutDown(int waitMs)
{
    const QDeadlineTimer deadline = waitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(waitMs);
    bool ended = true;
    if (thread_.isRunning()) {
        post([this] {
            endReads();
            connection_.reset();
        });
        thread_.quit();
        ended = thread_.wait(deadline);
    }
    readerThread_.quit();
    return readerThread_.wait(deadline) && ended;
}

void DatabaseService::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(worker_, std::move(job), Qt::QueuedConnection);
}

void DatabaseService::postRead(std::function<void()> job)
{
    QMetaObject::invokeMethod(readerWorker_, std::move(job), Qt::QueuedConnection);
}

std::unique_ptr<StoreConnection> DatabaseService::openReadConnection(const QString &path)
{
    return std::make_unique<StoreConnection>(path, StoreConnection::Access::ReadOnly);
}

void DatabaseService::useWriteAheadLog(StoreConnection &db)
{
    // Readers read beside the writer, and a commit is one append to the log.
    const QString mode = db.scalar(u"PRAGMA journal_mode = WAL"_s).toString();
    // FULL syncs the log at every commit, so that a completed sale outlives a power cut; NORMAL
    // would sync it only at checkpoints and could lose the last sales of the day.
    db.execute(u"PRAGMA synchronous = FULL"_s);
    // Elsewhere (a file system without shared memory, say) a long read would hold every writer
    // off: the reads stay on the store thread.
    readsApart_ = mode.compare(u"wal"_s, Qt::CaseInsensitive) == 0;
}

void DatabaseService::startReads(const QString &path)
{
    const QMutexLocker locker(&readerMutex_);
    readerPath_ = path;
    ++readerGeneration_;
}

void DatabaseService::endReads()
{
    {
        const QMutexLocker locker(&readerMutex_);
        readerPath_.clear();
        ++readerGeneration_;
    }
    // Reads queued meanwhile find no store and fail as on a closed one.
    auto released = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        readerWorker_,
        [this, released] {
            reader_.reset();
            released->release();
        },
        Qt::QueuedConnection);
    while (!released->tryAcquire(1, 20)) {
        // A reads' thread that has ended (at exit) reads nothing any more.
        if (readerThread_.isFinished()) {
            reader_.reset();
            return;
        }
    }
}

StoreConnection &DatabaseService::readConnection()
{
    if (QThread::currentThread() != &readerThread_)
        return db();
    QString path;
    quint64 generation = 0;
    {
        const QMutexLocker locker(&readerMutex_);
        path = readerPath_;
        generation = readerGeneration_;
    }
    if (path.isEmpty()) {
        reader_.reset();
        throw StoreError(u"The data file is not open."_s);
    }
    if (!reader_ || readerOpenedAt_ != generation) {
        reader_.reset();
        reader_ = openReadConnection(path);
        readerOpenedAt_ = generation;
    }
    return *reader_;
}

QString DatabaseService::defaultPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(u"Quorvel/quorvel.db"_s);
}

QFuture<void> DatabaseService::initialize()
{
    return initialize(defaultPath());
}

QFuture<void> DatabaseService::initialize(const QString &path)
{
    return run([this, path] { openOnStoreThread(path); });
}

void DatabaseService::close()
{
    run([this] {
        endReads();
        connection_.reset();
        path_.clear();
    }).waitForFinished();
}

StoreConnection &DatabaseService::db()
{
    if (QThread::currentThread() == &readerThread_)
        return readConnection();
    if (!connection_)
        throw StoreError(u"The data file is not open."_s);
    return *connection_;
}

void DatabaseService::openOnStoreThread(const QString &path)
{
    endReads();
    connection_.reset();
    path_.clear();
    lastOpenAction_ = OpenAction::None;
    if (StoreConnection::isServerUrl(path)) {
        openServer(path);
        return;
    }
    engine_ = StoreEngine::Sqlite;
    setCurrentStoreEngine(engine_);

    const QFileInfo info(path);
    if (!PrivateFiles::makeFolder(info.absolutePath()))
        throw StoreError(u"Cannot create the folder "_s + info.absolutePath());
    // It holds the password hashes: its owner's alone, also when an older build made it.
    PrivateFiles::createFile(path);
    PrivateFiles::restrict(path);

    auto db = std::make_unique<StoreConnection>(path);
    db->execute(u"PRAGMA foreign_keys = ON"_s);
    try {
        requireWritable(*db);
    } catch (const StoreError &e) {
        throw StoreError(whyNotWritable(path, e), e.code());
    }
    const int version = db->userVersion();
    lastOpenAction_ = migrate(*db, version);
    // Checked before anything is added, so a damaged store is left as it was.
    if (version == SchemaVersion)
        requireSchemaTables(*db);
    // Newer stores than this build knows are opened as they are.
    if (version <= SchemaVersion)
        ensureExtraIndexes(*db);
    useWriteAheadLog(*db);
    db->setCommitListener([this](const StoreChange &change) { emit committed(change); });
    connection_ = std::move(db);
    path_ = path;
    startReads(path);
}

void DatabaseService::openServer(const QString &url)
{
    auto db = std::make_unique<StoreConnection>(url);
    // Two counters starting at once on an empty database: one makes the schema, the other
    // waits for it and finds it made.
    int version = 0;
    {
        StoreConnection::Transaction transaction(*db);
        db->executeNative(u"SELECT pg_advisory_xact_lock(7366123)"_s);
        version = db->userVersion();
        if (version == 0) {
            for (const QString &statement : PostgresSchema::createStatements())
                db->executeNative(statement);
            lastOpenAction_ = OpenAction::Created;
            version = db->userVersion();
        }
        transaction.commit();
    }
    if (version < SchemaVersion)
        throw StoreError(u"The shop's database is at version %1 of the data, older than this Quorvel's %2, "
                         "and cannot be brought up to date on the server yet."_s.arg(version)
                             .arg(SchemaVersion));
    QStringList missing;
    if (version == SchemaVersion) {
        QStringList present;
        for (const Row &row : db->rawQuery(u"SELECT table_name FROM information_schema.tables "
                                           "WHERE table_schema = current_schema()"_s))
            present.append(row.toText(u"table_name"_s));
        for (const QString &table : schemaTables())
            if (!present.contains(table))
                missing.append(table);
    }
    if (!missing.isEmpty())
        throw StoreError(u"The shop's database is missing the table(s) "_s + missing.join(u", "_s) +
                         u". It was left as it was."_s);
    db->setCommitListener([this](const StoreChange &change) { emit committed(change); });
    connection_ = std::move(db);
    path_ = url;
    engine_ = StoreEngine::Postgres;
    setCurrentStoreEngine(engine_);
    // Long reads on a second connection of their own, as beside SQLite's log.
    readsApart_ = true;
    startReads(url);
}

DatabaseService::OpenAction DatabaseService::migrate(StoreConnection &db, int version,
                                                     const std::function<void()> &beforeCommit)
{
    if (version == SchemaVersion)
        return OpenAction::None;
    OpenAction action = OpenAction::None;
    StoreConnection::Transaction transaction(db, /*exclusive=*/true);
    if (version == 0) {
        onCreate(db);
        action = OpenAction::Created;
    } else if (version < SchemaVersion) {
        onUpgrade(db, version);
        action = OpenAction::Upgraded;
    }
    if (version < SchemaVersion) {
        requireSchemaTables(db);
        db.setUserVersion(SchemaVersion);
    }
    if (beforeCommit)
        beforeCommit();
    transaction.commit();
    return action;
}

void DatabaseService::migrateFile(const QString &path, const std::function<void()> &beforeCommit)
{
    StoreConnection db(path);
    db.execute(u"PRAGMA foreign_keys = ON"_s);
    migrate(db, db.userVersion(), beforeCommit);
}

void DatabaseService::replaceStoreWith(const QString &preparedPath)
{
    const QString path = path_;
    if (path.isEmpty())
        throw StoreError(u"The store is not open"_s);
    // The program's lock on the store moves with its name.
    if (!StoreLock::extendTo(path, preparedPath))
        throw StoreError(u"Cannot lock the restored data file "_s + QDir::toNativeSeparators(preparedPath));
    closeWhole();
    // The old file stays reachable under a second name until the new one has opened: a link
    // where the file system has them, else a copy (the store is closed, so the copy is whole).
    const QString previous = previousStorePath(path);
    PrivateFiles::removeDatabase(previous);
    const QByteArray from = QFile::encodeName(preparedPath);
    const QByteArray to = QFile::encodeName(path);
    const QByteArray kept = QFile::encodeName(previous);
    auto failure = [](const QString &what) { return what + u": "_s + QString::fromLocal8Bit(std::strerror(errno)); };
    if (::link(to.constData(), kept.constData()) != 0 && !QFile::copy(path, previous)) {
        const QString reason = failure(u"Cannot keep the data file in use"_s);
        openOnStoreThread(path);
        throw StoreError(reason);
    }
    // rename() replaces the old file in one step: the store is either the old file or the new.
    if (std::rename(from.constData(), to.constData()) != 0) {
        const QString reason = failure(u"Cannot replace the data file"_s);
        PrivateFiles::removeDatabase(previous);
        openOnStoreThread(path);
        throw StoreError(reason);
    }
    try {
        openOnStoreThread(path);
    } catch (const StoreError &e) {
        removeWriteAheadLog(path);
        if (std::rename(kept.constData(), to.constData()) != 0)
            throw StoreError(failure(u"The restored data file cannot be opened (%1), and the one in use "
                                     "before could not be put back from %2"_s.arg(e.message(), previous)));
        openOnStoreThread(path);
        throw StoreError(u"The restored data file cannot be opened, so the one in use before was put back: "_s +
                         e.message());
    }
    PrivateFiles::removeDatabase(previous);
}

void DatabaseService::closeWhole()
{
    endReads();
    // With the reads closed the store's connection is the last one: the whole log is folded
    // into the file, and closing removes the log and its index.
    const Rows folded = connection_->rawQuery(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    const Row &done = folded.first();
    const qint64 log = done.toInt(u"log"_s);
    if (done.toInt(u"busy"_s) != 0 || log != done.toInt(u"checkpointed"_s)) {
        startReads(path_);
        throw StoreError(u"Another program is reading the data file, so it cannot be replaced now: close it and "
                         "try again."_s);
    }
    const QString path = path_;
    connection_.reset();
    path_.clear();
    // Left only where another program still has the file open: a log of the old file must
    // never be played into the file that takes its name.
    removeWriteAheadLog(path);
}

void DatabaseService::removeWriteAheadLog(const QString &path)
{
    QFile::remove(path + u"-wal"_s);
    QFile::remove(path + u"-shm"_s);
}

QString DatabaseService::previousStorePath(const QString &storePath)
{
    return storePath + u".previous"_s;
}

std::optional<QString> DatabaseService::getSetting(const QString &key)
{
    const Rows rows = db().query(u"app_settings"_s, u"key = ?"_s, {key});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().toText(u"value"_s);
}

QString DatabaseService::counter() const
{
    const QMutexLocker lock(&counterMutex_);
    return counter_.isEmpty() ? QString::fromUtf16(DefaultCounterName) : counter_;
}

void DatabaseService::setCounter(const QString &name)
{
    const QMutexLocker lock(&counterMutex_);
    counter_ = name.trimmed();
}

void DatabaseService::setSetting(const QString &key, const QString &value)
{
    db().insert(u"app_settings"_s, {{u"key"_s, key}, {u"value"_s, value}}, StoreConnection::Conflict::Replace);
}
