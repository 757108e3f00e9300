#include "services/database_service.h"
#include "services/postgres_dialect.h"
#include "services/postgres_schema.h"
#include "services/server_init.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The PostgreSQL schema against the SQLite one it is made from, on the server QUORVEL_TEST_PG
// names (skipped without one): its tables and columns, its triggers' kept sums and CHECKs, its
// date functions, and a SQLite store copied into it by server init.
class TestPostgresSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tablesAndColumnsAreSqlites();
    void keptSumsFollowWrites();
    void checksAndGuardsRefuseAsOnSqlite();
    void datesMeanWhatSqlitesDo_data();
    void datesMeanWhatSqlitesDo();
    void nowIsUtcText();
    void initCopiesAStore();
    void initRefusesWhatItCannotUse();
    void triggersKeepWhatSqlitesKeep();

private:
    // A new empty database on the server, made as a shop's is, and the URL naming it.
    QString freshDatabase();
    QString server_;
    QString database_;
    QString url_;
    std::unique_ptr<ServerLink> link_;
};

namespace {

QString withDatabase(const QString &server, const QString &database)
{
    return server + (server.contains(u'?') ? u"&dbname="_s : u"?dbname="_s) + database;
}

// The same SQL on a SQLite connection, first column of the first row.
QVariant sqliteValue(const QString &sql)
{
    StoreConnection db(u":memory:"_s);
    return db.scalar(sql);
}

} // namespace

void TestPostgresSchema::initTestCase()
{
    server_ = qEnvironmentVariable("QUORVEL_TEST_PG");
    if (server_.isEmpty())
        QSKIP("QUORVEL_TEST_PG names no PostgreSQL server");
}

QString TestPostgresSchema::freshDatabase()
{
    static int serial = 0;
    database_ = u"quorvel_schema_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++serial);
    ServerLink admin(server_);
    admin.execute(u"DROP DATABASE IF EXISTS %1"_s.arg(database_));
    admin.execute(
        u"CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"_s.arg(database_));
    return withDatabase(server_, database_);
}

void TestPostgresSchema::init()
{
    url_ = freshDatabase();
    link_ = std::make_unique<ServerLink>(url_);
}

void TestPostgresSchema::cleanup()
{
    link_.reset();
    if (!database_.isEmpty()) {
        ServerLink admin(server_);
        admin.execute(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(database_));
        database_.clear();
    }
}

void TestPostgresSchema::tablesAndColumnsAreSqlites()
{
    ServerInit::run(url_);
    QStringList sqlite;
    {
        StoreConnection db(u":memory:"_s);
        DatabaseService::instance().createSchema(db);
        DatabaseService::instance().completeSchema(db);
        for (const Row &row : db.rawQuery(u"SELECT m.name || '.' || c.name AS col FROM sqlite_master m, "
                                          "pragma_table_info(m.name) c WHERE m.type = 'table' AND m.name NOT LIKE "
                                          "'sqlite%' ORDER BY m.name, c.cid"_s))
            sqlite << row.toText(u"col"_s);
    }
    QStringList postgres;
    for (const QVariantList &row :
         link_->query(u"SELECT table_name || '.' || column_name FROM information_schema.columns "
                      "WHERE table_schema = 'public' ORDER BY table_name COLLATE \"C\", ordinal_position"_s))
        postgres << row.first().toString();
    QCOMPARE(postgres, sqlite);
    QCOMPARE(link_->scalar(u"SELECT value FROM app_settings WHERE key = 'schema_version'"_s).toInt(),
             DatabaseService::SchemaVersion);
    QCOMPARE(link_->scalar(u"SELECT value FROM app_settings WHERE key = 'theme'"_s).toString(), u"light"_s);
    // A text compared without case is citext: its unique index refuses a code differing in case.
    link_->execute(u"INSERT INTO items (name, code, created_at, updated_at) VALUES ('Rice', 'AB1', 't', 't')"_s);
    QVERIFY_THROWS_EXCEPTION(StoreError, link_->execute(u"INSERT INTO items (name, code, created_at, updated_at) "
                                                        "VALUES ('Oil', 'ab1', 't', 't')"_s));
}

void TestPostgresSchema::keptSumsFollowWrites()
{
    ServerInit::run(url_);
    ServerLink &pg = *link_;
    pg.execute(u"INSERT INTO users (username, display_name, password_hash, role, created_at) "
               "VALUES ('a', 'A', 'x', 'super_admin', 't')"_s);
    pg.execute(u"INSERT INTO items (name, created_at, updated_at) VALUES ('Rice', 't', 't'), ('Oil', 't', 't')"_s);
    pg.execute(u"INSERT INTO buyers (name, created_at) VALUES ('Asha', 't')"_s);
    const QString lot = u"INSERT INTO purchases (item_id, quantity, purchase_price, purchase_date, created_by, "
                        "created_at) VALUES ($1, $2, 10, '2026-03-01', 1, 't') RETURNING id"_s;
    const qint64 rice = pg.scalar(lot, {1, 10.0}).toLongLong();
    const qint64 oil = pg.scalar(lot, {2, 4.0}).toLongLong();
    const QString sale = u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
                         "sale_date, receipt_number, transaction_id, sold_by, purchase_id, created_at) "
                         "VALUES ($1, $2, 12.5, 10, 0, $3, 'R', $4, 1, $5, 't') RETURNING id"_s;
    pg.scalar(sale, {1, 3.0, u"2026-03-02"_s, u"T1"_s, rice});
    const qint64 second = pg.scalar(sale, {1, 2.0, u"2026-03-02"_s, u"T1"_s, rice}).toLongLong();
    const qint64 third = pg.scalar(sale, {2, 4.0, u"2026-03-03"_s, u"T2"_s, oil}).toLongLong();
    pg.scalar(sale, {2, 1.0, u"2026-03-31"_s, u"T3"_s, QVariant()});
    pg.execute(u"UPDATE sales SET quantity = 1.5, sale_date = '2026-03-04' WHERE id = $1"_s, {second});
    pg.execute(u"DELETE FROM sales WHERE id = $1"_s, {third});
    pg.execute(u"UPDATE purchases SET loss_qty = 1, is_archived = 1 WHERE id = $1"_s, {oil});
    // Several lines in one statement: PostgreSQL runs the row triggers after all of them.
    pg.execute(
        u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, sale_date, "
        "receipt_number, transaction_id, sold_by, created_at) VALUES "
        "(1, 1, 10, 10, 0, '2026-04-01', 'R', 'T4', 1, 't'), (1, 1, 10, 10, 0, '2026-04-01', 'R', 'T4', 1, 't'), "
        "(2, 1, 10, 10, 0, '2026-04-01', 'R', 'T5', 1, 't')"_s);
    QCOMPARE(pg.scalar(u"SELECT transactions FROM day_sums WHERE day = '2026-04-01'"_s).toInt(), 2);
    pg.execute(u"UPDATE sales SET sale_date = '2026-04-02' WHERE transaction_id = 'T4'"_s);
    QCOMPARE(pg.scalar(u"SELECT transactions FROM day_sums WHERE day = '2026-04-01'"_s).toInt(), 1);
    pg.execute(u"DELETE FROM sales WHERE sale_date >= '2026-04-01'"_s);
    pg.execute(u"INSERT INTO sale_payments (transaction_id, mode, amount, buyer_id, payment_date, created_at) "
               "VALUES ('T1', 'credit', 56.25, 1, '2026-03-02', 't')"_s);
    pg.execute(u"INSERT INTO buyer_payments (buyer_id, amount, mode, payment_date, received_by, created_at) "
               "VALUES (1, 20.5, 'cash', '2026-03-05', 1, 't')"_s);

    QCOMPARE(pg.scalar(ServerInit::keptSumsAtOddsSql()), QVariant());
    QCOMPARE(pg.scalar(u"SELECT sold_qty FROM item_stock_sums WHERE item_id = 1"_s).toDouble(), 4.5);
    QCOMPARE(pg.scalar(u"SELECT sold_qty || ' ' || loss_qty FROM item_stock_sums WHERE item_id = 2"_s).toString(),
             u"1 1"_s);
    QCOMPARE(
        pg.scalar(u"SELECT credit_paise || ' ' || paid_paise FROM buyer_dues_sums WHERE buyer_id = 1"_s).toString(),
        u"5625 2050"_s);
    // The day and month totals: a sale moved to another day leaves its first day; the 31st
    // of March counts in March.
    QCOMPARE(pg.scalar(u"SELECT lines || ' ' || transactions FROM day_sums WHERE day = '2026-03-02'"_s).toString(),
             u"1 1"_s);
    QCOMPARE(pg.scalar(u"SELECT sold_qty FROM month_item_sums WHERE month = '2026-03' AND item_id = 1"_s).toDouble(),
             4.5);
    QCOMPARE(pg.scalar(u"SELECT month FROM day_sums WHERE day = '2026-03-31'"_s).toString(), u"2026-03"_s);
    QCOMPARE(pg.scalar(u"SELECT COUNT(*) FROM day_sums WHERE day = '2026-03-03'"_s).toInt(), 0);

    // The check of a copy finds a kept figure that is off.
    pg.execute(u"UPDATE item_stock_sums SET sold_qty = sold_qty + 0.001 WHERE item_id = 2"_s);
    QCOMPARE(pg.scalar(ServerInit::keptSumsAtOddsSql()).toString(), u"item_stock_sums 2"_s);
    pg.execute(u"UPDATE item_stock_sums SET sold_qty = sold_qty - 0.001 WHERE item_id = 2"_s);
    pg.execute(u"UPDATE day_sums SET transactions = 2 WHERE day = '2026-03-02'"_s);
    QCOMPARE(pg.scalar(ServerInit::keptSumsAtOddsSql()).toString(), u"day_sums 2026-03-02"_s);
}

void TestPostgresSchema::checksAndGuardsRefuseAsOnSqlite()
{
    ServerInit::run(url_);
    ServerLink &pg = *link_;
    QVERIFY_THROWS_EXCEPTION(StoreError,
                             pg.execute(u"INSERT INTO partners (name, share_pct, created_at) VALUES ('P', 0, 't')"_s));
    QVERIFY_THROWS_EXCEPTION(StoreError, pg.execute(u"INSERT INTO cash_movements (direction, amount_paise, reason, "
                                                    "movement_date, moved_by, created_at) VALUES ('in', 100, '  ', "
                                                    "'2026-03-01', 1, 't')"_s));
    pg.execute(u"INSERT INTO users (username, display_name, password_hash, role, created_at) "
               "VALUES ('a', 'A', 'x', 'super_admin', 't')"_s);
    const QString close = u"INSERT INTO day_closes (close_date, opening_float, cash_sales, upi_sales, card_sales, "
                          "credit_sales, cash_received, upi_received, card_received, expected_cash, counted_cash, "
                          "closed_by, closed_at) VALUES ('2026-03-01', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 't')"_s;
    pg.execute(close);
    try {
        pg.execute(close);
        QFAIL("a second close of a standing day went in");
    } catch (const StoreError &e) {
        QVERIFY2(e.message().contains(u"This day is already closed"_s), qPrintable(e.message()));
    }
    try {
        pg.execute(u"UPDATE day_closes SET counted_cash = 5"_s);
        QFAIL("a close was changed");
    } catch (const StoreError &e) {
        QVERIFY2(e.message().contains(u"A day close cannot be changed"_s), qPrintable(e.message()));
    }
    // Reopened, the day takes another close.
    pg.execute(u"INSERT INTO day_close_reopenings (close_id, reopened_by, reopened_at, reason) "
               "VALUES (1, 1, 't', 'Miscounted')"_s);
    pg.execute(close);
    // The refused close took no number: the closes are Z-1 and Z-2, as on SQLite.
    QCOMPARE(pg.scalar(u"SELECT string_agg(id::text, ' ' ORDER BY id) FROM day_closes"_s).toString(), u"1 2"_s);
}

void TestPostgresSchema::datesMeanWhatSqlitesDo_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("next day over a year's end") << u"date('2026-12-31', '+1 day')"_s;
    QTest::newRow("30 February as written") << u"date('2026-02-30')"_s;
    QTest::newRow("30 February checked") << u"date('2026-02-30', '+0 days')"_s;
    QTest::newRow("not a date") << u"date('x')"_s;
    QTest::newRow("month 13") << u"date('2026-13-01')"_s;
    QTest::newRow("one-digit month") << u"date('2026-1-01')"_s;
    QTest::newRow("empty") << u"date('')"_s;
    QTest::newRow("null") << u"date(NULL)"_s;
    QTest::newRow("date of a time") << u"date('2026-03-04 12:30:00')"_s;
    QTest::newRow("time of a date") << u"datetime('2026-03-04')"_s;
    QTest::newRow("time a day later") << u"datetime('2026-12-31 10:00:00', '+1 day')"_s;
    QTest::newRow("hours back over midnight") << u"datetime('2026-03-04 01:00:00', '-3 hours')"_s;
    QTest::newRow("month on from the 31st") << u"date('2026-01-31', '+1 month')"_s;
    QTest::newRow("leap day a year on") << u"date('2024-02-29', '+1 year')"_s;
    QTest::newRow("start of month") << u"date('2026-03-04', 'start of month')"_s;
    QTest::newRow("weekday") << u"date('2026-03-04', 'weekday 0')"_s;
    QTest::newRow("bad modifier") << u"date('2026-03-04', '+1 fortnight')"_s;
    QTest::newRow("sign after the number") << u"date('2026-03-04', '5+ days')"_s;
    QTest::newRow("fraction of a day") << u"datetime('2026-03-04 10:00:00', '+1.5 days')"_s;
    QTest::newRow("months back") << u"date('2026-03-31', '-13 months')"_s;
    QTest::newRow("hour 24") << u"datetime('2026-03-04 24:00:00')"_s;
    QTest::newRow("T between") << u"datetime('2026-03-04T10:20:30', '+0 days')"_s;
    QTest::newRow("offset") << u"datetime('2026-03-04 23:30:00+05:30')"_s;
    QTest::newRow("day 31 of April as written") << u"datetime('2026-04-31 08:00:00')"_s;
    QTest::newRow("hour 24 moved on") << u"datetime('2026-03-04 24:00:00', '+0 days')"_s;
    QTest::newRow("minutes only") << u"datetime('2026-03-04 10:20')"_s;
    QTest::newRow("fraction of a second") << u"datetime('2026-03-04 12:00:59.9999')"_s;
    QTest::newRow("julian day") << u"julianday('2026-01-01')"_s;
    QTest::newRow("days between") << u"CAST(julianday('2026-03-01') - julianday('2025-12-25') AS INTEGER)"_s;
    QTest::newRow("julian of nonsense") << u"julianday('soon')"_s;
    QTest::newRow("strftime month") << u"strftime('%Y-%m', '2026-03-04')"_s;
    QTest::newRow("strftime week day") << u"strftime('%w %j %H:%M:%S', '2026-03-08 07:05:09')"_s;
    QTest::newRow("round half away from zero") << u"round(2.5)"_s;
    QTest::newRow("round to places") << u"round(-1.005 * 100, 1)"_s;
}

void TestPostgresSchema::datesMeanWhatSqlitesDo()
{
    QFETCH(QString, call);
    ServerLink &pg = *link_;
    for (const QString &statement : PostgresSchema::compatFunctions())
        pg.execute(statement);
    static const QRegularExpression names(u"\\b(date|datetime|julianday|strftime|round)\\("_s);
    QString translated = QString(call).replace(names, u"qv_\\1("_s);
    translated.replace(u"AS INTEGER)"_s, u"AS BIGINT)"_s);
    const QVariant sqlite = sqliteValue(u"SELECT "_s + call);
    const QVariant postgres = pg.scalar(u"SELECT "_s + translated);
    QCOMPARE(postgres.isNull(), sqlite.isNull());
    if (sqlite.typeId() == QMetaType::Double)
        QCOMPARE(postgres.toDouble(), sqlite.toDouble());
    else
        QCOMPARE(postgres.toString(), sqlite.toString());
}

void TestPostgresSchema::nowIsUtcText()
{
    ServerLink &pg = *link_;
    for (const QString &statement : PostgresSchema::compatFunctions())
        pg.execute(statement);
    const QString now = pg.scalar(u"SELECT qv_datetime('now')"_s).toString();
    QVERIFY2(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s).match(now).hasMatch(),
             qPrintable(now));
    const QDateTime read = QDateTime::fromString(now, u"yyyy-MM-dd HH:mm:ss"_s);
    const QDateTime sqlite =
        QDateTime::fromString(sqliteValue(u"SELECT datetime('now')"_s).toString(), u"yyyy-MM-dd HH:mm:ss"_s);
    QVERIFY(qAbs(read.secsTo(sqlite)) < 60);
    QCOMPARE(pg.scalar(u"SELECT qv_date('now')"_s).toString(), now.left(10));
}

void TestPostgresSchema::initCopiesAStore()
{
    TempStore store;
    store.open();
    const qint64 admin = TempStore::addUser(u"owner"_s, u"super_admin"_s);
    TempStore::sync([admin] {
        auto &db = TempStore::db();
        const qint64 rice = StockFixture::item(u"Rice"_s);
        const qint64 oil = StockFixture::item(u"Oil \"Gold\"\tlitre"_s, u"L"_s);
        const qint64 lot = StockFixture::purchase(rice, 20, 40, u"2026-02-01"_s, 0, false, admin);
        const qint64 used = StockFixture::purchase(oil, 3, 150, u"2026-02-02"_s, 0, false, admin);
        StockFixture::sale(rice, 2, lot, u"2026-02-03"_s, admin, 48);
        StockFixture::sale(rice, 1.5, lot, u"2026-02-04"_s, admin, 48);
        const qint64 credit = StockFixture::sale(oil, 3, used, u"2026-02-04"_s, admin, 165);
        StockFixture::returnRow(lot, rice, 1, u"2026-02-05"_s, admin);
        db.rawUpdate(u"UPDATE purchases SET is_archived = 1 WHERE id = ?"_s, {used});
        const qint64 buyer = db.insert(u"buyers"_s, {{u"name"_s, u"Asha\nback lane"_s}, {u"created_at"_s, u"t"_s}});
        // Sales come before buyers among the tables: the copy checks references at its end.
        db.rawUpdate(u"UPDATE sales SET buyer_id = ? WHERE id = ?"_s, {buyer, credit});
        db.insert(u"buyer_payments"_s, {{u"buyer_id"_s, buyer},
                                        {u"amount"_s, 12.5},
                                        {u"mode"_s, u"upi"_s},
                                        {u"payment_date"_s, u"2026-02-05"_s},
                                        {u"received_by"_s, admin},
                                        {u"created_at"_s, u"t"_s}});
    });
    store.close();

    QStringList done;
    try {
        done = ServerInit::run(url_, store.path());
    } catch (const StoreError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(done.size(), 1);
    QVERIFY2(done.first().contains(u"Copied"_s), qPrintable(done.first()));

    StoreConnection source(store.path());
    for (const QString &table : DatabaseService::schemaTables() + PostgresSchema::keptTables()) {
        const qint64 expected = source.scalar(u"SELECT COUNT(*) FROM "_s + table).toLongLong();
        // The server's store keeps its data version among the settings; a file keeps it in its header.
        const QString own = table == u"app_settings"_s ? u" WHERE key <> 'schema_version'"_s : QString();
        const qint64 copied = link_->scalar(u"SELECT COUNT(*) FROM "_s + table + own).toLongLong();
        QVERIFY2(copied == expected, qPrintable(u"%1: %2 rows, not %3"_s.arg(table).arg(copied).arg(expected)));
    }
    QCOMPARE(link_->scalar(u"SELECT SUM(quantity * sale_price_per_unit) FROM sales"_s).toDouble(),
             source.scalar(u"SELECT SUM(quantity * sale_price_per_unit) FROM sales"_s).toDouble());
    QCOMPARE(link_->scalar(u"SELECT sold_qty || ' ' || return_qty FROM item_stock_sums WHERE item_id = 1"_s).toString(),
             u"3.5 1"_s);
    QCOMPARE(link_->scalar(u"SELECT name FROM items WHERE id = 2"_s).toString(), u"Oil \"Gold\"\tlitre"_s);
    QCOMPARE(link_->scalar(u"SELECT name FROM buyers"_s).toString(), u"Asha\nback lane"_s);
    QCOMPARE(link_->scalar(u"SELECT value FROM app_settings WHERE key = 'schema_version'"_s).toInt(),
             DatabaseService::SchemaVersion);
    // Ids go on after the copied ones.
    const qint64 next = link_
                            ->scalar(u"INSERT INTO items (name, created_at, updated_at) VALUES ('Salt', 't', 't') "
                                     "RETURNING id"_s)
                            .toLongLong();
    QCOMPARE(next, 3);
    // A database that holds a store already is refused, and left as it was.
    try {
        ServerInit::run(url_, store.path());
        QFAIL("a second copy went in");
    } catch (const StoreError &e) {
        QVERIFY2(e.message().contains(
                     u"already holds a Quorvel store (data version %1)"_s.arg(DatabaseService::SchemaVersion)),
                 qPrintable(e.message()));
    }
    QCOMPARE(link_->scalar(u"SELECT COUNT(*) FROM items"_s).toInt(), 3);
}

void TestPostgresSchema::initRefusesWhatItCannotUse()
{
    // A store whose figures cannot be true is refused whole: nothing is made on the server.
    TempStore store;
    store.open();
    const qint64 admin = TempStore::addUser(u"owner"_s, u"super_admin"_s);
    TempStore::sync([admin] {
        const qint64 rice = StockFixture::item(u"Rice"_s);
        StockFixture::sale(rice, 2, 0, u"2026-02-03"_s, admin, 10);
        TempStore::db().rawInsert(u"INSERT INTO sale_payments (transaction_id, mode, amount, payment_date, "
                                  "created_at) VALUES ('R', 'cash', 25, '2026-02-03', 't')"_s);
    });
    store.close();
    try {
        ServerInit::run(url_, store.path());
        QFAIL("a store whose payments do not match its sales was copied");
    } catch (const StoreError &e) {
        QVERIFY2(e.message().contains(u"come to"_s), qPrintable(e.message()));
    }
    QVERIFY(link_->scalar(u"SELECT to_regclass('public.app_settings')"_s).isNull());

    QVERIFY_THROWS_EXCEPTION(StoreError, ServerLink(u"postgresql://shop:secret@localhost/quorvel"_s));
    try {
        ServerLink(withDatabase(server_, u"no_such_database"_s));
        QFAIL("a database that does not exist was reached");
    } catch (const StoreError &e) {
        QVERIFY2(e.message().contains(u"no_such_database"_s), qPrintable(e.message()));
    }
    // A database sorting text by a language's rules is refused with how to make one that fits.
    ServerLink admin2(server_);
    admin2.execute(u"DROP DATABASE IF EXISTS quorvel_schema_locale"_s);
    admin2.execute(u"CREATE DATABASE quorvel_schema_locale TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C.UTF-8' "
                   "LC_CTYPE 'C.UTF-8'"_s);
    try {
        ServerInit::run(withDatabase(server_, u"quorvel_schema_locale"_s));
        admin2.execute(u"DROP DATABASE quorvel_schema_locale WITH (FORCE)"_s);
        QFAIL("a database sorting by C.UTF-8 was taken");
    } catch (const StoreError &e) {
        admin2.execute(u"DROP DATABASE quorvel_schema_locale WITH (FORCE)"_s);
        QVERIFY2(e.message().contains(u"--locale=C"_s), qPrintable(e.message()));
    }
}

void TestPostgresSchema::triggersKeepWhatSqlitesKeep()
{
    // A shop's history on both engines, then the same writes on each, several rows a statement.
    TempStore store;
    store.open();
    const qint64 admin = TempStore::addUser(u"owner"_s, u"super_admin"_s);
    TempStore::sync([admin] {
        auto &db = TempStore::db();
        const qint64 buyer = db.insert(u"buyers"_s, {{u"name"_s, u"Asha"_s}, {u"created_at"_s, u"t"_s}});
        for (int i = 1; i <= 6; ++i) {
            const qint64 item = StockFixture::item(u"Item %1"_s.arg(i));
            for (int l = 0; l < 3; ++l) {
                const QString bought = u"2025-%1-0%2"_s.arg(10 + l).arg(i);
                const qint64 lot = StockFixture::purchase(item, 20 + i, 10 + l, bought, 0.5 * l, false, admin);
                for (int d = 0; d < 4; ++d) {
                    const QString day = u"2025-%1-%2"_s.arg(10 + l + d / 2).arg(10 + d * 5 + i);
                    const qint64 sale = StockFixture::sale(item, 1 + d, lot, day, admin, 12 + l);
                    db.rawUpdate(u"UPDATE sales SET transaction_id = ?, buyer_id = ? WHERE id = ?"_s,
                                 {u"T%1"_s.arg(sale / 2), d % 2 ? QVariant(buyer) : QVariant(), sale});
                }
                StockFixture::returnRow(lot, item, 1, bought, admin);
            }
        }
        StockFixture::sale(1, 2, 0, u"2025-12-31"_s, admin, 9);
        // The buyer's sales on credit, each paid to its lines' total.
        db.execute(u"INSERT INTO sale_payments (transaction_id, mode, amount, buyer_id, payment_date, created_at) "
                   "SELECT transaction_id, 'credit', SUM(quantity * sale_price_per_unit), 1, MIN(sale_date), 't' "
                   "FROM sales WHERE transaction_id IN (SELECT transaction_id FROM sales WHERE buyer_id IS NOT NULL) "
                   "GROUP BY transaction_id"_s);
        for (int p = 0; p < 4; ++p)
            db.insert(u"buyer_payments"_s, {{u"buyer_id"_s, buyer},
                                            {u"amount"_s, 5.5 + p},
                                            {u"mode"_s, u"cash"_s},
                                            {u"payment_date"_s, u"2025-11-1%1"_s.arg(p)},
                                            {u"received_by"_s, admin},
                                            {u"created_at"_s, u"t"_s}});
    });
    store.close();
    try {
        ServerInit::run(url_, store.path());
    } catch (const StoreError &e) {
        QFAIL(qPrintable(e.message()));
    }

    const QStringList writes{
        u"UPDATE sales SET quantity = quantity + 1 WHERE id % 5 = 0"_s,
        u"DELETE FROM sales WHERE id % 7 = 0"_s,
        u"UPDATE sales SET sale_date = '2025-12-02', transaction_id = 'moved' WHERE id % 11 = 0"_s,
        u"UPDATE purchases SET is_archived = 1 WHERE id % 2 = 0"_s,
        u"UPDATE purchases SET loss_qty = loss_qty + 0.25 WHERE id % 3 = 0"_s,
        u"DELETE FROM purchase_returns WHERE id % 3 = 0"_s,
        u"UPDATE sale_payments SET amount = amount + 1 WHERE id % 2 = 0"_s,
        u"DELETE FROM buyer_payments WHERE id = 2"_s,
        u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, sale_date, "
        "receipt_number, transaction_id, sold_by, purchase_id, created_at) SELECT item_id, 1, 15, 10, 0, "
        "'2025-12-03', 'R', 'bulk', 1, id, 't' FROM purchases WHERE is_archived = 0"_s,
    };
    StoreConnection sqlite(store.path());
    sqlite.execute(u"PRAGMA foreign_keys = ON"_s);
    for (const QString &write : writes) {
        sqlite.execute(write);
        link_->execute(PostgresDialect::translate(write));
    }
    const auto text = [](const QVariant &v) {
        bool number = false;
        const double d = v.toDouble(&number);
        return v.isNull() ? u"NULL"_s : number ? QString::number(d, 'f', 6) : v.toString();
    };
    for (const QString &table : PostgresSchema::keptTables()) {
        QStringList columns;
        for (const Row &c : sqlite.rawQuery(u"SELECT name FROM pragma_table_info(?) ORDER BY cid"_s, {table}))
            columns << c.toText(u"name"_s);
        const QString select =
            u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(columns.join(u", "_s), table, columns.mid(0, 2).join(u", "_s));
        QStringList onSqlite, onPostgres;
        for (const Row &row : sqlite.rawQuery(select)) {
            QStringList values;
            for (const QString &c : std::as_const(columns))
                values << text(row.value(c));
            onSqlite << values.join(u' ');
        }
        for (const QVariantList &row : link_->query(select)) {
            QStringList values;
            for (const QVariant &v : row)
                values << text(v);
            onPostgres << values.join(u' ');
        }
        QVERIFY2(!onSqlite.isEmpty(), qPrintable(table));
        QCOMPARE(onPostgres, onSqlite);
    }
}

QTEST_GUILESS_MAIN(TestPostgresSchema)
#include "tst_postgres_schema.moc"
