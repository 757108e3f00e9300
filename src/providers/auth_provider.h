#pragma once

#include "models/app_user.h"

#include <QObject>
#include <QCoroTask>

#include <optional>

enum class ThemeMode { Light, Dark };

// The signed-in user and the two personal settings. Emits changed() after every change.
class AuthProvider final : public QObject
{
    Q_OBJECT

public:
    explicit AuthProvider(QObject *parent = nullptr);

    const std::optional<AppUser> &currentUser() const { return currentUser_; }
    ThemeMode themeMode() const { return themeMode_; }
    bool showZeroStockItems() const { return showZeroStockItems_; }
    bool needsSetup() const { return needsSetup_; }
    bool isAdmin() const { return currentUser_ && currentUser_->isAdmin(); }

    QCoro::Task<> init();
    QCoro::Task<bool> login(const QString &username, const QString &password);
    void logout();
    void refreshCurrentUser(const AppUser &user);
    QCoro::Task<> toggleTheme();
    QCoro::Task<> toggleShowZeroStockItems();

signals:
    void changed();

private:
    std::optional<AppUser> currentUser_;
    ThemeMode themeMode_ = ThemeMode::Light;
    bool showZeroStockItems_ = false;
    bool needsSetup_ = false;
};

// The settings key of one user's out-of-stock choice.
QString showZeroStockKey(qint64 userId);
