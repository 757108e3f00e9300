#include "providers/auth_provider.h"

#include "services/auth_service.h"
#include "services/database_service.h"

#include <QCoroFuture>

using namespace Qt::StringLiterals;

QString showZeroStockKey(qint64 userId)
{
    return u"show_zero_stock_items_"_s + QString::number(userId);
}

AuthProvider::AuthProvider(QObject *parent) : QObject(parent) {}

QCoro::Task<> AuthProvider::init()
{
    auto &store = DatabaseService::instance();
    const auto [theme, noUsers] = co_await store.run([&store] {
        return std::pair{store.getSetting(u"theme"_s), AuthService::instance().hasNoUsers()};
    });
    themeMode_ = theme == u"dark"_s ? ThemeMode::Dark : ThemeMode::Light;
    needsSetup_ = noUsers;
    emit changed();
}

QCoro::Task<bool> AuthProvider::login(const QString &username, const QString &password)
{
    auto &store = DatabaseService::instance();
    const auto [user, showZero] = co_await store.run([&store, username, password] {
        const std::optional<AppUser> found = AuthService::instance().login(username, password);
        bool zero = false;
        if (found)
            zero = store.getSetting(showZeroStockKey(found->id)) == u"true"_s;
        return std::pair{found, zero};
    });
    if (!user)
        co_return false;
    currentUser_ = user;
    needsSetup_ = false;
    showZeroStockItems_ = showZero;
    emit changed();
    co_return true;
}

void AuthProvider::logout()
{
    DatabaseService::instance().run([] { AuthService::instance().logout(); });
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

QCoro::Task<> AuthProvider::toggleTheme()
{
    const ThemeMode previous = themeMode_;
    themeMode_ = themeMode_ == ThemeMode::Light ? ThemeMode::Dark : ThemeMode::Light;
    const QString value = themeMode_ == ThemeMode::Dark ? u"dark"_s : u"light"_s;
    const auto outcome = co_await DatabaseService::instance().attempt(
        [value] { DatabaseService::instance().setSetting(u"theme"_s, value); });
    // A choice that could not be saved is not kept either.
    if (!outcome.ok()) {
        themeMode_ = previous;
        throw StoreError(outcome.error);
    }
    emit changed();
}

QCoro::Task<> AuthProvider::toggleShowZeroStockItems()
{
    showZeroStockItems_ = !showZeroStockItems_;
    // GCC 12 destroys the locals and temporaries of a co_await inside a nested block twice:
    // keep every co_await at function scope.
    const QString key = currentUser_ ? showZeroStockKey(currentUser_->id) : QString();
    const QString value = showZeroStockItems_ ? u"true"_s : u"false"_s;
    auto write = [key, value] {
        if (!key.isEmpty())
            DatabaseService::instance().setSetting(key, value);
    };
    co_await DatabaseService::instance().run(write);
    emit changed();
}
