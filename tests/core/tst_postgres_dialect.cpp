#include "services/postgres_dialect.h"

#include <QTest>

using namespace Qt::StringLiterals;

// SQLite's spelling of the services' statements and PostgreSQL's, as the translator writes it.
class TstPostgresDialect : public QObject
{
    Q_OBJECT

private slots:
    void translate_data()
    {
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("postgres");
        QTest::newRow("placeholders numbered") << u"SELECT * FROM items WHERE id = ? AND name = ?"_s
                                               << u"SELECT * FROM items WHERE id = $1 AND name = $2"_s;
        QTest::newRow("numbered placeholder kept") << u"SELECT ?2, ?1"_s << u"SELECT $2, $1"_s;
        QTest::newRow("placeholder in a quote left alone")
            << u"SELECT 'what?' FROM t WHERE a = ?"_s << u"SELECT 'what?' FROM t WHERE a = $1"_s;
        QTest::newRow("quoted identifier left alone") << u"SELECT \"date(\" FROM t WHERE \"is like\" = ?"_s
                                                      << u"SELECT \"date(\" FROM t WHERE \"is like\" = $1"_s;
        QTest::newRow("doubled quote inside a string")
            << u"SELECT 'it''s ? LIKE' LIKE ?"_s << u"SELECT 'it''s ? LIKE' ILIKE $1"_s;
        QTest::newRow("or ignore")
            << u"INSERT OR IGNORE INTO item_codes (item_id, code) VALUES (?, ?)"_s
            << u"INSERT INTO item_codes (item_id, code) VALUES ($1, $2) ON CONFLICT DO NOTHING"_s;
        QTest::newRow("or ignore before returning")
            << u"INSERT OR IGNORE INTO t (a) VALUES (?) RETURNING id"_s
            << u"INSERT INTO t (a) VALUES ($1) ON CONFLICT DO NOTHING RETURNING id"_s;
        QTest::newRow("or replace on the table's key")
            << u"INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)"_s
            << u"INSERT INTO app_settings (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = "
               "EXCLUDED.value"_s;
        QTest::newRow("or replace from a select")
            << u"INSERT OR REPLACE INTO buyer_dues_sums (buyer_id, credit_paise, paid_paise) SELECT ?, 1, 2;"_s
            << u"INSERT INTO buyer_dues_sums (buyer_id, credit_paise, paid_paise) SELECT $1, 1, 2 ON CONFLICT "
               "(buyer_id) DO UPDATE SET credit_paise = EXCLUDED.credit_paise, paid_paise = EXCLUDED.paid_paise;"_s;
        QTest::newRow("like without case")
            << u"SELECT id FROM items WHERE name LIKE ? ESCAPE '\\' AND code NOT LIKE 'x%'"_s
            << u"SELECT id FROM items WHERE name ILIKE $1 ESCAPE '\\' AND code NOT ILIKE 'x%'"_s;
        QTest::newRow("collate nocase dropped") << u"SELECT name FROM items ORDER BY name COLLATE NOCASE, id"_s
                                                << u"SELECT name FROM items ORDER BY name, id"_s;
        QTest::newRow("casts") << u"SELECT CAST(a AS INTEGER), CAST(b * 1.5 AS REAL), CAST(c AS TEXT)"_s
                               << u"SELECT CAST(a AS BIGINT), CAST(b * 1.5 AS DOUBLE PRECISION), CAST(c AS TEXT)"_s;
        QTest::newRow("ifnull") << u"SELECT IFNULL(SUM(qty), 0), ifnull(?, 'x')"_s
                                << u"SELECT COALESCE(SUM(qty), 0), COALESCE($1, 'x')"_s;
        QTest::newRow("two-argument max and min")
            << u"SELECT max(a, 0), MIN(b, ?) FROM t"_s << u"SELECT GREATEST(a, 0), LEAST(b, $1) FROM t"_s;
        QTest::newRow("aggregate max kept")
            << u"SELECT max(id), min(max(a, b)) FROM t"_s << u"SELECT max(id), min(GREATEST(a, b)) FROM t"_s;
        QTest::newRow("is as equality with nulls")
            << u"SELECT 1 FROM t WHERE a IS ? AND b IS NOT c"_s
            << u"SELECT 1 FROM t WHERE a IS NOT DISTINCT FROM $1 AND b IS DISTINCT FROM c"_s;
        QTest::newRow("is null kept") << u"SELECT 1 FROM t WHERE a IS NULL AND b IS NOT NULL AND c IS TRUE"_s
                                      << u"SELECT 1 FROM t WHERE a IS NULL AND b IS NOT NULL AND c IS TRUE"_s;
        QTest::newRow("date functions")
            << u"SELECT date(sold_at), strftime('%Y-%m', ?), datetime('now'), julianday(a) - julianday(b)"_s
            << u"SELECT qv_date(sold_at), qv_strftime('%Y-%m', $1), qv_datetime('now'), qv_julianday(a) - "
               "qv_julianday(b)"_s;
        QTest::newRow("group_concat")
            << u"SELECT group_concat(name), group_concat(DISTINCT code, ' / ') FROM t"_s
            << u"SELECT string_agg(CAST(name AS TEXT), ','), string_agg(DISTINCT CAST(code AS TEXT), ' / ') FROM t"_s;
        QTest::newRow("rowid") << u"SELECT rowid FROM t ORDER BY rowid"_s << u"SELECT id FROM t ORDER BY id"_s;
        QTest::newRow("no limit") << u"SELECT id FROM t LIMIT ? OFFSET ?"_s
                                  << u"SELECT id FROM t LIMIT NULLIF($1, -1) OFFSET $2"_s;
        QTest::newRow("unary plus dropped, addition kept")
            << u"SELECT a + 1 FROM t WHERE +sale_date BETWEEN ? AND ? AND (b) + ? > 0"_s
            << u"SELECT a + 1 FROM t WHERE sale_date BETWEEN $1 AND $2 AND (b) + $3 > 0"_s;
        QTest::newRow("subqueries in FROM named")
            << u"SELECT a FROM (SELECT a FROM t) JOIN (SELECT b FROM u) x ON 1 = 1 WHERE a IN (SELECT c FROM v)"_s
            << u"SELECT a FROM (SELECT a FROM t) AS qv_from1 JOIN (SELECT b FROM u) x ON 1 = 1 WHERE a IN (SELECT c FROM v)"_s;
        QTest::newRow("cross join with on is an inner join")
            << u"SELECT 1 FROM a CROSS JOIN b ON b.id = a.id CROSS JOIN c"_s
            << u"SELECT 1 FROM a INNER JOIN b ON b.id = a.id CROSS JOIN c"_s;
        QTest::newRow("json list of texts")
            << u"SELECT id FROM sales WHERE transaction_id IN (SELECT value FROM json_each(?))"_s
            << u"SELECT id FROM sales WHERE transaction_id IN (SELECT value FROM json_array_elements_text(CAST($1 AS "
               "JSON)) AS json_each(value))"_s;
        QTest::newRow("double equals") << u"SELECT 1 WHERE a == ?"_s << u"SELECT 1 WHERE a = $1"_s;
        QTest::newRow("PostgreSQL's own left as it is")
            << u"CREATE FUNCTION f() RETURNS trigger AS $$ BEGIN IF a IS b THEN x := date(?); END IF; END $$ "
               "LANGUAGE plpgsql"_s
            << u"CREATE FUNCTION f() RETURNS trigger AS $$ BEGIN IF a IS b THEN x := date(?); END IF; END $$ "
               "LANGUAGE plpgsql"_s;
    }
    void translate()
    {
        QFETCH(QString, sqlite);
        QFETCH(QString, postgres);
        QCOMPARE(PostgresDialect::translate(sqlite), postgres);
        // Again, from the cache.
        QCOMPARE(PostgresDialect::translate(sqlite), postgres);
    }
};

QTEST_GUILESS_MAIN(TstPostgresDialect)
#include "tst_postgres_dialect.moc"
