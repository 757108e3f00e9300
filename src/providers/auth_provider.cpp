/*
 * Holds who is signed in together with the theme and zero-stock choices, and moves them between
 * memory and the store. Store work is handed to DatabaseService::run and awaited; the members are
 * updated after it returns, and changed() follows. The two setting switches work the other way
 * round: they change the member first and put it back when the save fails. Other providers call
 * requireAdmin() and signedInId() before they write.
 */
#include "providers/auth_provider.h"

#include "services/auth_service.h"
#include "services/database_service.h"

#include <QCoroFuture>
#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

QString showZeroStockKey(qint64 userId)
{
    return u"show_zero_stock_items_"_s + QString::number(userId);
}

AuthProvider::AuthProvider(QObject *parent) : QObject(parent) {}

// Also throws when nobody is signed in, because isAdmin() is false without a current user.
void AuthProvider::requireAdmin() const
{
    if (!isAdmin())
        throw StoreError(u"Only an administrator can do this"_s);
}

qint64 AuthProvider::signedInId() const
{
    if (!currentUser_)
        throw StoreError(u"Sign in first"_s);
    return currentUser_->id;
}

QCoro::Task<> AuthProvider::init()
{
    auto &store = DatabaseService::instance();
    // Both values are read in one store call, so the theme and the setup flag are published by a
    // single changed().
    const auto [theme, noUsers] = co_await store.run([&store] {
        return std::pair{store.getSetting(u"theme"_s), AuthService::instance().hasNoUsers()};
    });
    // Any stored value other than "dark", a missing one included, gives the light theme.
    themeMode_ = theme == u"dark"_s ? ThemeMode::Dark : ThemeMode::Light;
    needsSetup_ = noUsers;
    emit changed();
}

QCoro::Task<bool> AuthProvider::login(const QString &username, const QString &password)
{
    auto &store = DatabaseService::instance();
    // The lambda holds its own copies of the name and password, as it runs on the store thread.
    // The zero-stock choice is looked up only for a user that was found, since its key is built
    // from the user's id.
    const auto [user, showZero] = co_await store.run([&store, username, password] {
        const std::optional<AppUser> found = AuthService::instance().login(username, password);
        bool zero = false;
        if (found)
            zero = store.getSetting(showZeroStockKey(found->id)) == u"true"_s;
        return std::pair{found, zero};
    });
    // A refused login leaves the members as they were and emits nothing; the caller learns of it
    // from the false result.
    if (!user)
        co_return false;
    currentUser_ = user;
    needsSetup_ = false;
    showZeroStockItems_ = showZero;
    emit changed();
    co_return true;
}

// Clears what belongs to the user; the theme stays, as its key is shared by all users.
void AuthProvider::logout()
{
    currentUser_.reset();
    needsSetup_ = false;
    showZeroStockItems_ = false;
    emit changed();
}

void AuthProvider::refreshCurrentUser(const AppUser &user)
{
    currentUser_ = user;
    needsSetup_ = false;
    emit changed();
}

QCoro::Task<> AuthProvider::createFirstAccount(QString username, QString displayName,
                                               QString password)
{
    // Tracks whether this object still exists after the wait. The account is created in the store
    // either way; signing in is skipped when the provider is gone.
    QPointer<AuthProvider> self(this);
    auto future = DatabaseService::instance().run(
        [=] { return AuthService::instance().createSuperAdmin(username, displayName, password); });
    const AppUser user = co_await future;
    if (self)
        refreshCurrentUser(user);
}

QCoro::Task<> AuthProvider::updateOwnName(QString displayName)
{
    if (!currentUser_)
        throw StoreError(u"Nobody is signed in"_s);
    // The id is taken before the wait, because the user may sign out or another may sign in while
    // the store works.
    const qint64 id = currentUser_->id;
    QPointer<AuthProvider> self(this);
    auto future = DatabaseService::instance().run([=] { AuthService::instance().updateUser(id, displayName); });
    co_await future;
    // The new name is shown only if the same user is still signed in; otherwise it would be put on
    // somebody else's session.
    if (self && currentUser_ && currentUser_->id == id)
        refreshCurrentUser(currentUser_->copyWith(displayName));
}

QCoro::Task<bool> AuthProvider::checkOwnPassword(QString password)
{
    if (!currentUser_)
        throw StoreError(u"Nobody is signed in"_s);
    const qint64 id = currentUser_->id;
    // The slow hash runs on the store thread.
    auto future = DatabaseService::instance().run([=] { return AuthService::instance().checkPassword(id, password); });
    co_return co_await future;
}

QCoro::Task<> AuthProvider::changeOwnPassword(QString newPassword)
{
    if (!currentUser_)
        throw StoreError(u"Nobody is signed in"_s);
    const qint64 id = currentUser_->id;
    auto future = DatabaseService::instance().run([=] { AuthService::instance().changePassword(id, newPassword); });
    co_await future;
}

QCoro::Task<> AuthProvider::setThemeMode(ThemeMode mode)
{
    if (mode == themeMode_)
        co_return;
    // Kept for the way back: the member already has the new mode while the save runs, so a second
    // call with the same mode returns early.
    const ThemeMode previous = themeMode_;
    themeMode_ = mode;
    const QString value = mode == ThemeMode::Dark ? u"dark"_s : u"light"_s;
    QPointer<AuthProvider> self(this);
    std::exception_ptr failure;
    try {
        co_await DatabaseService::instance().run([value] { DatabaseService::instance().setSetting(u"theme"_s, value); });
    } catch (...) {
        // The failure is held so that the check for a destroyed provider, the step back and the
        // signal come before it is rethrown to the caller.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A choice that could not be saved is not kept either.
    if (failure)
        themeMode_ = previous;
    emit changed();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> AuthProvider::setShowZeroStockItems(bool show)
{
    if (show == showZeroStockItems_)
        co_return;
    showZeroStockItems_ = show;
    // With nobody signed in the key is empty and the store call writes nothing, so the choice
    // lives in memory until logout() or the next login replaces it.
    const QString key = currentUser_ ? showZeroStockKey(currentUser_->id) : QString();
    const QString value = show ? u"true"_s : u"false"_s;
    QPointer<AuthProvider> self(this);
    std::exception_ptr failure;
    try {
        co_await DatabaseService::instance().run([key, value] {
            if (!key.isEmpty())
                DatabaseService::instance().setSetting(key, value);
        });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The early return above means the old value was the opposite of show, so negating it restores
    // the choice.
    if (failure)
        showZeroStockItems_ = !show;
    emit changed();
    if (failure)
        std::rethrow_exception(failure);
}
