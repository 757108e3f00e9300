#include "providers/user_provider.h"

#include "models/store_error.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/auth_service.h"
#include "services/database_service.h"

#include <QCoroFuture>
#include <QPointer>

UserProvider::UserProvider(QObject *parent) : QObject(parent) {}

void UserProvider::apply(QList<AppUser> users)
{
    users_ = std::move(users);
    isLoaded_ = true;
    // The signed-in user's own name follows an edit made here.
    if (const auto &me = Providers::auth().currentUser()) {
        for (const AppUser &user : users_)
            if (user.id == me->id && user.displayName != me->displayName)
                Providers::auth().refreshCurrentUser(me->copyWith(user.displayName));
    }
    emit changed();
}

QCoro::Task<> UserProvider::load()
{
    Providers::auth().requireAdmin();
    QPointer<UserProvider> self(this);
    auto future = DatabaseService::instance().run([] { return AuthService::instance().getAllUsers(); });
    QList<AppUser> users = co_await future;
    if (self)
        apply(std::move(users));
}

QCoro::Task<> UserProvider::createUser(const QString &usernameRef, const QString &displayNameRef,
                                       const QString &passwordRef, const QString &roleRef)
{
    Providers::auth().requireAdmin();
    // Copied before the first suspension: callers may pass temporaries.
    const QString username = usernameRef, displayName = displayNameRef, password = passwordRef, role = roleRef;
    QPointer<UserProvider> self(this);
    auto future = DatabaseService::instance().run([=] {
        auto &service = AuthService::instance();
        service.createUser(username, displayName, password, role);
        return service.getAllUsers();
    });
    QList<AppUser> users = co_await future;
    if (self)
        apply(std::move(users));
}

QCoro::Task<> UserProvider::updateUser(qint64 id, const QString &displayNameRef, std::optional<QString> role)
{
    Providers::auth().requireAdmin();
    const QString displayName = displayNameRef;
    QPointer<UserProvider> self(this);
    auto future = DatabaseService::instance().run([=] {
        auto &service = AuthService::instance();
        service.updateUser(id, displayName, role);
        return service.getAllUsers();
    });
    QList<AppUser> users = co_await future;
    if (self)
        apply(std::move(users));
}

QCoro::Task<> UserProvider::resetPassword(qint64 id, const QString &passwordRef)
{
    Providers::auth().requireAdmin();
    const QString password = passwordRef;
    auto future = DatabaseService::instance().run([=] { AuthService::instance().changePassword(id, password); });
    co_await future;
}

QCoro::Task<> UserProvider::deleteUser(qint64 id)
{
    Providers::auth().requireAdmin();
    QPointer<UserProvider> self(this);
    auto future = DatabaseService::instance().run([=] {
        auto &service = AuthService::instance();
        service.deleteUser(id);
        return service.getAllUsers();
    });
    QList<AppUser> users = co_await future;
    if (self)
        apply(std::move(users));
}
