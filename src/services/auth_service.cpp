#include "services/auth_service.h"

#include "services/database_service.h"
#include "utils/date_utils.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

AuthService &AuthService::instance()
{
    static AuthService service;
    return service;
}

QString AuthService::hashPassword(const QString &password)
{
    const QByteArray salted = QByteArrayLiteral(QUORVEL_PASSWORD_SALT) + password.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(salted, QCryptographicHash::Sha256).toHex());
}

std::optional<AppUser> AuthService::login(const QString &username, const QString &password)
{
    auto &db = DatabaseService::instance().db();
    const Rows rows = db.query(u"users"_s, u"username = ? AND is_active = 1"_s, {username});
    if (rows.isEmpty())
        return std::nullopt;
    const AppUser user = AppUser::fromMap(rows.first());
    if (user.passwordHash != hashPassword(password))
        return std::nullopt;
    const QString now = nowTimestamp();
    db.update(u"users"_s, {{u"last_login_at"_s, now}}, u"id = ?"_s, {user.id});
    currentUser_ = user.copyWith(std::nullopt, now);
    return currentUser_;
}

AppUser AuthService::insertUser(const QString &username, const QString &displayName, const QString &password,
                                const QString &role)
{
    AppUser user;
    user.username = username;
    user.displayName = displayName;
    user.passwordHash = hashPassword(password);
    user.role = role;
    user.isActive = true;
    user.createdAt = nowTimestamp();
    user.id = DatabaseService::instance().db().insert(u"users"_s, {
                                                                     {u"username"_s, user.username},
                                                                     {u"display_name"_s, user.displayName},
                                                                     {u"password_hash"_s, user.passwordHash},
                                                                     {u"role"_s, user.role},
                                                                     {u"is_active"_s, 1},
                                                                     {u"created_at"_s, user.createdAt},
                                                                 });
    return user;
}

AppUser AuthService::createSuperAdmin(const QString &username, const QString &displayName, const QString &password)
{
    return insertUser(username, displayName, password, QString::fromUtf16(Roles::SuperAdmin));
}

AppUser AuthService::createUser(const QString &username, const QString &displayName, const QString &password,
                                const QString &role)
{
    return insertUser(username, displayName, password, role);
}

void AuthService::updateUser(qint64 id, const QString &displayName, std::optional<QString> role)
{
    QVariantMap values{{u"display_name"_s, displayName}};
    if (role)
        values.insert(u"role"_s, *role);
    DatabaseService::instance().db().update(u"users"_s, values, u"id = ?"_s, {id});
    if (currentUser_ && currentUser_->id == id) {
        currentUser_->displayName = displayName;
        if (role)
            currentUser_->role = *role;
    }
}

void AuthService::changePassword(qint64 id, const QString &newPassword)
{
    DatabaseService::instance().db().update(u"users"_s, {{u"password_hash"_s, hashPassword(newPassword)}},
                                            u"id = ?"_s, {id});
}

void AuthService::deleteUser(qint64 id)
{
    auto &db = DatabaseService::instance().db();
    const Rows rows = db.query(u"users"_s, u"id = ?"_s, {id});
    if (rows.isEmpty())
        return;
    if (AppUser::fromMap(rows.first()).isSuperAdmin())
        throw StoreError(u"Cannot delete super admin"_s);
    db.remove(u"users"_s, u"id = ?"_s, {id});
}

QList<AppUser> AuthService::getAllUsers()
{
    QList<AppUser> users;
    const Rows rows = DatabaseService::instance().db().query(u"users"_s, {}, {}, u"display_name ASC"_s);
    users.reserve(rows.size());
    for (const Row &row : rows)
        users.append(AppUser::fromMap(row));
    return users;
}

bool AuthService::hasNoUsers()
{
    return DatabaseService::instance().db().scalar(u"SELECT COUNT(*) as cnt FROM users"_s).toLongLong() == 0;
}

std::optional<QString> AuthService::storedPasswordHash(qint64 id)
{
    const QVariant hash =
        DatabaseService::instance().db().scalar(u"SELECT password_hash FROM users WHERE id = ?"_s, {id});
    if (hash.isNull())
        return std::nullopt;
    return hash.toString();
}

void AuthService::logout()
{
    currentUser_.reset();
}
