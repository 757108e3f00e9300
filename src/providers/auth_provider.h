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

    // Fails with StoreError unless an administrator is signed in.
    void requireAdmin() const;
    // The signed-in user's id, which the holders stamp on what they write; fails with
    // StoreError when no one is signed in.
    qint64 signedInId() const;

    QCoro::Task<> init();
    QCoro::Task<bool> login(const QString &username, const QString &password);
    void logout();
    void refreshCurrentUser(const AppUser &user);
    // The first account of a new store, signed in at once.
    QCoro::Task<> createFirstAccount(QString username, QString displayName, QString password);
    // The signed-in user's own name and password.
    QCoro::Task<> updateOwnName(QString displayName);
    // Compares with the store, so a change made earlier in this sign-in counts.
    QCoro::Task<bool> checkOwnPassword(QString password);
    QCoro::Task<> changeOwnPassword(QString newPassword);
    // The two settings switches. A value that cannot be saved is not kept: the holder changes
    // back, signals, and the failure passes to the caller.
    QCoro::Task<> setThemeMode(ThemeMode mode);
    QCoro::Task<> setShowZeroStockItems(bool show);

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
