#include "services/server_init.h"

#include "models/store_error.h"
#include "services/backup_service.h"
#include "services/database_service.h"
#include "services/postgres_schema.h"
#include "utils/money.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What libpq said, on one line.
QString pqMessage(PGconn *conn)
{
    return QString::fromUtf8(PQerrorMessage(conn)).simplified();
}

QString describe(PGconn *conn)
{
    const QString host = QString::fromUtf8(PQhost(conn));
    const QString where = host.startsWith(u'/') ? u"the socket folder "_s + host : host;
    return u"%1 (port %2, database \"%3\", user \"%4\")"_s.arg(
        where, QString::fromUtf8(PQport(conn)), QString::fromUtf8(PQdb(conn)), QString::fromUtf8(PQuser(conn)));
}

} // namespace

ServerLink::ServerLink(const QString &url)
{
    if (!url.startsWith(u"postgresql://"_s) && !url.startsWith(u"postgres://"_s))
        throw StoreError(u"The shop's server is named by a URL postgresql://…, not \"%1\"."_s.arg(url));
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(url.toUtf8().constData(), &error);
    if (!options) {
        const QString reason = error ? QString::fromUtf8(error).simplified() : u"it cannot be read"_s;
        PQfreemem(error);
        throw StoreError(u"The server's URL is not valid: "_s + reason);
    }
    bool password = false;
    for (PQconninfoOption *o = options; o->keyword; ++o)
        password = password || (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val);
    PQconninfoFree(options);
    if (password)
        throw StoreError(u"The server's URL holds a password; a password is never given on the command line. Put "
                         "it in ~/.pgpass (a line host:port:database:user:password, the file readable by you "
                         "alone: chmod 600 ~/.pgpass) and give the URL without it."_s);

    // A server that does not answer (a machine switched off, a cable pulled) is given up on
    // after a while rather than waited for; a connect_timeout in the URL wins.
    const QByteArray conninfo = url.toUtf8();
    const char *const keywords[] = {"connect_timeout", "dbname", nullptr};
    const char *const values[] = {"10", conninfo.constData(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, /*expand_dbname=*/1);
    if (PQstatus(conn_) == CONNECTION_OK) {
        // Text is exchanged as UTF-8 and times read in UTC whatever the server's own settings.
        PQsetClientEncoding(conn_, "UTF8");
        execute(u"SET TIME ZONE 'UTC'"_s);
        return;
    }
    const QString reason = pqMessage(conn_);
    const QString where = describe(conn_);
    const bool asked = PQconnectionNeedsPassword(conn_);
    const QString database = QString::fromUtf8(PQdb(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    if (asked)
        throw StoreError(u"The server at %1 asks for a password and ~/.pgpass gives none for it: add a line "
                         "host:port:database:user:password to ~/.pgpass (chmod 600 ~/.pgpass)."_s.arg(where));
    if (reason.contains(u"database \""_s) && reason.contains(u"does not exist"_s))
        throw StoreError(u"The server at %1 has no such database: make it with createdb --template=template0 "
                         "--encoding=UTF8 --locale=C %2"_s.arg(where, database));
    if (reason.contains(u"authentication failed"_s) || reason.contains(u"pg_hba.conf"_s) ||
        reason.contains(u"does not exist"_s) || reason.contains(u"permission denied"_s))
        throw StoreError(u"The server at %1 refused the login: %2"_s.arg(where, reason));
    throw StoreError(u"The shop's server cannot be reached at %1: %2"_s.arg(where, reason));
}

ServerLink::~ServerLink()
{
    if (conn_)
        PQfinish(conn_);
}

QList<QVariantList> ServerLink::query(const QString &sql, const QVariantList &args)
{
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
    texts.reserve(args.size());
    for (const QVariant &arg : args) {
        if (arg.isNull()) {
            texts.emplace_back();
            values.push_back(nullptr);
            continue;
        }
        texts.push_back(arg.typeId() == QMetaType::Double
                            ? QByteArray::number(arg.toDouble(), 'g', QLocale::FloatingPointShortest)
                            : arg.toString().toUtf8());
        values.push_back(texts.back().constData());
    }
    PGresult *result =
        PQexecParams(conn_, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const QString reason = QString::fromUtf8(PQresultErrorMessage(result)).simplified();
        PQclear(result);
        throw StoreError(reason);
    }
    QList<QVariantList> rows;
    for (int r = 0; r < PQntuples(result); ++r) {
        QVariantList row;
        for (int c = 0; c < PQnfields(result); ++c)
            row << (PQgetisnull(result, r, c) ? QVariant() : QVariant(QString::fromUtf8(PQgetvalue(result, r, c))));
        rows << row;
    }
    PQclear(result);
    return rows;
}

QVariant ServerLink::scalar(const QString &sql, const QVariantList &args)
{
    const QList<QVariantList> rows = query(sql, args);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

void ServerLink::execute(const QString &sql, const QVariantList &args)
{
    query(sql, args);
}

void ServerLink::copyIn(const QString &copySql, const std::function<bool(QByteArray &)> &next)
{
    PGresult *start = PQexec(conn_, copySql.toUtf8().constData());
    const bool started = PQresultStatus(start) == PGRES_COPY_IN;
    const QString refused = QString::fromUtf8(PQresultErrorMessage(start)).simplified();
    PQclear(start);
    if (!started)
        throw StoreError(refused);
    QByteArray buffer;
    bool more = true;
    while (more) {
        buffer.clear();
        more = next(buffer);
        if (!buffer.isEmpty() && PQputCopyData(conn_, buffer.constData(), int(buffer.size())) != 1)
            throw StoreError(pqMessage(conn_));
    }
    if (PQputCopyEnd(conn_, nullptr) != 1)
        throw StoreError(pqMessage(conn_));
    QString failure;
    while (PGresult *result = PQgetResult(conn_)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && failure.isEmpty())
            failure = QString::fromUtf8(PQresultErrorMessage(result)).simplified();
        PQclear(result);
    }
    if (!failure.isEmpty())
        throw StoreError(failure);
}

namespace {

// One value of an SQLite row in COPY's text form.
void appendCopyValue(QByteArray &out, SQLite::Column column)
{
    switch (column.getType()) {
    case SQLITE_NULL:
        out += "\\N";
        break;
    case SQLITE_INTEGER:
        out += QByteArray::number(qint64(column.getInt64()));
        break;
    case SQLITE_FLOAT:
        out += QByteArray::number(column.getDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(column.getBlob());
        out += "\\\\x" + QByteArray::fromRawData(bytes, column.getBytes()).toHex();
        break;
    }
    default: {
        const char *text = column.getText();
        const int size = column.getBytes();
        for (int i = 0; i < size; ++i) {
            switch (text[i]) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += text[i];
            }
        }
    }
    }
}

// Copies the rows of `table` from the SQLite store into the server's table of the same name
// and columns; gives the number of rows.
qint64 copyTable(SQLite::Database &source, ServerLink &link, const QString &table)
{
    QStringList columns;
    {
        SQLite::Statement info(source, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
        info.bind(1, table.toStdString());
        while (info.executeStep())
            columns << u'"' + QString::fromUtf8(info.getColumn(0).getText()) + u'"';
    }
    const QString list = columns.join(u", "_s);
    SQLite::Statement rows(source, QString(u"SELECT "_s + list + u" FROM \""_s + table + u'"').toStdString());
    qint64 count = 0;
    link.copyIn(u"COPY %1 (%2) FROM STDIN"_s.arg(table, list), [&](QByteArray &out) {
        // About a megabyte at a time.
        while (out.size() < (1 << 20)) {
            if (!rows.executeStep())
                return false;
            for (int c = 0; c < rows.getColumnCount(); ++c) {
                if (c > 0)
                    out += '\t';
                appendCopyValue(out, rows.getColumn(c));
            }
            out += '\n';
            ++count;
        }
        return true;
    });
    return count;
}

// Why the database cannot take a new store, or nothing.
QString unfit(ServerLink &link)
{
    const QList<QVariantList> facts =
        link.query(u"SELECT pg_encoding_to_char(encoding), datcollate, datctype FROM pg_database "
                   "WHERE datname = current_database()"_s);
    const QString database = link.scalar(u"SELECT current_database()"_s).toString();
    const QString remedy =
        u" Make it with: createdb --template=template0 --encoding=UTF8 --locale=C %1"_s.arg(database);
    if (!facts.isEmpty()) {
        const QVariantList &f = facts.first();
        if (f.at(0).toString() != u"UTF8"_s)
            return u"The database \"%1\" keeps text as %2; Quorvel needs UTF8."_s.arg(database, f.at(0).toString()) +
                   remedy;
        const auto byteWise = [](const QString &locale) { return locale == u"C"_s || locale == u"POSIX"_s; };
        if (!byteWise(f.at(1).toString()) || !byteWise(f.at(2).toString()))
            return u"The database \"%1\" sorts text by the locale %2; Quorvel sorts it as its data files do, "
                   "letter by letter (the locale C)."_s.arg(database, f.at(1).toString()) +
                   remedy;
    }
    if (!link.scalar(u"SELECT to_regclass('public.app_settings')"_s).isNull()) {
        const QVariant version = link.scalar(u"SELECT value FROM app_settings WHERE key = 'schema_version'"_s);
        return u"The database \"%1\" already holds a Quorvel store (data version %2); it was left as it was."_s.arg(
            database, version.isNull() ? u"unknown"_s : version.toString());
    }
    const QVariant other =
        link.scalar(u"SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                    "WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                    "ORDER BY c.relname LIMIT 1"_s);
    if (!other.isNull())
        return u"The database \"%1\" is not empty: it holds the table \"%2\". Give Quorvel a database of its own; "
               "it was left as it was."_s.arg(database, other.toString());
    return {};
}

} // namespace

QString ServerInit::keptSumsAtOddsSql()
{
    const QString paise = QString(paiseSql(u"amount"_s)).replace(u" AS INTEGER)"_s, u" AS BIGINT)"_s);
    // The kept figures add up the same numbers in another order: equal within a rounding residue.
    const QString off = u"abs(%1 - %2) > 1e-9 * greatest(1.0, abs(%2))"_s;
    // Stock per item: its lots, what was sold of them less what buyers brought back, its sales
    // without a lot, returns to the supplier and damage, as the kept sums add them up.
    const QString stock =
        u"SELECT 'item_stock_sums ' || i.id FROM items i "
        "LEFT JOIN (SELECT item_id, SUM(quantity) AS quantity, SUM(loss_qty) AS loss_qty FROM purchases "
        "GROUP BY item_id) p ON p.item_id = i.id "
        "LEFT JOIN (SELECT item_id, SUM(q) AS q FROM (SELECT l.item_id, s.quantity AS q FROM sales s "
        "JOIN purchases l ON l.id = s.purchase_id UNION ALL SELECT item_id, quantity FROM sales WHERE purchase_id IS "
        "NULL UNION ALL SELECT l.item_id, -r.quantity FROM sale_return_lines r JOIN purchases l ON l.id = "
        "r.purchase_id) sold GROUP BY item_id) s ON s.item_id = i.id "
        "LEFT JOIN (SELECT l.item_id, SUM(r.return_qty) AS q FROM purchase_returns r JOIN purchases l ON l.id = "
        "r.purchase_id GROUP BY l.item_id) r ON r.item_id = i.id "
        "LEFT JOIN item_stock_sums k ON k.item_id = i.id "
        "WHERE k.item_id IS NULL OR "_s +
        off.arg(u"k.quantity"_s, u"COALESCE(p.quantity, 0)"_s) + u" OR "_s +
        off.arg(u"k.sold_qty"_s, u"COALESCE(s.q, 0)"_s) + u" OR "_s +
        off.arg(u"k.return_qty"_s, u"COALESCE(r.q, 0)"_s) + u" OR "_s +
        off.arg(u"k.loss_qty"_s, u"COALESCE(p.loss_qty, 0)"_s);
    // Each buyer's dues: sales on credit less refunds to the account, and payments received.
    const QString dues =
        u"SELECT 'buyer_dues_sums ' || b.id FROM buyers b LEFT JOIN buyer_dues_sums k ON k.buyer_id = b.id "
        "WHERE COALESCE(k.credit_paise, 0) <> COALESCE((SELECT SUM(%1) FROM sale_payments WHERE buyer_id = b.id AND "
        "mode = 'credit'), 0) - COALESCE((SELECT SUM(amount_paise) FROM sale_return_refunds WHERE buyer_id = b.id "
        "AND mode = 'credit'), 0) OR COALESCE(k.paid_paise, 0) <> COALESCE((SELECT SUM(%1) FROM buyer_payments "
        "WHERE buyer_id = b.id), 0)"_s.arg(paise);
    // Each day's sale lines, transactions and quantity sold, and its purchases.
    const QString days =
        u"SELECT 'day_sums ' || COALESCE(k.day, s.day, p.day) FROM day_sums k "
        "FULL JOIN (SELECT sale_date AS day, COUNT(*) AS n, SUM(quantity) AS q, COUNT(DISTINCT transaction_id) AS t "
        "FROM sales GROUP BY sale_date) s "
        "ON s.day = k.day FULL JOIN (SELECT purchase_date AS day, COUNT(*) AS n FROM purchases GROUP BY "
        "purchase_date) p ON p.day = COALESCE(k.day, s.day) "
        "WHERE COALESCE(k.lines, 0) <> COALESCE(s.n, 0) OR COALESCE(k.transactions, 0) <> COALESCE(s.t, 0) OR "
        "COALESCE(k.purchases, 0) <> COALESCE(p.n, 0) OR "_s +
        off.arg(u"COALESCE(k.sold_qty, 0)"_s, u"COALESCE(s.q, 0)"_s);
    return u"("_s + stock + u") UNION ALL ("_s + dues + u") UNION ALL ("_s + days + u") LIMIT 1"_s;
}

QStringList ServerInit::run(const QString &url, const QString &fromStore)
{
    QStringList done;
    std::optional<QTemporaryDir> work;
    QString prepared;
    if (!fromStore.isEmpty()) {
        // Checked as a restore checks a backup, and made again from the program's schema.
        const BackupCheck checked = BackupService::check(fromStore);
        if (!checked.ok())
            throw StoreError(
                u"The store %1 cannot be copied: %2"_s.arg(QDir::toNativeSeparators(fromStore), checked.error));
        work.emplace();
        if (!work->isValid())
            throw StoreError(u"Cannot make a folder for the checked copy of the store: "_s + work->errorString());
        prepared = work->filePath(u"checked.db"_s);
        try {
            BackupService::buildCheckedStore(fromStore, work->filePath(u"aside.db"_s), prepared, std::nullopt);
        } catch (const StoreError &e) {
            throw StoreError(
                u"The store %1 cannot be copied: %2"_s.arg(QDir::toNativeSeparators(fromStore), e.message()));
        }
    }

    ServerLink link(url);
    if (const QString refused = unfit(link); !refused.isEmpty())
        throw StoreError(refused);
    const QString database = link.scalar(u"SELECT current_database()"_s).toString();

    link.execute(u"BEGIN"_s);
    try {
        for (const QString &statement : PostgresSchema::createStatements()) {
            try {
                link.execute(statement);
            } catch (const StoreError &e) {
                throw StoreError(u"The schema cannot be made on the server: %1 (in %2)"_s.arg(
                    e.message(), statement.left(statement.indexOf(u'(')).simplified()));
            }
        }
        if (prepared.isEmpty()) {
            done << u"Made the Quorvel store (data version %1) in the database \"%2\"."_s
                        .arg(DatabaseService::SchemaVersion)
                        .arg(database);
        } else {
            SQLite::Database source(QFile::encodeName(prepared).toStdString(), SQLite::OPEN_READONLY);
            // The rows come in table by table with their references checked at the commit,
            // and without the triggers: the kept sums are copied with the rows, then checked.
            link.execute(u"SET CONSTRAINTS ALL DEFERRED"_s);
            link.execute(u"DELETE FROM app_settings"_s);
            const QStringList kept = PostgresSchema::keptTables();
            for (const QString &table : PostgresSchema::tables())
                link.execute(u"ALTER TABLE %1 DISABLE TRIGGER USER"_s.arg(table));
            qint64 rows = 0;
            const QStringList tables = DatabaseService::schemaTables() + kept;
            for (const QString &table : tables) {
                try {
                    rows += copyTable(source, link, table);
                } catch (const StoreError &e) {
                    throw StoreError(
                        u"The rows of the table \"%1\" do not fit the server's: %2"_s.arg(table, e.message()));
                }
            }
            // The references are checked before the triggers are turned on again.
            try {
                link.execute(u"SET CONSTRAINTS ALL IMMEDIATE"_s);
            } catch (const StoreError &e) {
                throw StoreError(u"The store has rows that refer to rows it does not have: "_s + e.message());
            }
            for (const QString &table : PostgresSchema::tables())
                link.execute(u"ALTER TABLE %1 ENABLE TRIGGER USER"_s.arg(table));
            link.execute(u"INSERT INTO app_settings (key, value) VALUES ('schema_version', $1)"_s,
                         {QString::number(DatabaseService::SchemaVersion)});
            for (const QString &statement : PostgresSchema::resetIdentities())
                link.execute(statement);
            if (const QVariant odd = link.scalar(keptSumsAtOddsSql()); !odd.isNull())
                throw StoreError(u"The kept sums copied do not agree with the rows (%1)."_s.arg(odd.toString()));
            done << u"Copied %1 rows of %2 tables from %3 into the database \"%4\" (data version %5); the kept sums "
                    "were copied and agree with the rows."_s.arg(rows)
                        .arg(tables.size())
                        .arg(QDir::toNativeSeparators(fromStore), database)
                        .arg(DatabaseService::SchemaVersion);
        }
        link.execute(u"COMMIT"_s);
    } catch (...) {
        try {
            link.execute(u"ROLLBACK"_s);
        } catch (const StoreError &) {
            // The connection is gone: the server has dropped the transaction with it.
        }
        throw;
    }
    // The planner's figures of the rows copied in, and the map of pages every reader sees whole
    // (for reads from an index alone), which the server would otherwise make only some time
    // later: until then it plans the first reads blind (a receipt found by a scan of every sale).
    if (!prepared.isEmpty())
        link.execute(u"VACUUM (ANALYZE)"_s);
    return done;
}
