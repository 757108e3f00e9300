#include "support/temp_store.h"

#include "services/auth_service.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

TempStore::TempStore()
{
    qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
}

namespace {

QString serverUrl()
{
    return qEnvironmentVariable("QUORVEL_TEST_PG");
}

QHash<QString, QString> &failingTables()
{
    static QHash<QString, QString> tables;
    return tables;
}

QString withDatabase(const QString &server, const QString &database)
{
    return server + (server.contains(u'?') ? u"&dbname="_s : u"?dbname="_s) + database;
}

} // namespace

TempStore::~TempStore()
{
    close();
    if (!database_.isEmpty()) {
        try {
            StoreConnection admin(serverUrl());
            admin.executeNative(u"DROP DATABASE IF EXISTS "_s + database_ + u" WITH (FORCE)"_s);
        } catch (const StoreError &e) {
            qWarning("Cannot drop the test database %s: %s", qPrintable(database_), qPrintable(e.message()));
        }
    }
}

bool TempStore::onServer()
{
    return qEnvironmentVariable("QUORVEL_TEST_ENGINE") == u"postgresql"_s;
}

void TempStore::failWrites(const QString &name, const QString &timing, const QString &message)
{
    if (!onServer()) {
        db().execute(u"CREATE TRIGGER %1 %2 BEGIN SELECT RAISE(ABORT, '%3'); END"_s.arg(name, timing, message));
        return;
    }
    // PostgreSQL's order: the event and table, FOR EACH ROW, then the condition.
    const qsizetype when = timing.indexOf(u" WHEN "_s);
    const QString event = when < 0 ? timing : timing.left(when);
    const QString condition = when < 0 ? QString() : u" WHEN ("_s + timing.mid(when + 6) + u')';
    failingTables().insert(name, event.section(u" ON "_s, 1).section(u' ', 0, 0));
    db().executeNative(u"CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION '%2'; "
                       "END $$"_s.arg(name, message));
    db().executeNative(u"CREATE TRIGGER %1 %2 FOR EACH ROW%3 EXECUTE FUNCTION %1()"_s.arg(name, event, condition));
}

void TempStore::stopFailing(const QString &name)
{
    if (!onServer()) {
        db().execute(u"DROP TRIGGER "_s + name);
        return;
    }
    db().executeNative(u"DROP TRIGGER %1 ON %2; DROP FUNCTION %1()"_s.arg(name, failingTables().take(name)));
}

void TempStore::open()
{
    if (!onServer()) {
        DatabaseService::instance().initialize(path()).waitForFinished();
        return;
    }
    const QString server = serverUrl();
    if (server.isEmpty()) {
        std::fputs("SKIP: QUORVEL_TEST_PG names no PostgreSQL server for this test\n", stdout);
        std::fflush(stdout);
        std::_Exit(77);
    }
    if (database_.isEmpty()) {
        static int made = 0;
        database_ = u"quorvel_test_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++made);
        StoreConnection admin(server);
        // Text sorts byte-wise, as in SQLite.
        admin.executeNative(u"CREATE DATABASE "_s + database_ +
                            u" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"_s);
    }
    try {
        DatabaseService::instance().initialize(withDatabase(server, database_)).waitForFinished();
    } catch (const StoreError &e) {
        qWarning("Cannot open the test database %s: %s", qPrintable(database_), qPrintable(e.message()));
        throw;
    }
}

void TempStore::close()
{
    if (DatabaseService::instance().isOpen())
        DatabaseService::instance().close();
}

qint64 TempStore::addUser(const QString &username, const QString &role)
{
    return sync([=] { return insertUser(username, username, role).id; });
}

AppUser TempStore::insertUser(const QString &username, const QString &displayName, const QString &role,
                              const QString &password)
{
    const qint64 id =
        db().insert(u"users"_s, {
                                    {u"username"_s, username},
                                    {u"display_name"_s, displayName},
                                    {u"password_hash"_s, AuthService::hashPassword(password, FixtureIterations)},
                                    {u"role"_s, role},
                                    {u"is_active"_s, 1},
                                    {u"created_at"_s, u"2025-01-01T09:00:00.000"_s},
                                });
    return AppUser::fromMap(db().query(u"users"_s, u"id = ?"_s, {id}).first());
}

bool TempStore::isProgramHash(const QString &hash)
{
    const QStringList parts = hash.split(u'$');
    return parts.size() == 4 && parts[0] == u"pbkdf2-sha256"_s &&
           parts[1] == QString::number(AuthService::PasswordIterations) &&
           QByteArray::fromBase64(parts[2].toLatin1()).size() == 16 &&
           QByteArray::fromBase64(parts[3].toLatin1()).size() == 32;
}
