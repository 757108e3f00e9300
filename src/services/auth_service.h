#pragma once

#include "models/app_user.h"

#include <QList>
#include <QString>

#include <optional>

// Accounts and passwords. Synchronous: runs on the store thread inside DatabaseService::run.
class AuthService final
{
public:
    static AuthService &instance();

    // Lowercase hex SHA-256 of the UTF-8 bytes of salt + password.
    static QString hashPassword(const QString &password);

    std::optional<AppUser> login(const QString &username, const QString &password);
    AppUser createSuperAdmin(const QString &username, const QString &displayName, const QString &password);
    AppUser createUser(const QString &username, const QString &displayName, const QString &password,
                       const QString &role);
    void updateUser(qint64 id, const QString &displayName, std::optional<QString> role = std::nullopt);
    void changePassword(qint64 id, const QString &newPassword);
    void deleteUser(qint64 id);
    QList<AppUser> getAllUsers();
    bool hasNoUsers();
    // The stored hash of one user, for checking a current password.
    std::optional<QString> storedPasswordHash(qint64 id);
    void logout();

    std::optional<AppUser> currentUser() const { return currentUser_; }

private:
    AuthService() = default;
    AppUser insertUser(const QString &username, const QString &displayName, const QString &password,
                       const QString &role);

    std::optional<AppUser> currentUser_;
};
