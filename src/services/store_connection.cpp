#include "services/store_connection.h"

#include "models/change_notice.h"
#include "models/store_error.h"
#include "services/postgres_backend.h"
#include "services/postgres_dialect.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QRegularExpression>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

template <typename F>
auto guarded(F &&fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const SQLite::Exception &e) {
        throw StoreError(QString::fromUtf8(e.what()), e.getExtendedErrorCode());
    }
}

// How a value is bound: as an integer, a real, bytes, text or null.
enum class Bound { Null, Integer, Real, Blob, Text };

Bound boundAs(const QVariant &value)
{
    if (value.isNull())
        return Bound::Null;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return Bound::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Bound::Real;
    case QMetaType::QByteArray:
        return Bound::Blob;
    default:
        return Bound::Text;
    }
}

void bindValue(SQLite::Statement &stmt, int index, const QVariant &value)
{
    switch (boundAs(value)) {
    case Bound::Null:
        stmt.bind(index);
        break;
    case Bound::Integer:
        stmt.bind(index, static_cast<int64_t>(value.toLongLong()));
        break;
    case Bound::Real:
        stmt.bind(index, value.toDouble());
        break;
    case Bound::Blob: {
        const QByteArray bytes = value.toByteArray();
        stmt.bind(index, bytes.constData(), static_cast<int>(bytes.size()));
        break;
    }
    case Bound::Text:
        stmt.bind(index, value.toString().toStdString());
        break;
    }
}

QVariant columnValue(SQLite::Statement &stmt, int index)
{
    const SQLite::Column column = stmt.getColumn(index);
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(column.getInt64()));
    case SQLITE_FLOAT:
        return QVariant(column.getDouble());
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(column.getText(), column.getBytes()));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes()));
    default:
        return QVariant();
    }
}

std::atomic<StoreEngine> openEngine{StoreEngine::Sqlite};

// The table an INSERT writes into: "INSERT [OR …] INTO name".
QString insertTarget(const QString &sql)
{
    static const QRegularExpression target(u"^\\s*(?:INSERT|REPLACE)(?:\\s+OR\\s+\\w+)?\\s+INTO\\s+(\\w+)"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    return target.match(sql).captured(1);
}

QString placeholders(qsizetype n)
{
    QString text;
    for (qsizetype i = 0; i < n; ++i)
        text += i ? u", ?"_s : u"?"_s;
    return text;
}

} // namespace

QString pageAfter(const std::optional<ListCursor> &after, const QString &order, QVariantList &args, bool descending)
{
    if (!after)
        return u"1 = 1"_s;
    args << after->key << after->id;
    return u"("_s + order + (descending ? u") < (?, ?)"_s : u") > (?, ?)"_s);
}

StoreEngine currentStoreEngine()
{
    return openEngine.load();
}

void setCurrentStoreEngine(StoreEngine engine)
{
    openEngine.store(engine);
}

QString inIds()
{
    if (currentStoreEngine() == StoreEngine::Postgres)
        return u"SELECT unnest(CAST(? AS BIGINT[]))"_s;
    return u"SELECT value FROM json_each(?)"_s;
}

QVariant idsArgument(const QSet<qint64> &ids)
{
    // A JSON array for SQLite's json_each, an array literal for PostgreSQL.
    const bool postgres = currentStoreEngine() == StoreEngine::Postgres;
    QByteArray list = postgres ? "{" : "[";
    for (const qint64 id : ids) {
        if (list.size() > 1)
            list += ',';
        list += QByteArray::number(id);
    }
    list += postgres ? '}' : ']';
    return QString::fromLatin1(list);
}

bool StoreConnection::isServerUrl(const QString &pathOrUrl)
{
    return pathOrUrl.startsWith(u"postgresql://"_s) || pathOrUrl.startsWith(u"postgres://"_s);
}

bool StoreConnection::isRetryable(const StoreError &e)
{
    return e.code() == PostgresRetryCode;
}

StoreConnection::StoreConnection(const QString &path, Access access) : path_(path)
{
    if (isServerUrl(path)) {
        pg_ = std::make_unique<PostgresBackend>(path);
        return;
    }
    guarded([&] {
        // One thread uses a connection at a time (the store's connection only on the store
        // thread), so SQLite's own lock around every call is not needed.
        const int mode =
            access == Access::ReadOnly ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE;
        db_ = std::make_unique<SQLite::Database>(path.toStdString(), mode | SQLite::OPEN_NOMUTEX);
        db_->setBusyTimeout(5000);
    });
}

StoreConnection::~StoreConnection()
{
    statements_.clear();
    for (sqlite3_stmt *stmt : std::as_const(steps_))
        sqlite3_finalize(stmt);
}

std::shared_ptr<SQLite::Statement> StoreConnection::prepare(const QString &sql, const QVariantList &args)
{
    std::shared_ptr<SQLite::Statement> stmt = statements_.value(sql);
    // A statement still being stepped by an outer call cannot be reused.
    if (!stmt || stmt.use_count() > 2) {
        stmt = std::make_shared<SQLite::Statement>(*db_, sql.toStdString());
        if (!statements_.contains(sql))
            statements_.insert(sql, stmt);
    } else {
        // sqlite3_reset repeats the error of the last step; a statement whose last run was
        // refused (a UNIQUE name, say) must still be reusable.
        stmt->tryReset();
        stmt->clearBindings();
    }
    for (qsizetype i = 0; i < args.size(); ++i)
        bindValue(*stmt, static_cast<int>(i + 1), args.at(i));
    return stmt;
}

Rows StoreConnection::rawQuery(const QString &sql, const QVariantList &args)
{
    Rows rows;
    forEachRow(sql, args, [&rows](const Row &row) { rows.append(row); });
    return rows;
}

void StoreConnection::forEachRow(const QString &sql, const QVariantList &args,
                                 const std::function<void(const Row &)> &fn)
{
    if (pg_) {
        const PostgresResult result = server().run(sql, args);
        const int count = result.columns();
        auto columns = std::make_shared<Row::Columns>();
        for (int i = 0; i < count; ++i)
            columns->insert(result.columnName(i), i);
        for (int r = 0; r < result.rows(); ++r) {
            QList<QVariant> values;
            values.reserve(count);
            for (int i = 0; i < count; ++i)
                values.append(result.value(r, i));
            fn(Row(columns, std::move(values)));
        }
        return;
    }
    guarded([&] {
        auto stmt = prepare(sql, args);
        std::shared_ptr<Row::Columns> columns;
        int count = 0;
        while (stmt->executeStep()) {
            if (!columns) {
                count = stmt->getColumnCount();
                columns = std::make_shared<Row::Columns>();
                for (int i = 0; i < count; ++i)
                    columns->insert(QString::fromUtf8(stmt->getColumnName(i)), i);
            }
            QList<QVariant> values;
            values.reserve(count);
            for (int i = 0; i < count; ++i)
                values.append(columnValue(*stmt, i));
            fn(Row(columns, std::move(values)));
        }
        stmt->reset();
    });
}

qint64 StepRow::integer(int column) const
{
    if (result_)
        return PostgresRow::integer(result_, row_, column);
    return sqlite3_column_int64(stmt_, column);
}

double StepRow::real(int column) const
{
    if (result_)
        return PostgresRow::real(result_, row_, column);
    return sqlite3_column_double(stmt_, column);
}

bool StepRow::isNull(int column) const
{
    if (result_)
        return PostgresRow::isNull(result_, row_, column);
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QByteArrayView StepRow::bytes(int column) const
{
    if (result_)
        return PostgresRow::bytes(result_, row_, column);
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return {text, sqlite3_column_bytes(stmt_, column)};
}

QString StepRow::text(int column) const
{
    return QString::fromUtf8(bytes(column));
}

void StoreConnection::forEachStep(const QString &sql, const QVariantList &args,
                                  const std::function<void(const StepRow &)> &fn)
{
    forEachStepWhile(sql, args, [&fn](const StepRow &row) {
        fn(row);
        return true;
    });
}

void StoreConnection::forEachStepWhile(const QString &sql, const QVariantList &args,
                                       const std::function<bool(const StepRow &)> &fn)
{
    if (pg_) {
        const PostgresResult result = server().run(sql, args);
        for (int r = 0; r < result.rows(); ++r)
            if (!fn(StepRow(result.handle(), r)))
                return;
        return;
    }
    sqlite3 *const handle = db_->getHandle();
    const auto check = [handle](int rc) {
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw StoreError(QString::fromUtf8(sqlite3_errmsg(handle)), sqlite3_extended_errcode(handle));
    };
    // A statement still being stepped by an outer call is not reused: that call gets one of its own.
    sqlite3_stmt *stmt = steps_.value(sql);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> own(nullptr, sqlite3_finalize);
    if (!stmt || sqlite3_stmt_busy(stmt)) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *made = nullptr;
        check(sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &made, nullptr));
        if (!stmt)
            steps_.insert(sql, made);
        else
            own.reset(made);
        stmt = made;
    }
    // Left reset, with nothing bound, however the read ends.
    const std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt *)> done(stmt, [](sqlite3_stmt *s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    });
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QVariant &value = args.at(i);
        const int index = int(i + 1);
        switch (boundAs(value)) {
        case Bound::Null:
            check(sqlite3_bind_null(stmt, index));
            break;
        case Bound::Integer:
            check(sqlite3_bind_int64(stmt, index, value.toLongLong()));
            break;
        case Bound::Real:
            check(sqlite3_bind_double(stmt, index, value.toDouble()));
            break;
        case Bound::Blob: {
            const QByteArray bytes = value.toByteArray();
            check(sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT));
            break;
        }
        case Bound::Text: {
            const QByteArray text = value.toString().toUtf8();
            check(sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT));
            break;
        }
        }
    }
    const StepRow row(stmt);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        if (!fn(row))
            return;
    check(rc);
}

Rows StoreConnection::query(const QString &table, const QString &where, const QVariantList &whereArgs,
                            const QString &orderBy)
{
    QString sql = u"SELECT * FROM "_s + table;
    if (!where.isEmpty())
        sql += u" WHERE "_s + where;
    if (!orderBy.isEmpty())
        sql += u" ORDER BY "_s + orderBy;
    return rawQuery(sql, whereArgs);
}

QVariant StoreConnection::scalar(const QString &sql, const QVariantList &args)
{
    if (pg_) {
        const PostgresResult result = server().run(sql, args);
        return result.rows() > 0 && result.columns() > 0 ? result.value(0, 0) : QVariant();
    }
    return guarded([&] {
        auto stmt = prepare(sql, args);
        QVariant result;
        if (stmt->executeStep())
            result = columnValue(*stmt, 0);
        stmt->reset();
        return result;
    });
}

int StoreConnection::exec(const QString &sql, const QVariantList &args)
{
    if (pg_)
        return server().run(sql, args).changed();
    return guarded([&] {
        auto stmt = prepare(sql, args);
        const int changed = stmt->exec();
        stmt->reset();
        return changed;
    });
}

qint64 StoreConnection::insert(const QString &table, const QVariantMap &values, Conflict conflict)
{
    QString verb = u"INSERT"_s;
    if (conflict == Conflict::Replace)
        verb = u"INSERT OR REPLACE"_s;
    else if (conflict == Conflict::Ignore)
        verb = u"INSERT OR IGNORE"_s;
    const QStringList keys = values.keys();
    const QString sql = verb + u" INTO "_s + table + u" ("_s + keys.join(u", "_s) + u") VALUES ("_s
        + placeholders(keys.size()) + u')';
    if (pg_) {
        const bool returning = PostgresDialect::hasIdColumn(table);
        const PostgresResult result = server().run(returning ? sql + u" RETURNING id"_s : sql, values.values());
        const qint64 id = returning && result.rows() > 0 ? result.value(result.rows() - 1, 0).toLongLong() : 0;
        if (result.changed() > 0)
            noteChange(table, id);
        return id;
    }
    const int written = exec(sql, values.values());
    const qint64 id = db_->getLastInsertRowid();
    // An ignored row wrote nothing.
    if (written > 0)
        noteChange(table, id);
    return id;
}

int StoreConnection::update(const QString &table, const QVariantMap &values, const QString &where,
                            const QVariantList &whereArgs)
{
    QStringList sets;
    for (const QString &key : values.keys())
        sets.append(key + u" = ?"_s);
    QString sql = u"UPDATE "_s + table + u" SET "_s + sets.join(u", "_s);
    if (!where.isEmpty())
        sql += u" WHERE "_s + where;
    const int changed = exec(sql, values.values() + whereArgs);
    if (changed > 0)
        noteWhere(table, where, whereArgs);
    return changed;
}

int StoreConnection::remove(const QString &table, const QString &where, const QVariantList &whereArgs)
{
    QString sql = u"DELETE FROM "_s + table;
    if (!where.isEmpty())
        sql += u" WHERE "_s + where;
    const int removed = exec(sql, whereArgs);
    if (removed > 0)
        noteWhere(table, where, whereArgs);
    return removed;
}

void StoreConnection::noteWhere(const QString &table, const QString &where, const QVariantList &whereArgs)
{
    if (where == u"id = ?" && whereArgs.size() == 1)
        noteChange(table, whereArgs.first().toLongLong());
    else
        noteWholeTable(table);
}

void StoreConnection::noteChange(const QString &table, qint64 id)
{
    if (StoreChange *open = openChange()) {
        open->add(table, id);
        return;
    }
    StoreChange change;
    change.add(table, id);
    publish(change);
}

void StoreConnection::noteChange(const QString &table, const QSet<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    if (StoreChange *open = openChange()) {
        open->add(table, ids);
        return;
    }
    StoreChange change;
    change.add(table, ids);
    publish(change);
}

void StoreConnection::noteWholeTable(const QString &table)
{
    if (StoreChange *open = openChange()) {
        open->addWhole(table);
        return;
    }
    StoreChange change;
    change.addWhole(table);
    publish(change);
}

void StoreConnection::announce(const StoreChange &change)
{
    if (listener_ && !change.isEmpty())
        listener_(change);
}

qint64 StoreConnection::rawInsert(const QString &sql, const QVariantList &args)
{
    if (pg_) {
        // The id of the last row written, as SQLite's last_insert_rowid gives it.
        const bool returning =
            PostgresDialect::hasIdColumn(insertTarget(sql)) && !sql.contains(u"RETURNING"_s, Qt::CaseInsensitive);
        const PostgresResult result = server().run(returning ? sql + u" RETURNING id"_s : sql, args);
        return returning && result.rows() > 0 ? result.value(result.rows() - 1, 0).toLongLong() : 0;
    }
    exec(sql, args);
    return db_->getLastInsertRowid();
}

int StoreConnection::rawUpdate(const QString &sql, const QVariantList &args)
{
    return exec(sql, args);
}

int StoreConnection::rawDelete(const QString &sql, const QVariantList &args)
{
    return exec(sql, args);
}

void StoreConnection::execute(const QString &sql)
{
    if (pg_) {
        // SQLite's own settings have nothing to set on the server.
        if (sql.trimmed().startsWith(u"PRAGMA"_s, Qt::CaseInsensitive))
            return;
        server().executeNative(PostgresDialect::translate(sql));
        return;
    }
    guarded([&] { db_->exec(sql.toStdString()); });
}

void StoreConnection::executeNative(const QString &sql)
{
    if (pg_)
        server().executeNative(sql);
    else
        guarded([&] { db_->exec(sql.toStdString()); });
}

SQLite::Database &StoreConnection::sqlite()
{
    if (!db_)
        throw StoreError(u"The store is kept on the shop's server, not in a SQLite file."_s);
    return *db_;
}

void StoreConnection::lockRows(const QString &table, const QSet<qint64> &ids)
{
    if (!pg_ || ids.isEmpty())
        return;
    static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    if (!plain.match(table).hasMatch())
        throw StoreError(u"Not a table's name: "_s + table);
    QList<qint64> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    QByteArray list = "{";
    for (const qint64 id : std::as_const(sorted)) {
        if (list.size() > 1)
            list += ',';
        list += QByteArray::number(id);
    }
    list += '}';
    server().run(u"SELECT id FROM "_s + table + u" WHERE id = ANY(CAST(? AS BIGINT[])) ORDER BY id FOR UPDATE"_s,
                 {QString::fromLatin1(list)});
}

int StoreConnection::userVersion()
{
    if (pg_) {
        // The version is kept in app_settings; a database without it has no schema yet.
        if (scalar(u"SELECT to_regclass('app_settings') IS NOT NULL"_s).toInt() == 0)
            return 0;
        return scalar(u"SELECT value FROM app_settings WHERE key = 'schema_version'"_s).toInt();
    }
    return scalar(u"PRAGMA user_version"_s).toInt();
}

void StoreConnection::setUserVersion(int version)
{
    if (pg_) {
        exec(u"INSERT INTO app_settings (key, value) VALUES ('schema_version', ?) "
             "ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value"_s,
             {QString::number(version)});
        return;
    }
    execute(u"PRAGMA user_version = "_s + QString::number(version));
}

int StoreConnection::backendPid() const
{
    return pg_ ? pg_->backendPid() : 0;
}

QString StoreConnection::connectionLost() const
{
    return pg_ ? pg_->connectionLost() : QString();
}

int StoreConnection::serverSocket() const
{
    return pg_ ? pg_->socket() : -1;
}

bool StoreConnection::readServer()
{
    return !pg_ || pg_->readPending();
}

void StoreConnection::sendNotice(const StoreChange &change)
{
    // pg_notify rather than NOTIFY, so that the text is bound; inside a transaction the server
    // delivers it only when the transaction commits.
    if (pg_ && !change.isEmpty())
        server().run(u"SELECT pg_notify(?, ?)"_s,
                 {QString::fromLatin1(ChangeNotice::Channel), QString::fromUtf8(ChangeNotice::payload(change))});
}

void StoreConnection::publish(const StoreChange &change)
{
    sendNotice(change);
    announce(change);
}

PostgresBackend &StoreConnection::server()
{
    if (!pendingSavepoints_.isEmpty()) {
        const QString pending = pendingSavepoints_.join(u"; "_s);
        pendingSavepoints_.clear();
        pg_->executeNative(pending);
    }
    return *pg_;
}

void StoreConnection::requireOpenTransaction()
{
    if (pg_) {
        if (!pg_->inTransaction())
            throw StoreError(u"The store rolled the transaction back after an earlier failure"_s);
        return;
    }
    if (sqlite3_get_autocommit(db_->getHandle()) != 0)
        throw StoreError(u"The store rolled the transaction back after an earlier failure"_s);
}

StoreConnection::Transaction::Transaction(StoreConnection &db, bool exclusive)
    : db_(db), depth_(db.depth_)
{
    if (depth_ == 0 && db_.pg_) {
        // READ COMMITTED; a rule that needs rows held locks them (lockRows).
        db_.pendingSavepoints_.clear();
        db_.pg_->executeNative(u"BEGIN"_s);
    } else if (depth_ == 0) {
        db_.execute(exclusive ? u"BEGIN EXCLUSIVE"_s : u"BEGIN IMMEDIATE"_s);
    } else {
        // After some failures (a full disk, an I/O error) SQLite rolls the whole transaction
        // back by itself; a savepoint then would open and later commit a transaction of its own.
        db_.requireOpenTransaction();
        const QString name = u"sp"_s + QString::number(depth_);
        // On a server the savepoint goes with the next statement: a write of one row inside
        // savepoints within savepoints costs the round trips of its own statements alone.
        if (db_.pg_)
            db_.pendingSavepoints_.append(u"SAVEPOINT "_s + name);
        else
            db_.executeNative(u"SAVEPOINT "_s + name);
    }
    ++db_.depth_;
    db_.changes_.append(StoreChange());
}

StoreConnection::Transaction::~Transaction()
{
    if (done_)
        return;
    --db_.depth_;
    // What it wrote is undone: nothing of it is announced.
    if (!db_.changes_.isEmpty())
        db_.changes_.removeLast();
    try {
        const QString name = u"sp"_s + QString::number(depth_);
        if (depth_ == 0) {
            db_.pendingSavepoints_.clear();
            db_.executeNative(u"ROLLBACK"_s);
        } else if (db_.pg_) {
            // Nothing sent inside it: nothing to undo. Else undone with the next statement, which
            // a server in a failed transaction takes only after it.
            if (!db_.pendingSavepoints_.isEmpty() && db_.pendingSavepoints_.last() == u"SAVEPOINT "_s + name)
                db_.pendingSavepoints_.removeLast();
            else
                db_.pendingSavepoints_ << u"ROLLBACK TO "_s + name << u"RELEASE "_s + name;
        } else {
            db_.executeNative(u"ROLLBACK TO "_s + name);
            db_.executeNative(u"RELEASE "_s + name);
        }
    } catch (const StoreError &) {
        // SQLite may already have rolled back on its own (for example after SQLITE_FULL).
    }
}

void StoreConnection::Transaction::commit()
{
    const QString name = u"sp"_s + QString::number(depth_);
    if (depth_ == 0 && db_.pg_) {
        // A server whose transaction failed (a statement refused outside any savepoint) takes a
        // COMMIT as a ROLLBACK and reports it done: the write must fail instead.
        if (db_.pg_->transactionFailed()) {
            db_.server();
            if (db_.pg_->transactionFailed())
                throw StoreError(u"The store rolled the transaction back after an earlier failure"_s);
        }
        // The other counters hear of the change only if it commits.
        db_.sendNotice(db_.changes_.last());
        // The savepoints still to send end with the commit, in one round trip.
        db_.pendingSavepoints_.append(u"COMMIT"_s);
        const QString statements = db_.pendingSavepoints_.join(u"; "_s);
        db_.pendingSavepoints_.clear();
        db_.pg_->executeNative(statements);
    } else if (depth_ == 0) {
        db_.executeNative(u"COMMIT"_s);
    } else {
        db_.requireOpenTransaction();
        if (!db_.pg_)
            db_.executeNative(u"RELEASE "_s + name);
        else if (!db_.pendingSavepoints_.isEmpty() && db_.pendingSavepoints_.last() == u"SAVEPOINT "_s + name)
            db_.pendingSavepoints_.removeLast();
        else
            db_.pendingSavepoints_.append(u"RELEASE "_s + name);
    }
    --db_.depth_;
    done_ = true;
    StoreChange change = db_.changes_.takeLast();
    // A savepoint's rows stand or fall with the transaction around it.
    if (StoreChange *outer = db_.openChange())
        outer->merge(change);
    else
        db_.announce(change);
}
