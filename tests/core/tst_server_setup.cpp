#include "models/change_notice.h"
#include "services/server_listener.h"
#include "services/server_setup.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>
#include <sys/stat.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

StoreChange changeOf(std::initializer_list<std::pair<QString, QList<qint64>>> rows, const QStringList &whole = {})
{
    StoreChange change;
    for (const auto &[table, ids] : rows)
        change.add(table, QSet<qint64>(ids.begin(), ids.end()));
    for (const QString &table : whole)
        change.addWhole(table);
    return change;
}

using Connection = std::unique_ptr<PGconn, void (*)(PGconn *)>;

Connection connectTo(const QString &url)
{
    return Connection(PQconnectdb(url.toUtf8().constData()), PQfinish);
}

bool exec(PGconn *conn, const char *sql)
{
    PGresult *result = PQexec(conn, sql);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
    if (!ok)
        qWarning("%s: %s", sql, PQerrorMessage(conn));
    PQclear(result);
    return ok;
}

bool notify(PGconn *conn, const QByteArray &payload)
{
    const char *values[] = {payload.constData()};
    PGresult *result =
        PQexecParams(conn, "SELECT pg_notify('quorvel_changes', $1)", 1, nullptr, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    PQclear(result);
    return ok;
}

// The test server's address with another database.
QString withDatabase(const QString &url, const QString &database)
{
    QString out = url;
    const qsizetype query = out.indexOf(u'?');
    const qsizetype slash = out.indexOf(u'/', u"postgresql://"_s.size());
    return out.left(slash + 1) + database + (query >= 0 ? out.mid(query) : QString());
}

} // namespace

class TstServerSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qputenv("PGPASSFILE", config_.filePath(u"pgpass"_s).toUtf8());
        server_ = qEnvironmentVariable("QUORVEL_TEST_PG");
        if (server_.isEmpty())
            return;
        const Connection admin = connectTo(server_);
        QCOMPARE(PQstatus(admin.get()), CONNECTION_OK);
        database_ = u"quorvel_setup_%1"_s.arg(QCoreApplication::applicationPid());
        exec(admin.get(), QByteArray("DROP DATABASE IF EXISTS " + database_.toUtf8()).constData());
        QVERIFY(exec(admin.get(), QByteArray("CREATE DATABASE " + database_.toUtf8()).constData()));
    }

    void cleanupTestCase()
    {
        if (database_.isEmpty())
            return;
        const Connection admin = connectTo(server_);
        exec(admin.get(), QByteArray("DROP DATABASE IF EXISTS " + database_.toUtf8() + " WITH (FORCE)").constData());
    }

    void payloadRoundTrip_data()
    {
        QTest::addColumn<StoreChange>("change");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("nothing") << StoreChange() << QByteArray();
        QTest::newRow("rows") << changeOf({{u"sales"_s, {12, 3}}, {u"purchases"_s, {7}}})
                              << QByteArray("purchases=7;sales=3,12");
        QTest::newRow("whole table") << changeOf({{u"sales"_s, {1}}}, {u"item_stock_sums"_s})
                                     << QByteArray("item_stock_sums=*;sales=1");
        QTest::newRow("whole wins over rows") << changeOf({{u"items"_s, {4}}}, {u"items"_s}) << QByteArray("items=*");
    }

    void payloadRoundTrip()
    {
        QFETCH(StoreChange, change);
        QFETCH(QByteArray, text);
        QCOMPARE(ChangeNotice::payload(change), text);
        const auto parsed = ChangeNotice::parse(text);
        QVERIFY(parsed.has_value());
        QCOMPARE(*parsed, change.isEmpty() || !change.isWhole(u"items"_s) ? change : changeOf({}, {u"items"_s}));
    }

    void payloadPastTheLimitNamesTablesOnly()
    {
        StoreChange change;
        QSet<qint64> ids;
        for (qint64 id = 1000000; id < 1002000; ++id)
            ids.insert(id);
        change.add(u"sale_items"_s, ids);
        change.add(u"sales"_s, 5);
        const QByteArray text = ChangeNotice::payload(change);
        QCOMPARE(text, QByteArray("sale_items=*;sales=*"));
        QVERIFY(ChangeNotice::payload(change, 1 << 20).size() > 8000);
    }

    void unreadablePayloadIsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no equals") << QByteArray("sales");
        QTest::newRow("bad id") << QByteArray("sales=1,x");
        QTest::newRow("bad table") << QByteArray("sa les=1");
        QTest::newRow("no rows") << QByteArray("sales=");
    }

    void unreadablePayloadIsRefused()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!ChangeNotice::parse(text).has_value());
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("url");
        QTest::newRow("name") << u"shop-main"_s << 5432 << u"quorvel"_s
                              << u"postgresql://quorvel@shop-main:5432/quorvel"_s;
        QTest::newRow("address, odd user")
            << u"192.168.1.10"_s << 5433 << u"till one"_s << u"postgresql://till%20one@192.168.1.10:5433/quorvel"_s;
        QTest::newRow("socket folder") << u"/tmp/pg"_s << 54392 << u"postgres"_s
                                       << u"postgresql:///quorvel?host=%2Ftmp%2Fpg&port=54392&user=postgres"_s;
    }

    void addresses()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, url);
        const ServerLogin login{host, port, u"quorvel"_s, user, u"not in the address"_s};
        QCOMPARE(ServerSetup::urlFor(login), url);
        // libpq reads the address back as typed.
        char *error = nullptr;
        PQconninfoOption *options = PQconninfoParse(url.toUtf8().constData(), &error);
        QVERIFY(options);
        QHash<QString, QString> read;
        for (PQconninfoOption *o = options; o->keyword; ++o)
            if (o->val)
                read.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
        PQconninfoFree(options);
        QCOMPARE(read.value(u"host"_s), host);
        QCOMPARE(read.value(u"port"_s), QString::number(port));
        QCOMPARE(read.value(u"user"_s), user);
        QCOMPARE(read.value(u"dbname"_s), u"quorvel"_s);
        QVERIFY(!read.contains(u"password"_s));
    }

    void passwordsAreTakenOutOfAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("without");
        QTest::addColumn<QString>("password");
        QTest::newRow("none") << u"postgresql://u@h/db"_s << u"postgresql://u@h/db"_s << QString();
        QTest::newRow("user info") << u"postgresql://u:s%3Acret@h:5432/db"_s << u"postgresql://u@h:5432/db"_s
                                   << u"s:cret"_s;
        QTest::newRow("query") << u"postgresql:///db?host=%2Ftmp&password=pw&port=1"_s
                               << u"postgresql:///db?host=%2Ftmp&port=1"_s << u"pw"_s;
    }

    void passwordsAreTakenOutOfAddresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, without);
        QFETCH(QString, password);
        QString found;
        QCOMPARE(ServerSetup::withoutPassword(url, &found), without);
        QCOMPARE(found, password);
    }

    void theRememberedServerHasNoPassword()
    {
        ServerSetup::rememberServer(u"postgresql://u:secret@h/db"_s);
        QCOMPARE(ServerSetup::rememberedServer(), u"postgresql://u@h/db"_s);
        QFile settings(QSettings().fileName());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(!settings.readAll().contains("secret"));
    }

    void passwordFileReplacesItsOwnLineOnly()
    {
        const QString path = ServerSetup::passFilePath();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("# the shop's other tools\n"
                       "shop-main:5432:quorvel:quorvel:old\n"
                       "shop-main:5432:accounts:quorvel:kept\n"
                       "*:*:*:backup:kept too\n");
        }
        QString error;
        QVERIFY2(ServerSetup::savePassword(u"postgresql://quorvel@shop-main/quorvel"_s, u"n:e\\w"_s, &error),
                 qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("# the shop's other tools\n"
                                            "shop-main:5432:accounts:quorvel:kept\n"
                                            "*:*:*:backup:kept too\n"
                                            "shop-main:5432:quorvel:quorvel:n\\:e\\\\w\n"));
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));

        // The same login again: still one line for it.
        QVERIFY(ServerSetup::savePassword(u"postgresql://quorvel@shop-main:5432/quorvel"_s, u"newer"_s, &error));
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QCOMPARE(text.count("shop-main:5432:quorvel:quorvel:"), 1);
        QVERIFY(text.endsWith("shop-main:5432:quorvel:quorvel:newer\n"));
    }

    void refusalsNameTheReason_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("refusal");
        QTest::newRow("refused") << u"connection to server at \"10.0.0.2\", port 5432 failed: Connection refused\n\tIs "
                                    "the server running on that host and accepting TCP/IP connections?\n"_s
                                 << int(ServerSetup::Refusal::Unreachable);
        QTest::newRow("timeout") << u"connection to server at \"10.0.0.2\", port 5432 failed: timeout expired\n"_s
                                 << int(ServerSetup::Refusal::Unreachable);
        QTest::newRow("no host") << u"could not translate host name \"shop\" to address: Name or service not known\n"_s
                                 << int(ServerSetup::Refusal::Unreachable);
        QTest::newRow("starting") << u"connection to server at \"h\", port 5432 failed: FATAL:  the database system is "
                                     "starting up\n"_s
                                  << int(ServerSetup::Refusal::Unreachable);
        QTest::newRow("password") << u"connection to server at \"h\", port 5432 failed: FATAL:  password "
                                     "authentication failed for user \"quorvel\"\n"_s
                                  << int(ServerSetup::Refusal::LoginRefused);
        QTest::newRow("no password") << u"connection to server at \"h\", port 5432 failed: fe_sendauth: no password "
                                        "supplied\n"_s
                                     << int(ServerSetup::Refusal::LoginRefused);
        QTest::newRow("no database") << u"connection to server at \"h\", port 5432 failed: FATAL:  database \"shop\" "
                                        "does not exist\n"_s
                                     << int(ServerSetup::Refusal::NotQuorvel);
    }

    void refusalsNameTheReason()
    {
        QFETCH(QString, message);
        QFETCH(int, refusal);
        const ServerSetup::Check check = ServerSetup::classify(message);
        QCOMPARE(int(check.refusal), refusal);
        QVERIFY(check.reason.contains(message.simplified()));
        QVERIFY(!check.reason.contains(u'\n'));
    }

    void checkTellsWhatIsWrong()
    {
        if (server_.isEmpty())
            QSKIP("QUORVEL_TEST_PG names no test server");
        // A port where nothing listens.
        QCOMPARE(ServerSetup::check(u"postgresql://127.0.0.1:1/quorvel"_s).refusal, ServerSetup::Refusal::Unreachable);
        const QString url = withDatabase(server_, database_);
        QCOMPARE(ServerSetup::check(url + u"&user=nobody_here"_s).refusal, ServerSetup::Refusal::LoginRefused);
        QCOMPARE(ServerSetup::check(withDatabase(server_, u"no_such_database"_s)).refusal,
                 ServerSetup::Refusal::NotQuorvel);
        const ServerSetup::Check empty = ServerSetup::check(url);
        QCOMPARE(empty.refusal, ServerSetup::Refusal::NotQuorvel);
        QVERIFY(empty.reason.contains(u"quorvel server init"_s));

        const Connection conn = connectTo(url);
        QVERIFY(exec(conn.get(), "CREATE TABLE app_settings (key TEXT PRIMARY KEY, value TEXT)"));
        QVERIFY(exec(conn.get(), "INSERT INTO app_settings VALUES ('schema_version', '13')"));
        QVERIFY2(ServerSetup::check(url).ok(), qPrintable(ServerSetup::check(url).reason));
        QVERIFY(exec(conn.get(), "DROP TABLE app_settings"));
    }

    void otherCountersNoticesAreHeard()
    {
        if (server_.isEmpty())
            QSKIP("QUORVEL_TEST_PG names no test server");
        const QString url = withDatabase(server_, database_);
        ServerListener listener({u"sales"_s, u"items"_s});
        listener.start(url);
        QVERIFY(listener.isListening());
        QSignalSpy heard(&listener, &ServerListener::heard);

        const Connection other = connectTo(url);
        const Connection own = connectTo(url);
        listener.setOwnBackend(PQbackendPID(own.get()));

        // Rolled back: nothing is sent.
        QVERIFY(exec(other.get(), "BEGIN"));
        QVERIFY(notify(other.get(), "sales=1"));
        QVERIFY(exec(other.get(), "ROLLBACK"));
        // This counter's own write was announced already.
        QVERIFY(notify(own.get(), "items=9"));
        // Committed: heard, with its tables and ids.
        QVERIFY(exec(other.get(), "BEGIN"));
        QVERIFY(notify(other.get(), "purchases=4;sales=2,3"));
        QVERIFY(exec(other.get(), "COMMIT"));
        QTRY_COMPARE(heard.size(), 1);
        QCOMPARE(heard.at(0).at(0).value<StoreChange>(), changeOf({{u"sales"_s, {2, 3}}, {u"purchases"_s, {4}}}));

        // A notice of another form reads everything again.
        QVERIFY(notify(other.get(), "not a change"));
        QTRY_COMPARE(heard.size(), 2);
        QCOMPARE(heard.at(1).at(0).value<StoreChange>(), changeOf({}, {u"sales"_s, u"items"_s}));
        QTest::qWait(100);
        QCOMPARE(heard.size(), 2);
    }

    void aLostListenerSaysSo()
    {
        if (server_.isEmpty())
            QSKIP("QUORVEL_TEST_PG names no test server");
        const QString url = withDatabase(server_, database_);
        ServerListener listener({});
        listener.start(url);
        QSignalSpy broken(&listener, &ServerListener::broken);
        const Connection admin = connectTo(url);
        QVERIFY(exec(admin.get(), "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE query LIKE 'LISTEN%'"));
        QTRY_COMPARE(broken.size(), 1);
        QVERIFY(!listener.isListening());
        QVERIFY(!broken.at(0).at(0).toString().isEmpty());
    }

private:
    QTemporaryDir config_;
    QString server_;
    QString database_;
};

QTEST_GUILESS_MAIN(TstServerSetup)
#include "tst_server_setup.moc"
