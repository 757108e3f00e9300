#include "services/postgres_schema.h"

#include "models/store_error.h"
#include "services/database_service.h"
#include "services/store_connection.h"

#include "services/postgres_dialect.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The functions SQLite has and PostgreSQL lacks, with SQLite's meaning on the store's text dates
// ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss", with or without a time, 'now', a Julian day number).
// qv_moment parses a date and applies the modifiers as SQLite does (a month or a year moved keeps
// the day, so a 31st runs into the next month; a day past the month's end is normalised once a
// modifier is applied) and gives NULL for text that is not a date or a modifier it does not know.
const QString CompatSql = uR"SQL(
CREATE OR REPLACE FUNCTION qv_moment(t text, mods text[]) RETURNS timestamp LANGUAGE plpgsql STABLE AS $qv$
DECLARE
    p text[];
    ts timestamp;
    m text;
    n double precision;
    unit text;
    y int;
    mo int;
    d int;
    tod interval;
BEGIN
    IF t IS NULL THEN
        RETURN NULL;
    END IF;
    -- The store's own forms are read without a regular expression (the one below costs tens of
    -- microseconds a call, and the kept totals' triggers call this for each day of a month).
    IF (length(t) = 10 AND translate(t, '0123456789', '') = '--' AND substr(t, 5, 1) = '-' AND substr(t, 8, 1) = '-')
       OR (length(t) = 19 AND translate(t, '0123456789', '') IN ('-- ::', '--T::') AND substr(t, 5, 1) = '-'
           AND substr(t, 8, 1) = '-' AND substr(t, 14, 1) = ':' AND substr(t, 17, 1) = ':') THEN
        y := substr(t, 1, 4)::int;
        mo := substr(t, 6, 2)::int;
        d := substr(t, 9, 2)::int;
        IF y < 1 OR mo < 1 OR mo > 12 OR d < 1 OR d > 31 THEN
            RETURN NULL;
        END IF;
        IF length(t) = 10 THEN
            ts := make_timestamp(y, mo, 1, 0, 0, 0) + (d - 1) * interval '1 day';
        ELSE
            -- SQLite takes an hour of 24 too.
            IF substr(t, 12, 2)::int > 24 OR substr(t, 15, 2)::int > 59 OR substr(t, 18, 2)::int > 59 THEN
                RETURN NULL;
            END IF;
            ts := make_timestamp(y, mo, 1, 0, 0, 0) + (d - 1) * interval '1 day'
                  + make_interval(hours => substr(t, 12, 2)::int, mins => substr(t, 15, 2)::int,
                                  secs => substr(t, 18, 2)::int);
        END IF;
    ELSIF lower(t) = 'now' THEN
        ts := date_trunc('milliseconds', now() AT TIME ZONE 'UTC');
    ELSIF t ~ '^[0-9]+(\.[0-9]*)?$' THEN
        ts := timestamp '1970-01-01' + ((t::double precision - 2440587.5) * 86400.0) * interval '1 second';
    ELSE
        p := regexp_match(t, '^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2}(?:\.[0-9]*)?))? *(Z|[+-][0-9]{2}:[0-9]{2})?)?$');
        IF p IS NULL THEN
            RETURN NULL;
        END IF;
        y := p[1]::int;
        mo := p[2]::int;
        d := p[3]::int;
        IF y < 1 OR mo < 1 OR mo > 12 OR d < 1 OR d > 31 OR coalesce(p[4]::int, 0) > 24
           OR coalesce(p[5]::int, 0) > 59 OR coalesce(p[6]::numeric, 0) >= 60 THEN
            RETURN NULL;
        END IF;
        ts := make_timestamp(y, mo, 1, 0, 0, 0) + (d - 1) * interval '1 day'
              + make_interval(hours => coalesce(p[4]::int, 0), mins => coalesce(p[5]::int, 0),
                              secs => coalesce(p[6]::double precision, 0));
        IF p[7] IS NOT NULL AND p[7] <> 'Z' THEN
            ts := ts - (CASE WHEN left(p[7], 1) = '-' THEN -1 ELSE 1 END)
                       * (substr(p[7], 2, 2)::int * interval '1 hour' + substr(p[7], 5, 2)::int * interval '1 minute');
        END IF;
    END IF;
    FOREACH m IN ARRAY coalesce(mods, '{}'::text[]) LOOP
        IF m IS NULL THEN
            RETURN NULL;
        END IF;
        m := lower(trim(m));
        IF m = 'start of day' THEN
            ts := date_trunc('day', ts);
        ELSIF m = 'start of month' THEN
            ts := date_trunc('month', ts);
        ELSIF m = 'start of year' THEN
            ts := date_trunc('year', ts);
        ELSIF m ~ '^weekday [0-6]$' THEN
            ts := ts + ((substr(m, 9)::int - extract(dow FROM ts)::int + 7) % 7) * interval '1 day';
        ELSIF m = 'localtime' THEN
            ts := (ts AT TIME ZONE 'UTC') AT TIME ZONE current_setting('TimeZone');
        ELSIF m = 'utc' THEN
            ts := (ts AT TIME ZONE current_setting('TimeZone')) AT TIME ZONE 'UTC';
        ELSE
            -- "+N days" and its like, the common whole numbers without a regular expression.
            p := string_to_array(m, ' ');
            IF cardinality(p) = 2 AND translate(left(p[1], 1), '+-0123456789', '') = ''
               AND translate(substr(p[1], 2), '0123456789', '') = '' AND length(p[1]) BETWEEN 1 AND 9 AND rtrim(p[2], 's') IN ('day', 'hour', 'minute', 'second', 'month', 'year')
               AND (p[2] = rtrim(p[2], 's') OR p[2] = rtrim(p[2], 's') || 's') AND p[1] NOT IN ('+', '-') THEN
                p[2] := rtrim(p[2], 's');
            ELSE
                p := regexp_match(m, '^([+-]?(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)) *(day|hour|minute|second|month|year)s?$');
                IF p IS NULL THEN
                    RETURN NULL;
                END IF;
            END IF;
            n := p[1]::double precision;
            unit := p[2];
            IF unit IN ('month', 'year') THEN
                y := extract(year FROM ts)::int;
                mo := extract(month FROM ts)::int;
                d := extract(day FROM ts)::int;
                tod := ts - date_trunc('day', ts);
                IF unit = 'year' THEN
                    y := y + trunc(n)::int;
                ELSE
                    mo := mo - 1 + trunc(n)::int;
                    y := y + floor(mo / 12.0)::int;
                    mo := ((mo % 12) + 12) % 12 + 1;
                END IF;
                IF y < 1 OR y > 9999 THEN
                    RETURN NULL;
                END IF;
                ts := make_timestamp(y, mo, 1, 0, 0, 0) + (d - 1) * interval '1 day' + tod;
                IF n <> trunc(n) THEN
                    ts := ts + (n - trunc(n)) * (CASE unit WHEN 'month' THEN 30 ELSE 365 END) * interval '1 day';
                END IF;
            ELSE
                ts := ts + n * ('1 ' || unit)::interval;
            END IF;
        END IF;
    END LOOP;
    RETURN ts;
END
$qv$;

-- Without a modifier SQLite keeps a date's day as written (a 30th of February too).
CREATE OR REPLACE FUNCTION qv_as_written(t text, mods text[]) RETURNS boolean LANGUAGE sql IMMUTABLE AS $qv$
SELECT cardinality(mods) = 0 AND substr(t, 5, 1) = '-' AND substr(t, 8, 1) = '-'
       AND (length(t) IN (10, 19) OR t !~ '([0-9]Z|[+-][0-9]{2}:[0-9]{2})$')
$qv$;

CREATE OR REPLACE FUNCTION qv_date(t text, VARIADIC mods text[]) RETURNS text LANGUAGE sql STABLE AS $qv$
SELECT CASE WHEN qv_as_written(t, mods) THEN CASE WHEN qv_moment(t, mods) IS NOT NULL THEN left(t, 10) END
            ELSE to_char(qv_moment(t, mods), 'YYYY-MM-DD') END
$qv$;
CREATE OR REPLACE FUNCTION qv_date(t text) RETURNS text LANGUAGE sql STABLE AS $qv$
SELECT qv_date(t, VARIADIC '{}'::text[])
$qv$;

CREATE OR REPLACE FUNCTION qv_datetime(t text, VARIADIC mods text[]) RETURNS text LANGUAGE sql STABLE AS $qv$
SELECT CASE WHEN qv_as_written(t, mods) THEN CASE WHEN qv_moment(t, mods) IS NOT NULL THEN left(t, 10) || ' ' ||
                CASE length(t) WHEN 10 THEN '00:00:00' WHEN 16 THEN substr(t, 12, 5) || ':00' ELSE substr(t, 12, 8) END END
            ELSE to_char(qv_moment(t, mods), 'YYYY-MM-DD HH24:MI:SS') END
$qv$;
CREATE OR REPLACE FUNCTION qv_datetime(t text) RETURNS text LANGUAGE sql STABLE AS $qv$
SELECT qv_datetime(t, VARIADIC '{}'::text[])
$qv$;

CREATE OR REPLACE FUNCTION qv_julianday(t text, VARIADIC mods text[]) RETURNS double precision LANGUAGE sql STABLE AS $qv$
SELECT extract(epoch FROM qv_moment(t, mods))::double precision / 86400.0 + 2440587.5
$qv$;
CREATE OR REPLACE FUNCTION qv_julianday(t text) RETURNS double precision LANGUAGE sql STABLE AS $qv$
SELECT qv_julianday(t, VARIADIC '{}'::text[])
$qv$;

CREATE OR REPLACE FUNCTION qv_strftime(f text, t text, VARIADIC mods text[]) RETURNS text LANGUAGE plpgsql STABLE AS $qv$
DECLARE
    ts timestamp := qv_moment(t, mods);
    out text := '';
    i int := 1;
    c text;
BEGIN
    IF ts IS NULL OR f IS NULL THEN
        RETURN NULL;
    END IF;
    WHILE i <= length(f) LOOP
        c := substr(f, i, 1);
        IF c <> '%' OR i = length(f) THEN
            out := out || c;
        ELSE
            i := i + 1;
            c := substr(f, i, 1);
            out := out || CASE c
                WHEN 'd' THEN to_char(ts, 'DD')
                WHEN 'f' THEN to_char(ts, 'SS.MS')
                WHEN 'H' THEN to_char(ts, 'HH24')
                WHEN 'j' THEN to_char(ts, 'DDD')
                WHEN 'J' THEN (extract(epoch FROM ts)::double precision / 86400.0 + 2440587.5)::text
                WHEN 'm' THEN to_char(ts, 'MM')
                WHEN 'M' THEN to_char(ts, 'MI')
                WHEN 's' THEN floor(extract(epoch FROM ts))::bigint::text
                WHEN 'S' THEN to_char(ts, 'SS')
                WHEN 'w' THEN extract(dow FROM ts)::int::text
                WHEN 'W' THEN lpad(((extract(doy FROM ts)::int + 6 - ((extract(dow FROM ts)::int + 6) % 7)) / 7)::text, 2, '0')
                WHEN 'Y' THEN to_char(ts, 'YYYY')
                WHEN '%' THEN '%'
                ELSE NULL END;
            IF out IS NULL THEN
                RETURN NULL;
            END IF;
        END IF;
        i := i + 1;
    END LOOP;
    RETURN out;
END
$qv$;
CREATE OR REPLACE FUNCTION qv_strftime(f text, t text) RETURNS text LANGUAGE sql STABLE AS $qv$
SELECT qv_strftime(f, t, VARIADIC '{}'::text[])
$qv$;

-- SQLite's round: half away from zero (PostgreSQL's round of a double rounds half to even).
CREATE OR REPLACE FUNCTION qv_round(x double precision, places integer) RETURNS double precision LANGUAGE sql IMMUTABLE AS $qv$
SELECT CASE WHEN x < 0 THEN -floor(-x * 10.0 ^ places + 0.5) / 10.0 ^ places
            ELSE floor(x * 10.0 ^ places + 0.5) / 10.0 ^ places END
$qv$;
CREATE OR REPLACE FUNCTION qv_round(x double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $qv$
SELECT qv_round(x, 0)
$qv$;
CREATE OR REPLACE FUNCTION round(x double precision, places integer) RETURNS double precision LANGUAGE sql IMMUTABLE AS $qv$
SELECT qv_round(x, places)
$qv$;

-- SQLite's TOTAL: the sum as a double, 0.0 over no rows (NULLs left out).
CREATE OR REPLACE AGGREGATE total(double precision) (SFUNC = float8pl, STYPE = double precision, INITCOND = '0')
)SQL"_s;

// Splits `text` at each `separator` outside quotes and parentheses.
QStringList splitTopLevel(const QString &text, QChar separator)
{
    QStringList parts;
    QString current;
    int depth = 0;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == separator && depth == 0) {
            parts.append(current.trimmed());
            current.clear();
            continue;
        }
        current.append(c);
    }
    if (!current.trimmed().isEmpty())
        parts.append(current.trimmed());
    return parts;
}

QString quoted(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', u"''"_s) + u'\'';
}

QString literal(const QVariant &value)
{
    if (value.isNull())
        return u"NULL"_s;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return u"'\\x"_s + QString::fromLatin1(value.toByteArray().toHex()) + u"'::bytea"_s;
    default:
        return quoted(value.toString());
    }
}

struct Schema
{
    QStringList statements;
    QStringList tables;
    QStringList identityTables;
};

QString translated(const QString &sql)
{
    return PostgresDialect::translate(sql);
}

// SQLite's text defaults of the current moment, as the same "yyyy-MM-dd HH:mm:ss" text in UTC.
QString defaults(QString rest)
{
    static const QRegularExpression now(u"DEFAULT\\s+(CURRENT_TIMESTAMP|\\(\\s*datetime\\(\\s*'now'\\s*\\)\\s*\\))"_s,
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression today(u"DEFAULT\\s+(CURRENT_DATE|\\(\\s*date\\(\\s*'now'\\s*\\)\\s*\\))"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression time(u"DEFAULT\\s+CURRENT_TIME\\b"_s, QRegularExpression::CaseInsensitiveOption);
    rest.replace(now, u"DEFAULT to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')"_s);
    rest.replace(today, u"DEFAULT to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD')"_s);
    rest.replace(time, u"DEFAULT to_char(now() AT TIME ZONE 'UTC', 'HH24:MI:SS')"_s);
    return rest;
}

struct Table
{
    QString sql;
    QSet<QString> parents;
    bool identity = false;
};

// Tables whose ids are printed as the numbers of their documents (a close is "Z-" and its id).
// SQLite gives such an id again when the write that took it is rolled back; a PostgreSQL
// sequence would not, leaving a gap in the numbers. Their ids are numbered by a trigger instead,
// one writer at a time.
const QStringList NumberedTables{u"day_closes"_s};

QStringList numbered(const QString &table)
{
    const QString function = u"qv_number_"_s + table;
    return {
        u"CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $qv$\nBEGIN\n    IF NEW.id IS NULL THEN\n"
        "        PERFORM pg_advisory_xact_lock(hashtext('%2'));\n"
        "        SELECT COALESCE(MAX(id), 0) + 1 INTO NEW.id FROM %2;\n    END IF;\n    RETURN NEW;\nEND\n$qv$"_s.arg(
            function, table),
        // Named to run before the table's other BEFORE INSERT triggers (PostgreSQL runs them
        // in the order of their names).
        u"CREATE TRIGGER %1_0_numbered BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION %2()"_s.arg(table, function)};
}

Table table(const QString &name, const QString &sqliteSql, const QSet<QString> &nocase)
{
    Table t;
    const qsizetype open = sqliteSql.indexOf(u'(');
    const qsizetype close = sqliteSql.lastIndexOf(u')');
    static const QRegularExpression column(u"^\"?(\\w+)\"?(?:\\s+(INTEGER|INT|REAL|TEXT|BLOB|NUMERIC)\\b)?(.*)$"_s,
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression constraint(u"^(CHECK|PRIMARY\\s+KEY|UNIQUE|FOREIGN\\s+KEY|CONSTRAINT)\\b"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression primary(u"\\bPRIMARY\\s+KEY(\\s+AUTOINCREMENT)?"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression collate(u"\\s*COLLATE\\s+NOCASE\\b"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression references(u"\\bREFERENCES\\s+\"?(\\w+)\"?"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression deferrable(u"(\\bREFERENCES\\s+\"?\\w+\"?\\s*(?:\\([^)]*\\))?(?:\\s+ON\\s+(?:"
                                               u"DELETE|UPDATE)\\s+(?:SET\\s+NULL|SET\\s+DEFAULT|"
                                               "CASCADE|RESTRICT|NO\\s+ACTION))*)"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList parts;
    for (const QString &part : splitTopLevel(sqliteSql.mid(open + 1, close - open - 1), u',')) {
        for (auto it = references.globalMatch(part); it.hasNext();) {
            const QString parent = it.next().captured(1);
            if (parent != name)
                t.parents.insert(parent);
        }
        if (constraint.match(part).hasMatch()) {
            parts << part;
            continue;
        }
        const auto m = column.match(part);
        const QString columnName = m.captured(1);
        const QString sqliteType = m.captured(2).toUpper();
        QString rest = defaults(m.captured(3));
        const bool caseless = rest.contains(collate) || nocase.contains(columnName);
        rest.remove(collate);
        QString type;
        if (sqliteType == u"INTEGER"_s || sqliteType == u"INT"_s)
            type = u"BIGINT"_s;
        else if (sqliteType == u"REAL"_s)
            type = u"DOUBLE PRECISION"_s;
        else if (sqliteType == u"TEXT"_s)
            type = caseless ? u"CITEXT"_s : u"TEXT"_s;
        else if (sqliteType == u"BLOB"_s)
            type = u"BYTEA"_s;
        else if (sqliteType == u"NUMERIC"_s)
            type = u"NUMERIC"_s;
        else
            type = u"TEXT"_s;
        if (const auto pk = primary.match(rest); pk.hasMatch()) {
            // SQLite numbers the rows of an integer key itself: the table's id an identity.
            if (type == u"BIGINT"_s && (pk.hasCaptured(1) || columnName == u"id"_s)) {
                t.identity = !NumberedTables.contains(name);
                if (t.identity)
                    type = u"BIGINT GENERATED BY DEFAULT AS IDENTITY"_s;
                rest.replace(pk.capturedStart(), pk.capturedLength(), u"PRIMARY KEY"_s);
            }
        }
        // Deferrable, so that a copy may bring in a table before the ones it refers to; checked
        // at each statement all the same unless a transaction defers them.
        rest.replace(deferrable, u"\\1 DEFERRABLE"_s);
        parts << QString(columnName + u' ' + type + rest).trimmed();
    }
    t.sql = u"CREATE TABLE "_s + name + u" (\n    "_s + parts.join(u",\n    "_s) + u"\n)"_s;
    return t;
}

QString index(const QString &sqliteSql)
{
    static const QRegularExpression collate(u"\\s*COLLATE\\s+NOCASE\\b"_s, QRegularExpression::CaseInsensitiveOption);
    return QString(sqliteSql).remove(collate);
}

// A SQLite trigger as a PL/pgSQL function and a trigger calling it for each row, with the same
// timing, event and condition, its statements the SQLite trigger's own passed through the
// translator. A condition with a query in it (which PostgreSQL's WHEN cannot hold) is checked
// inside the function.
QStringList trigger(const QString &sqliteSql)
{
    static const QRegularExpression shape(
        u"^CREATE\\s+TRIGGER\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?\"?(\\w+)\"?\\s+(BEFORE|AFTER)\\s+"
        "(INSERT|DELETE|UPDATE(?:\\s+OF\\s+[\\w\\s,]+?)?)\\s+ON\\s+\"?(\\w+)\"?\\s+(?:FOR\\s+EACH\\s+ROW\\s+)?"
        "(?:WHEN\\s+(.*?)\\s+)?BEGIN\\s+(.*)\\s*END$"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression raise(
        u"^SELECT\\s+RAISE\\s*\\(\\s*ABORT\\s*,\\s*'((?:[^']|'')*)'\\s*\\)(?:\\s+WHERE\\s+(.*))?$"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression select(u"^SELECT\\b"_s, QRegularExpression::CaseInsensitiveOption);
    const auto m = shape.match(sqliteSql.trimmed());
    if (!m.hasMatch())
        throw StoreError(u"The trigger cannot be written for PostgreSQL: "_s + sqliteSql);
    const QString name = m.captured(1);
    const QString timing = m.captured(2).toUpper();
    const QString event = m.captured(3).simplified();
    const QString table = m.captured(4);
    const QString when = m.captured(5).trimmed();
    QStringList body;
    for (const QString &statement : splitTopLevel(m.captured(6), u';')) {
        if (const auto r = raise.match(statement); r.hasMatch()) {
            // RAISE takes % as a placeholder.
            const QString message = u"RAISE EXCEPTION '%1';"_s.arg(QString(r.captured(1)).replace(u"%"_s, u"%%"_s));
            body << (r.captured(2).isEmpty()
                         ? message
                         : u"IF "_s + translated(r.captured(2)) + u" THEN "_s + message + u" END IF;"_s);
        } else {
            QString sql = translated(statement);
            if (select.match(sql).hasMatch())
                sql = u"PERFORM"_s + sql.mid(6);
            body << sql + u';';
        }
    }
    const QString condition = when.isEmpty() ? QString() : translated(when);
    const bool inBody =
        condition.contains(QRegularExpression(u"\\bSELECT\\b"_s, QRegularExpression::CaseInsensitiveOption));
    const QString result = timing == u"AFTER"_s ? u"NULL"_s : event == u"DELETE"_s ? u"OLD"_s : u"NEW"_s;
    QString code = u"    "_s + body.join(u"\n    "_s);
    if (inBody)
        code = u"    IF NOT ("_s + condition + u") THEN\n        RETURN "_s + result + u";\n    END IF;\n"_s + code;
    const QString function = name + u"_fn"_s;
    return {u"CREATE FUNCTION "_s + function + u"() RETURNS trigger LANGUAGE plpgsql AS $qv$\nBEGIN\n"_s + code +
                u"\n    RETURN "_s + result + u";\nEND\n$qv$"_s,
            u"CREATE TRIGGER "_s + name + u' ' + timing + u' ' + event + u" ON "_s + table + u" FOR EACH ROW "_s +
                (condition.isEmpty() || inBody ? QString() : u"WHEN ("_s + condition + u") "_s) +
                u"EXECUTE FUNCTION "_s + function + u"()"_s};
}

// SQLite runs a row's triggers as the row is written; PostgreSQL runs them after the whole
// statement, each seeing every row of it. The kept figures are added up again from the rows, so
// they come out the same, but for the day's count of transactions, kept by steps of one: after
// a statement that wrote several lines of sales it is counted again for the days they touched.
QStringList recountTransactions()
{
    const QString recount =
        u"UPDATE day_sums d SET transactions = (SELECT COUNT(DISTINCT s.transaction_id) FROM sales s "
        "WHERE s.sale_date = d.day) WHERE d.day IN (%1)"_s;
    const QString several = u"(SELECT COUNT(*) FROM (SELECT 1 FROM %1 LIMIT 2) AS two) > 1"_s;
    QStringList statements;
    const struct
    {
        const char16_t *event;
        const char16_t *tables;
        const char16_t *rows;
        const char16_t *days;
    } events[] = {
        {u"INSERT", u"NEW TABLE AS new_rows", u"new_rows", u"SELECT sale_date FROM new_rows"},
        {u"UPDATE", u"OLD TABLE AS old_rows NEW TABLE AS new_rows", u"new_rows",
         u"SELECT sale_date FROM old_rows UNION SELECT sale_date FROM new_rows"},
        {u"DELETE", u"OLD TABLE AS old_rows", u"old_rows", u"SELECT sale_date FROM old_rows"},
    };
    for (const auto &e : events) {
        const QString event = QString::fromUtf16(e.event);
        const QString function = u"qv_recount_transactions_"_s + event.toLower();
        statements << u"CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $qv$\nBEGIN\n    IF %2 THEN\n"
                      "        %3;\n    END IF;\n    RETURN NULL;\nEND\n$qv$"_s.arg(
                          function, several.arg(QString::fromUtf16(e.rows)), recount.arg(QString::fromUtf16(e.days)));
        statements << u"CREATE TRIGGER %1 AFTER %2 ON sales REFERENCING %3 FOR EACH STATEMENT EXECUTE FUNCTION %1()"_s
                          .arg(function, event, QString::fromUtf16(e.tables));
    }
    return statements;
}

Schema make()
{
    // The SQLite schema of a new store, made in memory by the code that makes it in a file.
    StoreConnection db(u":memory:"_s);
    db.execute(u"PRAGMA foreign_keys = ON"_s);
    DatabaseService::instance().createSchema(db);
    DatabaseService::instance().completeSchema(db);

    struct Object
    {
        QString type, name, table, sql;
    };
    QList<Object> objects;
    for (const Row &row : db.rawQuery(u"SELECT type, name, tbl_name, sql FROM sqlite_master "
                                      "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                      "ORDER BY rowid"_s))
        objects.append({row.toText(u"type"_s), row.toText(u"name"_s), row.toText(u"tbl_name"_s), row.toText(u"sql"_s)});

    // Texts compared without case (a NOCASE index on them) are citext, so that an equality,
    // an IN and the unique index ignore case as SQLite's NOCASE does.
    static const QRegularExpression nocaseColumn(u"\"?(\\w+)\"?\\s+COLLATE\\s+NOCASE\\b"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    QHash<QString, QSet<QString>> nocase;
    for (const Object &o : objects) {
        if (o.type != u"index"_s)
            continue;
        for (auto it = nocaseColumn.globalMatch(o.sql); it.hasNext();)
            nocase[o.table].insert(it.next().captured(1));
    }

    Schema schema;
    QHash<QString, Table> tables;
    QStringList order;
    for (const Object &o : objects) {
        if (o.type != u"table"_s)
            continue;
        tables.insert(o.name, table(o.name, o.sql, nocase.value(o.name)));
        order.append(o.name);
    }
    // Parents before the tables that refer to them (SQLite lets a table name one made later).
    QSet<QString> placed;
    std::function<void(const QString &)> place = [&](const QString &name) {
        if (placed.contains(name) || !tables.contains(name))
            return;
        placed.insert(name);
        for (const QString &parent : tables.value(name).parents)
            place(parent);
        schema.tables.append(name);
    };
    for (const QString &name : order)
        place(name);

    schema.statements << u"CREATE EXTENSION IF NOT EXISTS citext"_s;
    schema.statements << PostgresSchema::compatFunctions();
    for (const QString &name : schema.tables) {
        schema.statements << tables.value(name).sql;
        if (tables.value(name).identity)
            schema.identityTables << name;
    }
    for (const Object &o : objects) {
        if (o.type == u"index"_s)
            schema.statements << index(o.sql);
    }
    for (const Object &o : objects) {
        if (o.type == u"trigger"_s)
            schema.statements << trigger(o.sql);
    }
    if (tables.contains(u"day_sums"_s))
        schema.statements << recountTransactions();
    for (const QString &name : NumberedTables) {
        if (tables.contains(name))
            schema.statements << numbered(name);
    }
    // The rows a new store is made with, as SQLite's schema writes them.
    for (const QString &name : schema.tables) {
        QStringList columns;
        for (const Row &info : db.rawQuery(u"SELECT name FROM pragma_table_info(?) ORDER BY cid"_s, {name}))
            columns << info.toText(u"name"_s);
        for (const Row &row : db.rawQuery(u"SELECT * FROM "_s + name)) {
            QStringList values;
            for (const QString &column : std::as_const(columns))
                values << literal(row.value(column));
            schema.statements << u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(name, columns.join(u", "_s),
                                                                          values.join(u", "_s));
        }
    }
    schema.statements << u"INSERT INTO app_settings (key, value) VALUES ('schema_version', '%1')"_s.arg(
        DatabaseService::SchemaVersion);
    return schema;
}

const Schema &schema()
{
    static const Schema made = make();
    return made;
}

} // namespace

QStringList PostgresSchema::createStatements()
{
    return schema().statements + resetIdentities();
}

QStringList PostgresSchema::compatFunctions()
{
    // One statement per CREATE; the functions' bodies hold semicolons of their own.
    static const QRegularExpression comment(u"^--[^\\n]*\\n"_s, QRegularExpression::MultilineOption);
    static const QRegularExpression end(u";\\s*\\n(?=CREATE )"_s);
    QStringList statements;
    for (const QString &part : QString(CompatSql).remove(comment).split(end, Qt::SkipEmptyParts)) {
        QString statement = part.trimmed();
        if (statement.endsWith(u';'))
            statement.chop(1);
        statements << statement;
    }
    return statements;
}

QStringList PostgresSchema::tables()
{
    return schema().tables;
}

QStringList PostgresSchema::keptTables()
{
    QStringList kept;
    const QStringList own = DatabaseService::schemaTables();
    for (const QString &name : schema().tables) {
        if (!own.contains(name))
            kept << name;
    }
    return kept;
}

QStringList PostgresSchema::resetIdentities()
{
    QStringList statements;
    for (const QString &name : schema().identityTables)
        statements << u"SELECT setval(pg_get_serial_sequence('%1', 'id'), COALESCE((SELECT MAX(id) FROM %1), 0) + 1, "
                      "false)"_s.arg(name);
    return statements;
}
