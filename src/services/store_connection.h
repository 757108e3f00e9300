#pragma once

#include "models/list_cursor.h"
#include "models/row.h"
#include "models/store_change.h"
#include "models/store_error.h"
#include "services/store_engine.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite
struct sqlite3_stmt;
struct pg_result;
class PostgresBackend;

// One result row, read by position straight from SQLite's statement (or PostgreSQL's result):
// for hot reads of long lists, without a Row per row or a SQLiteCpp Column (which shares the
// statement's ownership) per value. Valid only inside the call it is handed to.
class StepRow final
{
public:
    explicit StepRow(sqlite3_stmt *stmt) : stmt_(stmt) {}
    StepRow(const pg_result *result, int row) : result_(result), row_(row) {}
    qint64 integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;
    // The UTF-8 bytes of a text, until the next step.
    QByteArrayView bytes(int column) const;

private:
    sqlite3_stmt *stmt_ = nullptr;
    const pg_result *result_ = nullptr;
    int row_ = 0;
};

// A LIMIT bound to this reads every row (SQLite takes a negative limit as none).
constexpr int NoLimit = -1;

// The condition of a page of a long list that starts after `after`: its rows come after it in
// `order` (a sort key and an id; newest first, or oldest first when not `descending`). Adds
// its values to `args`; "1" (every row) without a cursor.
QString pageAfter(const std::optional<ListCursor> &after, const QString &order, QVariantList &args,
                  bool descending = true);

// A set of ids as one bound value, for a condition `column IN (` + inIds() + `)`: one statement
// for any number of ids, the values still bound. Spelled for the engine of the open store.
QString inIds();
QVariant idsArgument(const QSet<qint64> &ids);
// The engine of the store the program has open (inIds and idsArgument are spelled for it); set
// when the store opens.
StoreEngine currentStoreEngine();
void setCurrentStoreEngine(StoreEngine engine);

// The one open connection and the operations every service uses on it: a SQLite file, or a
// PostgreSQL server when named by a postgresql:// URL (statements are written in SQLite's
// spelling and translated). Lives on the store thread; values are always bound, never spliced
// into SQL text.
class StoreConnection final
{
public:
    enum class Conflict { Abort, Replace, Ignore };
    // A connection that only reads refuses every write (the store's second connection, for
    // long reads).
    enum class Access { ReadWrite, ReadOnly };

    // A file path opens SQLite; a "postgresql://" URL the shop's server.
    explicit StoreConnection(const QString &pathOrUrl, Access access = Access::ReadWrite);
    ~StoreConnection();
    StoreConnection(const StoreConnection &) = delete;
    StoreConnection &operator=(const StoreConnection &) = delete;

    QString path() const { return path_; }
    StoreEngine engine() const { return pg_ ? StoreEngine::Postgres : StoreEngine::Sqlite; }
    // Whether a store name is a PostgreSQL URL rather than a file path.
    static bool isServerUrl(const QString &pathOrUrl);

    Rows rawQuery(const QString &sql, const QVariantList &args = {});
    // Hands each result row to fn as it is read, without keeping them all: for long lists
    // turned straight into records.
    void forEachRow(const QString &sql, const QVariantList &args, const std::function<void(const Row &)> &fn);
    // Hands each result row to fn as a StepRow, columns by position.
    void forEachStep(const QString &sql, const QVariantList &args, const std::function<void(const StepRow &)> &fn);
    // The same until fn gives false: the rest of the rows are never read.
    void forEachStepWhile(const QString &sql, const QVariantList &args,
                          const std::function<bool(const StepRow &)> &fn);
    Rows query(const QString &table, const QString &where = {}, const QVariantList &whereArgs = {},
               const QString &orderBy = {});
    // First column of the first row, or a null QVariant.
    QVariant scalar(const QString &sql, const QVariantList &args = {});
    qint64 insert(const QString &table, const QVariantMap &values, Conflict conflict = Conflict::Abort);
    int update(const QString &table, const QVariantMap &values, const QString &where,
               const QVariantList &whereArgs);
    int remove(const QString &table, const QString &where, const QVariantList &whereArgs);
    qint64 rawInsert(const QString &sql, const QVariantList &args = {});
    int rawUpdate(const QString &sql, const QVariantList &args = {});
    int rawDelete(const QString &sql, const QVariantList &args = {});
    void execute(const QString &sql);
    // Statements in the engine's own spelling, not translated (the PostgreSQL schema).
    void executeNative(const QString &sql);
    // Locks the rows of `table` with these ids until the transaction ends, in the order of their
    // ids so that two writers cannot deadlock. SQLite's BEGIN IMMEDIATE already lets one writer
    // in at a time: nothing to do there. `table` is one of the program's own names.
    void lockRows(const QString &table, const QSet<qint64> &ids);

    // What a write changed, announced once its transaction is committed (a write outside one:
    // at once) and never when it is rolled back. insert(), update() and remove() note their own
    // rows (an update or removal by anything but "id = ?" notes its whole table); a raw
    // statement, a trigger's kept rows and a value summed from other tables are noted by the
    // service that writes them.
    void noteChange(const QString &table, qint64 id);
    void noteChange(const QString &table, const QSet<qint64> &ids);
    void noteWholeTable(const QString &table);
    // Hears every committed change, on the store thread.
    void setCommitListener(std::function<void(const StoreChange &)> listener) { listener_ = std::move(listener); }

    // Runs fn inside a transaction (a savepoint when one is already open): committed when fn
    // returns, rolled back when it throws, and the failure passed on. A whole transaction the
    // server ended as a serialization failure or deadlock is tried again a few times, nothing of
    // the failed try kept.
    template <typename F>
    auto transaction(F &&fn) -> decltype(fn(*this))
    {
        const bool outermost = depth_ == 0;
        for (int attempt = 1;; ++attempt) {
            try {
                return transactionOnce(fn);
            } catch (const StoreError &e) {
                if (!outermost || attempt >= MaxTries || !isRetryable(e))
                    throw;
            }
        }
    }
    static bool isRetryable(const StoreError &e);
    static constexpr int MaxTries = 5;

    // RAII guard: BEGIN IMMEDIATE (or EXCLUSIVE; BEGIN on PostgreSQL) at depth 0, SAVEPOINT
    // inside; rolls back in the destructor unless committed.
    class Transaction final
    {
    public:
        explicit Transaction(StoreConnection &db, bool exclusive = false);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        StoreConnection &db_;
        int depth_;
        bool done_ = false;
    };

    // The SQLite connection, for the SQLite-only callers (a backup of the file); fails on
    // PostgreSQL.
    SQLite::Database &sqlite();
    int userVersion();
    void setUserVersion(int version);
    // The shop's server: its process serving this connection (0 for a data file), and why the
    // connection to it is gone (empty while it is there, and always for a data file).
    int backendPid() const;
    QString connectionLost() const;
    // The server connection's socket (-1 for a data file), and reading what the server sent while
    // no statement ran: false when the connection is gone.
    int serverSocket() const;
    bool readServer();

private:
    template <typename F> auto transactionOnce(F &fn) -> decltype(fn(*this));
    // Fails when SQLite has ended the transaction this connection believes open.
    void requireOpenTransaction();
    std::shared_ptr<SQLite::Statement> prepare(const QString &sql, const QVariantList &args);
    int exec(const QString &sql, const QVariantList &args);
    // The change of the innermost open transaction or savepoint; none outside a transaction.
    StoreChange *openChange() { return changes_.isEmpty() ? nullptr : &changes_.last(); }
    void announce(const StoreChange &change);
    // On the shop's server: tells the other counters what a write changed.
    void sendNotice(const StoreChange &change);
    // A change written outside a transaction: told to the other counters and announced here.
    void publish(const StoreChange &change);
    // Notes the rows of an update or removal: the one row of "id = ?", else the whole table.
    void noteWhere(const QString &table, const QString &where, const QVariantList &whereArgs);

    QString path_;
    std::unique_ptr<PostgresBackend> pg_;
    std::unique_ptr<SQLite::Database> db_;
    QHash<QString, std::shared_ptr<SQLite::Statement>> statements_;
    // forEachStep's statements, kept prepared; finalized before the connection closes.
    QHash<QString, sqlite3_stmt *> steps_;
    int depth_ = 0;
    // PostgreSQL: the savepoint statements not yet sent, sent together ahead of the next statement
    // (one round trip for them all), or never when nothing ran inside the savepoint.
    QStringList pendingSavepoints_;
    // The server, with the pending savepoint statements sent.
    PostgresBackend &server();
    // One per open level: the transaction, then each savepoint inside it.
    QList<StoreChange> changes_;
    std::function<void(const StoreChange &)> listener_;
};

template <typename F> auto StoreConnection::transactionOnce(F &fn) -> decltype(fn(*this))
{
    Transaction guard(*this);
    if constexpr (std::is_void_v<decltype(fn(*this))>) {
        fn(*this);
        guard.commit();
    } else {
        auto result = fn(*this);
        guard.commit();
        return result;
    }
}
