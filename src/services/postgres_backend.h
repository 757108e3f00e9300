#pragma once

#include "models/row.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariantList>

#include <memory>
#include <mutex>

struct pg_conn;
struct pg_result;

// SQLSTATEs of a transaction PostgreSQL ended so that it can be tried again (a serialization
// failure, a deadlock): StoreError's code for them.
constexpr int PostgresRetryCode = 0x40001;

// One result of a statement, whole.
class PostgresResult final
{
public:
    explicit PostgresResult(pg_result *result);
    ~PostgresResult();
    PostgresResult(PostgresResult &&other) noexcept;
    PostgresResult(const PostgresResult &) = delete;
    PostgresResult &operator=(const PostgresResult &) = delete;
    PostgresResult &operator=(PostgresResult &&) = delete;

    int rows() const;
    int columns() const;
    QString columnName(int column) const;
    // The value converted by its column's type, as SQLite's connection gives it.
    QVariant value(int row, int column) const;
    // The rows an INSERT, UPDATE or DELETE wrote.
    int changed() const;
    const pg_result *handle() const { return result_; }

private:
    pg_result *result_;
};

// The values of one row of a result read by position, for StepRow.
namespace PostgresRow {
qint64 integer(const pg_result *result, int row, int column);
double real(const pg_result *result, int row, int column);
bool isNull(const pg_result *result, int row, int column);
QByteArrayView bytes(const pg_result *result, int row, int column);
} // namespace PostgresRow

// The connection to a PostgreSQL server through libpq. Statements arrive in SQLite's spelling,
// are translated and prepared once per text, and run in one round trip each.
class PostgresBackend final
{
public:
    explicit PostgresBackend(const QString &url);
    ~PostgresBackend();
    PostgresBackend(const PostgresBackend &) = delete;
    PostgresBackend &operator=(const PostgresBackend &) = delete;

    // A statement in SQLite's spelling, with its values bound.
    PostgresResult run(const QString &sqliteSql, const QVariantList &args);
    // Statements in PostgreSQL's own spelling, nothing bound (several may be separated by ";").
    void executeNative(const QString &sql);
    // Whether a transaction is open on the server (also one a failure has ended).
    bool inTransaction() const;
    // Whether the open transaction has failed and takes nothing more but a rollback.
    bool transactionFailed() const;
    // The server process serving this connection, which a notice it sends carries.
    int backendPid() const;
    // Why the connection to the server is gone; empty while it is there.
    QString connectionLost() const;
    // The connection's socket, and reading what the server sent between statements (its end of
    // the connection, say); false when the connection is gone.
    int socket() const;
    bool readPending();

private:
    [[noreturn]] void fail(const pg_result *result, const QString &what) const;
    PostgresResult check(pg_result *result, const QString &what) const;

    pg_conn *conn_ = nullptr;
    // Held while a statement runs, so that reading between statements (readPending, from the
    // store's watch of the socket) never takes a statement's answer, whichever thread runs it.
    std::mutex use_;
    // Prepared statements by their SQLite text: their names on the server.
    QHash<QString, QByteArray> prepared_;
    int nextName_ = 0;
};
