#pragma once

#include "models/store_change.h"
#include "models/table_counts.h"
#include "services/store_connection.h"
#include "services/store_engine.h"
#include "models/store_error.h"

#include <QDateTime>
#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// The result of a store call that may fail, for callers that show the failure instead of
// passing it on.
template <typename T>
struct StoreOutcome
{
    std::optional<T> value;
    QString error; // SQLite's message when the call failed
    bool ok() const { return value.has_value(); }
};

template <>
struct StoreOutcome<void>
{
    bool succeeded = false;
    QString error;
    bool ok() const { return succeeded; }
};

// Owns the store's connection and the one store thread. Every store operation is queued with
// run(); calls run one at a time in the order they were issued. Long reads are queued with
// read() on a second connection that only reads, on a thread of its own.
class DatabaseService final : public QObject
{
    Q_OBJECT

public:
    static constexpr int SchemaVersion = 14;
    enum class OpenAction { None, Created, Upgraded };

    static DatabaseService &instance();

    // Quorvel/quorvel.db under the per-user generic data folder.
    static QString defaultPath();

    // Opens or creates and migrates the store; fails with StoreError, leaving the file as it was.
    QFuture<void> initialize();
    QFuture<void> initialize(const QString &path);
    // Closes the connection after every queued call (tests and the benchmark reopen stores).
    void close();
    // At exit: closes the connection after the queued calls and ends the store thread, waiting
    // at most `waitMs`. False when a call was still running then (a long password hash, say):
    // the caller may end the process anyway, as SQLite's journal undoes an unfinished write.
    bool shutDown(int waitMs);
    bool isOpen() const { return static_cast<bool>(connection_); }
    // The engine of the open store (SQLite when none is open): for the store layer and tests.
    StoreEngine engine() const { return engine_; }
    QString path() const { return path_; }
    // What the last initialize did: for checking that an up-to-date store is left alone.
    OpenAction lastOpenAction() const { return lastOpenAction_; }

    // The open connection; only valid on the store thread, inside run(). Fails with StoreError
    // while no store is open.
    StoreConnection &db();

    template <typename F>
    auto run(F fn) -> QFuture<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        auto promise = std::make_shared<QPromise<R>>();
        // Started here, not on the store thread: a waiter must see it as running from the start.
        promise->start();
        QFuture<R> future = promise->future();
        // Queued calls to one receiver are delivered in the order posted, so store calls run
        // one at a time in the order issued. (A thread-pool future could instead be run by a
        // thread that waits for it, out of order.)
        post([promise, fn = std::move(fn)]() mutable { fulfil(*promise, fn); });
        return future;
    }

    // Like run(), for a long read (the whole sales log, the demand log, an export's rows, a
    // backup's check): on a second connection that only reads, on a thread of its own, so that
    // no sale waits behind the read. fn gets that connection (db() gives it too on that
    // thread); reads run one at a time in the order issued, each seeing every write committed
    // before it began. fn must not wait for a store call (the store thread waits for the reads
    // when it closes or replaces the store). Where the store cannot be read beside its writer
    // (SQLite without its write-ahead log) the reads run on the store thread instead.
    template <typename F> auto read(F fn) -> QFuture<std::invoke_result_t<F, StoreConnection &>>
    {
        using R = std::invoke_result_t<F, StoreConnection &>;
        auto promise = std::make_shared<QPromise<R>>();
        promise->start();
        QFuture<R> future = promise->future();
        auto job = [this, promise, fn = std::move(fn)]() mutable {
            auto onReader = [this, &fn]() -> R { return fn(readConnection()); };
            fulfil(*promise, onReader);
        };
        if (readsApart_.load())
            postRead(std::move(job));
        else
            post(std::move(job));
        return future;
    }

    // Like run(), but a failure arrives as the outcome's error text rather than as an
    // exception, so a coroutine can await it without a try block around the co_await.
    template <typename F>
    auto attempt(F fn) -> QFuture<StoreOutcome<std::invoke_result_t<F>>>
    {
        using R = std::invoke_result_t<F>;
        return run([fn = std::move(fn)]() mutable {
            StoreOutcome<R> outcome;
            try {
                if constexpr (std::is_void_v<R>) {
                    fn();
                    outcome.succeeded = true;
                } else {
                    outcome.value = fn();
                }
            } catch (const StoreError &e) {
                outcome.error = e.message();
            } catch (const std::exception &e) {
                outcome.error = QString::fromUtf8(e.what());
            }
            return outcome;
        });
    }

    // Store thread: brings another store file to the current schema version, as opening it
    // would; fails with StoreError leaving that file as it was. `beforeCommit` runs inside the
    // migration's transaction, after its last statement.
    void migrateFile(const QString &path, const std::function<void()> &beforeCommit = {});
    // Store thread: closes the store, renames the whole-file replacement `preparedPath` over it
    // (one atomic step) and opens it again. When the new file cannot be opened the old one is
    // put back and opened before the failure is passed on.
    void replaceStoreWith(const QString &preparedPath);
    // The schema of a new store at the current version, on an empty file: tables, indexes,
    // the seed row, and (with completeSchema) the indexes beyond the schema's own and the kept
    // sums, filled from what the tables hold.
    void createSchema(StoreConnection &db);
    void completeSchema(StoreConnection &db) { ensureExtraIndexes(db); }
    // The tables of the current version, parents before the tables that refer to them.
    static QStringList schemaTables();
    // Where replaceStoreWith keeps the old store until the new one has opened.
    static QString previousStorePath(const QString &storePath);

    // The counter this program sells at ("Counter 1" unless set): kept on every sale, return,
    // payment received, cash movement and close it writes, and the counter whose close decides
    // whether a day takes its writes. A setting of this machine, never of the store; any thread.
    QString counter() const;
    void setCounter(const QString &name);

    // Settings (store thread).
    std::optional<QString> getSetting(const QString &key);
    void setSetting(const QString &key, const QString &value);

    // Purge of old data (store thread). The cutoff's comparison text is its date, "yyyy-MM-dd".
    TableCounts countDataOlderThan(const QDateTime &cutoff);
    TableCounts purgeDataOlderThan(const QDateTime &cutoff);

    ~DatabaseService() override;

signals:
    // After each committed write, with what it changed; emitted on the store thread, so that it
    // reaches a holder on the window's thread queued, before the write's own future resolves.
    // A rolled-back write announces nothing.
    void committed(const StoreChange &change);

private:
    DatabaseService();
    // Runs fn and settles the promise with its result or its failure as a StoreError.
    template <typename R, typename F> static void fulfil(QPromise<R> &promise, F &fn)
    {
        try {
            if constexpr (std::is_void_v<R>)
                fn();
            else
                promise.addResult(fn());
        } catch (const StoreError &e) {
            promise.setException(e);
        } catch (const std::exception &e) {
            promise.setException(StoreError(QString::fromUtf8(e.what())));
        }
        promise.finish();
    }
    void post(std::function<void()> job);
    void postRead(std::function<void()> job);
    // The reads' connection on the reader thread (opened on the first read after the store
    // opened), the store's own elsewhere.
    StoreConnection &readConnection();
    // Store thread: the write-ahead log on the opened store, and the reads let onto it.
    void useWriteAheadLog(StoreConnection &db);
    void startReads(const QString &path);
    // Store thread: the reads let go of the store (after the read running now) before it
    // closes, so that the store's own connection is the last one and folds the log in.
    void endReads();
    static std::unique_ptr<StoreConnection> openReadConnection(const QString &path);
    // Store thread: closes the store with its write-ahead log folded into the file, so that
    // the file alone holds it (what a restore links, renames and puts back). Fails with the
    // store left open when another program's read keeps part of the log from being folded.
    void closeWhole();
    static void removeWriteAheadLog(const QString &path);
    void openOnStoreThread(const QString &path);
    // A store on a PostgreSQL server: its schema made when the database has none.
    void openServer(const QString &url);
    OpenAction migrate(StoreConnection &db, int version, const std::function<void()> &beforeCommit = {});
    void onCreate(StoreConnection &db);
    void onUpgrade(StoreConnection &db, int oldVersion);
    void ensureExtraIndexes(StoreConnection &db);

    QThread thread_;
    QObject *worker_;
    std::unique_ptr<StoreConnection> connection_;
    // The reads: their thread and connection, and the store they are to read (empty while
    // none is open), renewed at each open.
    QThread readerThread_;
    QObject *readerWorker_;
    std::unique_ptr<StoreConnection> reader_;
    std::atomic<bool> readsApart_ = false;
    QMutex readerMutex_;
    QString readerPath_;
    quint64 readerGeneration_ = 0;
    quint64 readerOpenedAt_ = 0;
    QString path_;
    StoreEngine engine_ = StoreEngine::Sqlite;
    OpenAction lastOpenAction_ = OpenAction::None;
    mutable QMutex counterMutex_;
    QString counter_;
};
