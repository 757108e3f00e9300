#include "support/temp_store.h"

#include "services/auth_service.h"

using namespace Qt::StringLiterals;

TempStore::TempStore()
{
    qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
}

TempStore::~TempStore()
{
    close();
}

void TempStore::open()
{
    DatabaseService::instance().initialize(path()).waitForFinished();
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
    const qint64 id = db().insert(u"users"_s, {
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
    return parts.size() == 4 && parts[0] == u"pbkdf2-sha256"_s
        && parts[1] == QString::number(AuthService::PasswordIterations)
        && QByteArray::fromBase64(parts[2].toLatin1()).size() == 16
        && QByteArray::fromBase64(parts[3].toLatin1()).size() == 32;
}
