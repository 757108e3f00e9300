#include "services/server_backup.h"

#include "models/store_error.h"
#include "services/database_service.h"
#include "services/postgres_schema.h"
#include "services/server_init.h"
#include "services/store_connection.h"

#include <QFile>
#include <QLocale>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Rows read from the server in one statement: a long table comes in pages, never whole.
constexpr int PageRows = 20000;
// Rows sent to the server in one statement of a restore.
constexpr int BatchRows = 10000;

// How a column keeps its values, by SQLite's rules for the type it is declared with.
enum class Kind { Integer, Real, Text, Blob, Numeric };

Kind kindOf(const QString &declared)
{
    const QString type = declared.toUpper();
    if (type.contains(u"INT"_s))
        return Kind::Integer;
    if (type.contains(u"CHAR"_s) || type.contains(u"CLOB"_s) || type.contains(u"TEXT"_s))
        return Kind::Text;
    if (type.isEmpty() || type.contains(u"BLOB"_s))
        return Kind::Blob;
    if (type.contains(u"REAL"_s) || type.contains(u"FLOA"_s) || type.contains(u"DOUB"_s))
        return Kind::Real;
    return Kind::Numeric;
}

struct Column
{
    QString name;
    Kind kind;
};

QList<Column> columnsOf(SQLite::Database &db, const QString &table)
{
    QList<Column> columns;
    SQLite::Statement info(db, "SELECT name, type FROM pragma_table_info(?) ORDER BY cid");
    info.bind(1, table.toStdString());
    while (info.executeStep())
        columns.append(
            {QString::fromUtf8(info.getColumn(0).getText()), kindOf(QString::fromUtf8(info.getColumn(1).getText()))});
    if (columns.isEmpty())
        throw StoreError(u"The table \"%1\" is missing."_s.arg(table));
    return columns;
}

QString columnList(const QList<Column> &columns)
{
    QStringList names;
    for (const Column &c : columns)
        names << u'"' + c.name + u'"';
    return names.join(u", "_s);
}

qsizetype idColumn(const QList<Column> &columns)
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns.at(i).name == u"id"_s && columns.at(i).kind == Kind::Integer)
            return i;
    return -1;
}

// One prepared SQLite statement, finalized however its use ends.
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

Statement prepare(sqlite3 *db, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
    return Statement(stmt, sqlite3_finalize);
}

// A value read from the server, bound as the SQLite column keeps it: as a file written by the
// program itself would hold it.
int bindServerValue(sqlite3_stmt *stmt, int index, Kind kind, const StepRow &row, int column)
{
    if (row.isNull(column))
        return sqlite3_bind_null(stmt, index);
    switch (kind) {
    case Kind::Integer:
        return sqlite3_bind_int64(stmt, index, row.integer(column));
    case Kind::Real:
        return sqlite3_bind_double(stmt, index, row.real(column));
    case Kind::Blob: {
        // bytea arrives in its hex form, "\x0a1b…".
        const QByteArrayView text = row.bytes(column);
        const QByteArray bytes =
            text.startsWith("\\x") ? QByteArray::fromHex(text.sliced(2).toByteArray()) : text.toByteArray();
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    case Kind::Text:
    case Kind::Numeric:
        break;
    }
    // A numeric column takes the text as SQLite would a value written to it.
    const QByteArrayView text = row.bytes(column);
    return sqlite3_bind_text64(stmt, index, text.data(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The rows of `table` on the server into the same table of the file, in pages by id (a table
// without ids is small, and read at once).
void copyFromServer(StoreConnection &server, SQLite::Database &file, const QString &table)
{
    const QList<Column> columns = columnsOf(file, table);
    const QString list = columnList(columns);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << u"?"_s;
    sqlite3 *handle = file.getHandle();
    const Statement insert =
        prepare(handle, u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(table, list, marks.join(u", "_s)));
    const auto write = [&](const StepRow &row) {
        sqlite3_stmt *stmt = insert.get();
        for (int c = 0; c < int(columns.size()); ++c)
            if (bindServerValue(stmt, c + 1, columns.at(c).kind, row, c) != SQLITE_OK)
                throw StoreError(QString::fromUtf8(sqlite3_errmsg(handle)));
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_reset(stmt);
            throw StoreError(u"A row of the table \"%1\" cannot be written: %2"_s.arg(table, why));
        }
        sqlite3_reset(stmt);
    };
    const qsizetype id = idColumn(columns);
    if (id < 0) {
        // The server keeps its data version among the settings; a file keeps it in its header.
        const QString own = table == u"app_settings"_s ? u" WHERE key <> 'schema_version'"_s : QString();
        server.forEachStep(u"SELECT %1 FROM %2%3"_s.arg(list, table, own), {}, write);
        return;
    }
    const QString page = u"SELECT %1 FROM %2 WHERE id > ? ORDER BY id LIMIT ?"_s.arg(list, table);
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        int read = 0;
        server.forEachStep(page, {after, PageRows}, [&](const StepRow &row) {
            write(row);
            after = row.integer(int(id));
            ++read;
        });
        if (read < PageRows)
            return;
    }
}

// The ids the server has handed out beyond the rows it still has (rows deleted since, writes
// rolled back) are kept as SQLite keeps them, so that a store restored from the copy does not
// give them out again.
void keepIdsHandedOut(StoreConnection &server, StoreConnection &file)
{
    QStringList tables;
    for (const Row &row : file.rawQuery(u"SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE "
                                        "'%AUTOINCREMENT%'"_s))
        tables << row.toText(u"name"_s);
    if (tables.isEmpty())
        return;
    QList<std::pair<QString, qint64>> used;
    server.forEachStep(u"SELECT t, pg_sequence_last_value(CAST(pg_get_serial_sequence(t, 'id') AS regclass)) "
                       "FROM unnest(CAST(? AS TEXT[])) AS t"_s,
                       {QVariant(u"{"_s + tables.join(u',') + u"}"_s)}, [&](const StepRow &row) {
                           if (!row.isNull(1))
                               used.append({row.text(0), row.integer(1)});
                       });
    for (const auto &[table, last] : used) {
        file.rawUpdate(u"UPDATE sqlite_sequence SET seq = ? WHERE name = ? AND seq < ?"_s, {last, table, last});
        file.rawInsert(u"INSERT INTO sqlite_sequence (name, seq) SELECT ?, ? WHERE NOT EXISTS (SELECT 1 FROM "
                       "sqlite_sequence WHERE name = ?)"_s,
                       {table, last, table});
    }
}

// One value of an SQLite row as an element of a PostgreSQL array literal.
void appendElement(QByteArray &out, sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        out += "NULL";
        return;
    case SQLITE_INTEGER:
        out += QByteArray::number(qint64(sqlite3_column_int64(stmt, column)));
        return;
    case SQLITE_FLOAT:
        out += QByteArray::number(sqlite3_column_double(stmt, column), 'g', QLocale::FloatingPointShortest);
        return;
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        // bytea's hex form, its backslash escaped inside the element's quotes.
        out += "\"\\\\x" + QByteArray::fromRawData(bytes, sqlite3_column_bytes(stmt, column)).toHex() + '"';
        return;
    }
    default:
        break;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    const int size = sqlite3_column_bytes(stmt, column);
    out += '"';
    for (int i = 0; i < size; ++i) {
        if (text[i] == '"' || text[i] == '\\')
            out += '\\';
        out += text[i];
    }
    out += '"';
}

// The rows of `table` in the checked file into the server's table, a batch of rows per
// statement: one array per column, unnested into rows. Gives the number of rows.
qint64 copyToServer(SQLite::Database &file, StoreConnection &server, const QString &table)
{
    const QList<Column> columns = columnsOf(file, table);
    QHash<QString, QString> types;
    server.forEachStep(u"SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                       "CAST(? AS regclass) AND attnum > 0 AND NOT attisdropped"_s,
                       {table}, [&](const StepRow &row) { types.insert(row.text(0), row.text(1)); });
    QStringList arrays;
    for (const Column &c : columns) {
        const QString type = types.value(c.name);
        if (type.isEmpty())
            throw StoreError(u"The server's table \"%1\" has no column \"%2\"."_s.arg(table, c.name));
        arrays << u"CAST(? AS %1[])"_s.arg(type);
    }
    const QString list = columnList(columns);
    const QString insert = u"INSERT INTO %1 (%2) SELECT * FROM unnest(%3)"_s.arg(table, list, arrays.join(u", "_s));
    const Statement rows = prepare(file.getHandle(), u"SELECT %1 FROM \"%2\""_s.arg(list, table));
    const int width = int(columns.size());
    QList<QByteArray> values(width);
    int batch = 0;
    qint64 total = 0;
    const auto send = [&] {
        QVariantList args;
        args.reserve(width);
        for (QByteArray &array : values) {
            array[0] = '{';
            array += '}';
            args << QString::fromUtf8(array);
            array.clear();
        }
        server.rawUpdate(insert, args);
        batch = 0;
    };
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        for (int c = 0; c < width; ++c) {
            // Each element follows a separator; the first one becomes the array's opening brace.
            values[c] += ',';
            appendElement(values[c], rows.get(), c);
        }
        ++total;
        if (++batch == BatchRows)
            send();
    }
    if (rc != SQLITE_DONE)
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(file.getHandle())));
    if (batch > 0)
        send();
    return total;
}

// The tables in an order where each comes after the tables its rows refer to: the rows come in
// parents first and go children first.
QStringList parentsFirst(SQLite::Database &file, const QStringList &tables)
{
    QHash<QString, QStringList> parents;
    SQLite::Statement refs(file, "SELECT DISTINCT \"table\" FROM pragma_foreign_key_list(?)");
    for (const QString &table : tables) {
        refs.bind(1, table.toStdString());
        while (refs.executeStep()) {
            const QString parent = QString::fromUtf8(refs.getColumn(0).getText());
            if (parent != table && tables.contains(parent))
                parents[table] << parent;
        }
        refs.reset();
    }
    QStringList ordered;
    while (ordered.size() < tables.size()) {
        const qsizetype before = ordered.size();
        for (const QString &table : tables) {
            const QStringList &needed = parents.value(table);
            if (!ordered.contains(table) &&
                std::all_of(needed.cbegin(), needed.cend(), [&](const QString &p) { return ordered.contains(p); }))
                ordered << table;
        }
        // References in a circle: the rest in the schema's order.
        if (ordered.size() == before)
            for (const QString &table : tables)
                if (!ordered.contains(table))
                    ordered << table;
    }
    return ordered;
}

} // namespace

void ServerBackup::writeCopy(StoreConnection &server, const QString &part,
                             const std::function<void(const QString &)> &tableCopied)
{
    StoreConnection file(part);
    // The file is synced once, whole, by the caller; a copy that fails is removed, never used.
    file.execute(u"PRAGMA journal_mode = OFF"_s);
    file.execute(u"PRAGMA synchronous = OFF"_s);
    auto &store = DatabaseService::instance();
    store.createSchema(file);
    {
        StoreConnection::Transaction writing(file);
        file.execute(u"DELETE FROM app_settings"_s);
        for (const QString &table : DatabaseService::schemaTables()) {
            copyFromServer(server, file.sqlite(), table);
            if (tableCopied)
                tableCopied(table);
        }
        keepIdsHandedOut(server, file);
        writing.commit();
    }
    // The kept sums are made from the rows, as a restore makes them.
    store.completeSchema(file);
    const QString verdict = file.scalar(u"PRAGMA quick_check"_s).toString();
    if (verdict != u"ok"_s)
        throw StoreError(u"The copy is damaged: "_s + verdict);
    const Rows orphans = file.rawQuery(u"SELECT \"table\" AS child, parent FROM pragma_foreign_key_check LIMIT 1"_s);
    if (!orphans.isEmpty())
        throw StoreError(u"The server's data has rows of the table \"%1\" that refer to rows of \"%2\" it does not "
                         "have."_s.arg(orphans.first().toText(u"child"_s), orphans.first().toText(u"parent"_s)));
}

void ServerBackup::writeCopy(const QString &serverUrl, const QString &part,
                             const std::function<void(const QString &)> &tableCopied)
{
    // A connection of the copy's own, so that the state it reads is one of committed data
    // alone, whatever the store's connection is doing.
    StoreConnection server(serverUrl);
    // One state of the server's data, whatever the other counters commit meanwhile.
    StoreConnection::Transaction snapshot(server);
    server.executeNative(u"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"_s);
    writeCopy(server, part, tableCopied);
}

void ServerBackup::replaceData(StoreConnection &server, const QString &checked,
                               const std::function<void()> &beforeReplacing, const std::function<void()> &beforeCommit)
{
    SQLite::Database file(QFile::encodeName(checked).toStdString(), SQLite::OPEN_READONLY);
    const QStringList tables = parentsFirst(file, DatabaseService::schemaTables() + PostgresSchema::keptTables());
    const QString all = tables.join(u", "_s);
    server.transaction([&](StoreConnection &db) {
        // The other counters wait, to read as to write, until the data is whole again.
        db.executeNative(u"LOCK TABLE "_s + all + u" IN ACCESS EXCLUSIVE MODE"_s);
        if (beforeReplacing)
            beforeReplacing();
        // The references are checked once every table is in, each at once against the table it
        // names rather than row by row (a five-year history has millions of references): they are
        // taken off for the replacement and put back as they were. The program's triggers (the
        // kept sums, a close kept as written) stay out of it too: its kept sums come with its
        // rows and are checked below.
        QStringList dropped;
        QStringList restored;
        db.forEachStep(u"SELECT 'ALTER TABLE ' || t || ' DROP CONSTRAINT ' || quote_ident(conname), 'ALTER TABLE ' || "
                       "t || ' ADD CONSTRAINT ' || quote_ident(conname) || ' ' || pg_get_constraintdef(oid) FROM "
                       "(SELECT CAST(CAST(conrelid AS regclass) AS TEXT) AS t, conname, oid FROM pg_constraint "
                       "WHERE contype = 'f') AS c WHERE t = ANY(CAST(? AS TEXT[])) ORDER BY t, conname"_s,
                       {QVariant(u"{"_s + tables.join(u',') + u"}"_s)}, [&](const StepRow &row) {
                           dropped << row.text(0);
                           restored << row.text(1);
                       });
        for (const QString &statement : std::as_const(dropped))
            db.executeNative(statement);
        for (const QString &table : tables)
            db.executeNative(u"ALTER TABLE %1 DISABLE TRIGGER USER"_s.arg(table));
        for (auto table = tables.crbegin(); table != tables.crend(); ++table)
            db.rawDelete(u"DELETE FROM "_s + *table);
        for (const QString &table : tables) {
            try {
                copyToServer(file, db, table);
            } catch (const StoreError &e) {
                throw StoreError(u"The rows of the table \"%1\" do not fit the server's: %2"_s.arg(table, e.message()),
                                 e.code());
            }
        }
        for (const QString &table : tables)
            db.executeNative(u"ALTER TABLE %1 ENABLE TRIGGER USER"_s.arg(table));
        // The data version, which a file keeps in its header, among the server's settings.
        db.rawDelete(u"DELETE FROM app_settings WHERE key = 'schema_version'"_s);
        db.setUserVersion(DatabaseService::SchemaVersion);
        for (const QString &statement : PostgresSchema::resetIdentities())
            db.executeNative(statement);
        // Ids the backup's shop had handed out beyond its rows are not given out again.
        if (file.tableExists("sqlite_sequence")) {
            SQLite::Statement used(file, "SELECT s.name, s.seq FROM sqlite_sequence s WHERE typeof(s.seq) = 'integer'");
            const QStringList own = DatabaseService::schemaTables();
            while (used.executeStep()) {
                const QString table = QString::fromUtf8(used.getColumn(0).getText());
                if (!own.contains(table))
                    continue;
                db.scalar(
                    u"SELECT setval(pg_get_serial_sequence(?, 'id'), ?, false) WHERE ? > (SELECT COALESCE(MAX(id), "
                    "0) FROM %1)"_s.arg(table),
                    {table, qint64(used.getColumn(1).getInt64()) + 1, qint64(used.getColumn(1).getInt64())});
            }
        }
        if (const QVariant odd = db.scalar(ServerInit::keptSumsAtOddsSql()); !odd.isNull())
            throw StoreError(u"The kept sums of the backup do not agree with its rows (%1)."_s.arg(odd.toString()));
        for (const QString &statement : std::as_const(restored)) {
            try {
                db.executeNative(statement);
            } catch (const StoreError &e) {
                throw StoreError(u"The backup has rows that refer to rows it does not have: "_s + e.message(),
                                 e.code());
            }
        }
        // Every counter reads its lists again.
        for (const QString &table : tables)
            db.noteWholeTable(table);
        if (beforeCommit)
            beforeCommit();
    });
}
