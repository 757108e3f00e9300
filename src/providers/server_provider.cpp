#include "providers/server_provider.h"

#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/database_service.h"
#include "services/server_setup.h"

#include <QCoroFuture>

#include <exception>

using namespace Qt::StringLiterals;

ServerProvider::ServerProvider(QObject *parent) : QObject(parent)
{
    auto &store = DatabaseService::instance();
    reachable_ = store.isReachable();
    connect(&store, &DatabaseService::reachabilityChanged, this, [this](bool reachable, const QString &reason) {
        if (reachable == reachable_ && reason == reason_)
            return;
        reachable_ = reachable;
        reason_ = reachable ? QString() : reason;
        emit changed();
    });
}

void ServerProvider::setOffersServerChoice(bool offers)
{
    if (offers == offersChoice_)
        return;
    offersChoice_ = offers;
    emit changed();
}

QString ServerProvider::defaultCounterName()
{
    return QString::fromLatin1(ServerSetup::DefaultCounterName);
}

QCoro::Task<> ServerProvider::connectToServer(ServerLogin login, QString counterName)
{
    const QString url = ServerSetup::urlFor(login);
    const QString password = login.password;
    auto &store = DatabaseService::instance();
    // Off the window's thread: a server that does not answer takes seconds to say so.
    co_await store.run([url, password] {
        const ServerSetup::Check check = ServerSetup::check(url, password);
        if (!check.ok())
            throw StoreError(check.reason);
        // Kept only once the server has taken it.
        QString error;
        if (!password.isEmpty() && !ServerSetup::savePassword(url, password, &error))
            throw StoreError(error);
    });
    // A server that cannot be opened as the store leaves the data file in use open again.
    const QString previous = store.path();
    std::exception_ptr failure;
    try {
        co_await store.initialize(url);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!previous.isEmpty())
            co_await store.initialize(previous);
        std::rethrow_exception(failure);
    }
    ServerSetup::rememberServer(url);
    ServerSetup::setCounterName(counterName.trimmed().isEmpty() ? defaultCounterName() : counterName.trimmed());
    setOffersServerChoice(false);
    // The server's own accounts: the sign-in, or its first administrator when it has none.
    co_await Providers::auth().init();
    co_await Providers::reloadLoaded();
}
