/*
 * Holds the list of user accounts and carries changes to them through to the store. Each operation
 * first checks on the calling side that an admin is signed in, then runs its work as one job on
 * the store thread. Changes to an existing account pass requireMayChange inside that job, so they
 * are judged on the stored row and not on the list held here. Loading, creating, updating and
 * deleting end by reading all users again, and apply() takes that list over and emits changed().
 */
#include "providers/user_provider.h"

#include "models/store_error.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/auth_service.h"
#include "services/database_service.h"

#include <QCoroFuture>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Only Delete has rules of its own in requireMayChange; Edit and ResetPassword meet the same
// checks, apart from the role an edit may bring.
enum class Change { Edit, ResetPassword, Delete };

bool isGivableRole(const QString &role)
{
    return role == QStringView(Roles::Admin) || role == QStringView(Roles::ShopOperator);
}

// The rules of the users dialog, checked against the stored account (store thread): a super
// admin's account is changed only by that super admin; nobody deletes a super admin or
// themselves; a role moves only between admin and shop operator, never one's own or a super
// admin's.
void requireMayChange(const AppUser &me, qint64 id, Change change, const std::optional<QString> &role = {})
{
    const Rows rows = DatabaseService::instance().db().query(u"users"_s, u"id = ?"_s, {id});
    if (rows.isEmpty())
        throw StoreError(u"This user no longer exists."_s);
    const AppUser target = AppUser::fromMap(rows.first());
    const bool self = target.id == me.id;
    // Past this point a super admin target can only be the caller. A super admin deleting their
    // own account therefore gets through here and is stopped by the Delete branch below.
    if (target.isSuperAdmin() && !self)
        throw StoreError(change == Change::Delete ? u"Cannot delete super admin"_s
                                                  : u"Only a super admin can change their own account."_s);
    if (change == Change::Delete) {
        if (target.isSuperAdmin())
            throw StoreError(u"Cannot delete super admin"_s);
        if (self)
            throw StoreError(u"You cannot delete your own account."_s);
    }
    // A role equal to the stored one counts as no change. A super admin who saves a new display
    // name with their role sent along unchanged passes, although isGivableRole would refuse that
    // role.
    if (role && *role != target.role) {
        if (!isGivableRole(*role))
            throw StoreError(u"The super admin role cannot be given to anyone."_s);
        if (target.isSuperAdmin())
            throw StoreError(u"The super admin's role cannot be changed."_s);
        if (self)
            throw StoreError(u"You cannot change your own role."_s);
    }
}

AppUser signedIn()
{
    // Must come before the dereference below, which needs a signed-in user. The user is returned
    // by value so that the store job works on its own copy.
    Providers::auth().requireAdmin();
    return *Providers::auth().currentUser();
}

} // namespace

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
    // Emitted last, so that listeners find both the new list and the refreshed signed-in name.
    emit changed();
}

QCoro::Task<> UserProvider::load()
{
    Providers::auth().requireAdmin();
    // The provider may be destroyed while the read is awaited; the list is then dropped.
    QPointer<UserProvider> self(this);
    auto future = DatabaseService::instance().run([] { return AuthService::instance().getAllUsers(); });
    QList<AppUser> users = co_await future;
    if (self)
        apply(std::move(users));
}

QCoro::Task<> UserProvider::createUser(QString username, QString displayName,
                                       QString password, QString role)
{
    Providers::auth().requireAdmin();
    // Needs no stored account, so it is refused before any job is queued.
    if (!isGivableRole(role))
        throw StoreError(u"The super admin role cannot be given to anyone."_s);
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

QCoro::Task<> UserProvider::updateUser(qint64 id, QString displayName, std::optional<QString> role)
{
    const AppUser me = signedIn();
    QPointer<UserProvider> self(this);
    auto future = DatabaseService::instance().run([=] {
        // A throw here ends the job before the write below.
        requireMayChange(me, id, Change::Edit, role);
        auto &service = AuthService::instance();
        service.updateUser(id, displayName, role);
        return service.getAllUsers();
    });
    QList<AppUser> users = co_await future;
    if (self)
        apply(std::move(users));
}

QCoro::Task<> UserProvider::resetPassword(qint64 id, QString password)
{
    const AppUser me = signedIn();
    // Nothing in the held list is replaced, so there is no reread and no changed().
    auto future = DatabaseService::instance().run([=] {
        requireMayChange(me, id, Change::ResetPassword);
        AuthService::instance().changePassword(id, password);
    });
    co_await future;
}

QCoro::Task<> UserProvider::deleteUser(qint64 id)
{
    const AppUser me = signedIn();
    QPointer<UserProvider> self(this);
    auto future = DatabaseService::instance().run([=] {
        requireMayChange(me, id, Change::Delete);
        auto &service = AuthService::instance();
        service.deleteUser(id);
        return service.getAllUsers();
    });
    QList<AppUser> users = co_await future;
    if (self)
        apply(std::move(users));
}
