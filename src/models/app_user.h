#pragma once

#include "models/row.h"

#include <optional>

namespace Roles {
inline constexpr char16_t SuperAdmin[] = u"super_admin";
inline constexpr char16_t Admin[] = u"admin";
inline constexpr char16_t ShopOperator[] = u"shop_operator";
} // namespace Roles

// The shortest password a form accepts, one rule for every form that sets a password.
inline constexpr int MinPasswordLength = 6;
inline bool isLongEnoughPassword(const QString &password)
{
    return password.size() >= MinPasswordLength;
}

struct AppUser
{
    qint64 id = 0;
    QString username;
    QString displayName;
    QString passwordHash;
    QString role;
    bool isActive = true;
    std::optional<QString> avatarPath;
    QString createdAt;
    std::optional<QString> lastLoginAt;

    bool isSuperAdmin() const;
    bool isAdmin() const;
    AppUser copyWith(std::optional<QString> newDisplayName,
                     std::optional<QString> newLastLoginAt = std::nullopt) const;

    static AppUser fromMap(const Row &row);
};

// "Super Admin", "Admin", "Operator": the badge of the top bar.
QString roleBadge(const QString &role);
// "Admin", "Shop Operator": the role as offered in user forms.
QString roleLabel(const QString &role);
