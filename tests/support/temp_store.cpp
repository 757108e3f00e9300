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
    return sync([=] { return AuthService::instance().createUser(username, username, u"secret1"_s, role).id; });
}
