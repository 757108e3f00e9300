#pragma once

#include "models/list_cursor.h"
#include "models/row.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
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

// One result row, read by position straight from SQLite's statement: for hot reads of long
// lists, without a Row per row or a SQLiteCpp Column (which shares the statement's ownership)
// per value. Valid only inside the call it is handed to.
class StepRow final
{
public:
    explicit StepRow(sqlite3_stmt *stmt) : stmt_(stmt) {}
    qint64 integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;
    // The UTF-8 bytes of a text, until the next step.
    QByteArrayView bytes(int column) const;

private:
    sqlite3_stmt *stmt_;
};

// A LIMIT bound to this reads every row (SQLite takes a negative limit as none).
constexpr int NoLimit = -1;

// The condition of a page of a long list that starts after `after`: its rows come after it in
// `order` (a sort key and an id; newest first, or oldest first when not `descending`). Adds
// its values to `args`; "1" (every row) without a cursor.
QString pageAfter(const std::optional<ListCursor> &after, const QString &order, QVariantList &args,
                  bool descending = true);

// The one open SQLite connection and the operations every service uses on it. Lives on the
// store thread; values are always bound, never spliced into SQL text.
class StoreConnection final
{
public:
    enum class Conflict { Abort, Replace, Ignore };

    explicit StoreConnection(const QString &path);
    ~StoreConnection();
    StoreConnection(const StoreConnection &) = delete;
    StoreConnection &operator=(const StoreConnection &) = delete;

    QString path() const { return path_; }

    Rows rawQuery(const QString &sql, const QVariantList &args = {});
    // Hands each result row to fn as it is read, without keeping them all: for long lists
    // turned straight into records.
    void forEachRow(const QString &sql, const QVariantList &args, const std::function<void(const Row &)> &fn);
    // Hands each result row to fn as a StepRow, columns by position.
    void forEachStep(const QString &sql, const QVariantList &args, const std::function<void(const StepRow &)> &fn);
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

    // Runs fn inside a transaction (a savepoint when one is already open): committed when fn
    // returns, rolled back when it throws, and the failure passed on.
    template <typename F>
    auto transaction(F &&fn) -> decltype(fn(*this))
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

    // RAII guard: BEGIN IMMEDIATE (or EXCLUSIVE) at depth 0, SAVEPOINT inside; rolls back
    // in the destructor unless committed.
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

    SQLite::Database &sqlite() { return *db_; }
    int userVersion();
    void setUserVersion(int version);

private:
    // Fails when SQLite has ended the transaction this connection believes open.
    void requireOpenTransaction();
    std::shared_ptr<SQLite::Statement> prepare(const QString &sql, const QVariantList &args);
    int exec(const QString &sql, const QVariantList &args);

    QString path_;
    std::unique_ptr<SQLite::Database> db_;
    QHash<QString, std::shared_ptr<SQLite::Statement>> statements_;
    // forEachStep's statements, kept prepared; finalized before the connection closes.
    QHash<QString, sqlite3_stmt *> steps_;
    int depth_ = 0;
};
