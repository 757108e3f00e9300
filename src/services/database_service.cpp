#include "services/database_service.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSocketNotifier>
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
#include "services/private_files.h"
#include "services/server_listener.h"
#include "services/server_setup.h"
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
    switch (e.code() & 0xff) {
    case SQLITE_FULL: {
        const QStorageInfo disk(QFileInfo(path).absolutePath());
        return u"The disk holding the data file is full (%1 free in %2): make room on it and start Quorvel "
               "again. "_s.arg(QLocale::system().formattedDataSize(std::max<qint64>(0, disk.bytesAvailable())),
                               folder) +
               e.message();
    }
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

DatabaseService::DatabaseService() : worker_(new QObject)
{
    thread_.setObjectName(u"store"_s);
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

DatabaseService::~DatabaseService()
{
    if (thread_.isRunning())
        shutDown(-1);
}

bool DatabaseService::shutDown(int waitMs)
{
    if (!thread_.isRunning())
        return true;
    post([this] {
        stopServerLink();
        listener_.reset();
        connection_.reset();
    });
    thread_.quit();
    return thread_.wait(waitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(waitMs));
}

void DatabaseService::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(
        worker_,
        [this, job = std::move(job)] {
            job();
            checkServerAfterCall();
        },
        Qt::QueuedConnection);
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
        stopServerLink();
        connection_.reset();
        path_.clear();
    }).waitForFinished();
}

StoreConnection &DatabaseService::db()
{
    if (!connection_)
        throw StoreError(lostReason_.isEmpty() ? u"The data file is not open."_s : unreachableText(lostReason_));
    return *connection_;
}

void DatabaseService::openOnStoreThread(const QString &path)
{
    stopServerLink();
    connection_.reset();
    path_.clear();
    lastOpenAction_ = OpenAction::None;
    if (StoreConnection::isServerUrl(path)) {
        openServer(path);
        serverUrl_ = path;
        try {
            listenToServer();
        } catch (const StoreError &) {
            connection_.reset();
            path_.clear();
            serverUrl_.clear();
            throw;
        }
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
    db->setCommitListener([this](const StoreChange &change) { emit committed(change); });
    connection_ = std::move(db);
    path_ = path;
}

void DatabaseService::openServer(const QString &url)
{
    // A counter notices a server that stopped answering within seconds (ServerSetup).
    auto db = std::make_unique<StoreConnection>(ServerSetup::withTimeouts(url));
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
    connection_.reset();
    path_.clear();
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
        if (std::rename(kept.constData(), to.constData()) != 0)
            throw StoreError(failure(u"The restored data file cannot be opened (%1), and the one in use "
                                     "before could not be put back from %2"_s.arg(e.message(), previous)));
        openOnStoreThread(path);
        throw StoreError(u"The restored data file cannot be opened, so the one in use before was put back: "_s +
                         e.message());
    }
    PrivateFiles::removeDatabase(previous);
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

void DatabaseService::setSetting(const QString &key, const QString &value)
{
    db().insert(u"app_settings"_s, {{u"key"_s, key}, {u"value"_s, value}}, StoreConnection::Conflict::Replace);
}
