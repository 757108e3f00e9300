/*
 * Checks sign-ins against salted password hashes and keeps the rows of the users table. A stored
 * hash is text that names its own form and rounds, so verification, the damage test and the rehash
 * decision all go through the same two readers, isLegacyHash and parseHash. A sign-in looks up an
 * active user, refuses a damaged hash, verifies the password and then writes the sign-in time,
 * with a new hash where the old one is outdated. The class holds no state of its own: each call
 * reads or writes through the connection of DatabaseService.
 */
#include "services/auth_service.h"

#include "services/database_service.h"
#include "utils/date_utils.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

constexpr auto Scheme = "pbkdf2-sha256"_L1;
// Must stay a multiple of 4, since the salt is filled in 32-bit words: 16 bytes are 4 words. The
// length is not checked on reading, so hashes with a salt of another length still verify.
constexpr int SaltBytes = 16;
// parseHash refuses a key of another length, so changing this turns every stored hash of the
// current form into a damaged one.
constexpr int KeyBytes = 32;

QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              KeyBytes);
}

// The form written before per-user salts: lowercase hex SHA-256 of the build's salt + password.
QByteArray legacyHash(const QString &password)
{
    const QByteArray salted = QByteArrayLiteral(QUORVEL_PASSWORD_SALT) + password.toUtf8();
    return QCryptographicHash::hash(salted, QCryptographicHash::Sha256).toHex();
}

// Time independent of where the texts differ, so a stored hash cannot be guessed byte by byte.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Leaving early here tells only the length, which is fixed for each form: 64 hex characters or
    // 32 key bytes.
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of all bytes; one mismatch anywhere leaves it nonzero, and the
    // loop still runs to the end.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::optional<QByteArray> decodeBase64(QStringView text)
{
    // Without the abort option Qt skips invalid characters, and a corrupted text would decode to
    // other bytes instead of failing.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

// Salt and key are held as decoded bytes, so the key compares directly with what pbkdf2 returns.
struct StoredHash
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// The parts of a text of the current form, or nothing when it is malformed or names rounds
// outside the limits.
std::optional<StoredHash> parseHash(const QString &stored)
{
    // The base64 alphabet has no '$', so a well-formed text always splits into exactly four parts.
    const QList<QStringView> parts = QStringView(stored).split(u'$');
    if (parts.size() != 4 || parts[0] != Scheme)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const auto salt = decodeBase64(parts[2]);
    const auto key = decodeBase64(parts[3]);
    // The limits are checked before any key is derived, because verifyPassword runs as many rounds
    // as the text names.
    if (!ok || iterations < AuthService::MinIterations || iterations > AuthService::MaxIterations || !salt || !key ||
        key->size() != KeyBytes)
        return std::nullopt;
    return StoredHash{iterations, *salt, *key};
}

} // namespace

AuthService &AuthService::instance()
{
    static AuthService service;
    return service;
}

QString AuthService::hashPassword(const QString &password, int iterations)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), SaltBytes / sizeof(quint32));
    const QByteArray key = pbkdf2(password, salt, iterations);
    // With the default rounds the text has 90 characters: 13 for the scheme, 6 for 100000, 24 for
    // the salt, 44 for the key and three separators.
    return u"%1$%2$%3$%4"_s.arg(Scheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                                QString::fromLatin1(key.toBase64()));
}

// A text of the current form contains '$', which is no hex digit, so it can never be taken for
// this one.
bool AuthService::isLegacyHash(const QString &stored)
{
    if (stored.size() != 64)
        return false;
    return std::all_of(stored.cbegin(), stored.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

bool AuthService::verifyPassword(const QString &password, const QString &stored)
{
    // legacyHash gives lowercase hex while isLegacyHash also accepts uppercase, hence the lowering
    // before the comparison.
    if (isLegacyHash(stored))
        return constantTimeEquals(legacyHash(password), stored.toLower().toLatin1());
    const std::optional<StoredHash> hash = parseHash(stored);
    // Uses the rounds stored with the hash, not PasswordIterations, so older hashes keep matching
    // after that constant changes.
    return hash && constantTimeEquals(pbkdf2(password, hash->salt, hash->iterations), hash->key);
}

bool AuthService::isDamagedHash(const QString &stored)
{
    return !isLegacyHash(stored) && !parseHash(stored);
}

bool AuthService::needsRehash(const QString &stored)
{
    if (isLegacyHash(stored))
        return true;
    const std::optional<StoredHash> hash = parseHash(stored);
    // With 100000 rounds as the current count, a hash of 50000 is replaced and one of 200000 is
    // kept. A malformed text gives false here.
    return hash && hash->iterations < PasswordIterations;
}

std::optional<AppUser> AuthService::login(const QString &username, const QString &password)
{
    auto &db = DatabaseService::instance().db();
    const Rows rows = db.query(u"users"_s, u"username = ? AND is_active = 1"_s, {username});
    if (rows.isEmpty())
        return std::nullopt;
    AppUser user = AppUser::fromMap(rows.first());
    // Has to come before verifyPassword, which would report a damaged hash as a plain wrong
    // password.
    if (isDamagedHash(user.passwordHash))
        throw StoreError(u"The password record of this account is damaged. An admin can reset its password."_s);
    if (!verifyPassword(password, user.passwordHash))
        return std::nullopt;
    const QString now = nowTimestamp();
    QVariantMap values{{u"last_login_at"_s, now}};
    // A hash of the older form, or of fewer rounds, gives way to the current one in the same write.
    if (needsRehash(user.passwordHash)) {
        // Only possible after the password has matched: the plain text is at hand here, and a
        // wrong one must never replace the stored hash.
        user.passwordHash = hashPassword(password);
        values.insert(u"password_hash"_s, user.passwordHash);
    }
    db.update(u"users"_s, values, u"id = ?"_s, {user.id});
    return user.copyWith(std::nullopt, now);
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
    auto &db = DatabaseService::instance().db();
    // Someone must always be able to manage the accounts.
    if (role && *role != QStringView(Roles::SuperAdmin)) {
        const QString activeSuperAdmins = u"SELECT COUNT(*) FROM users WHERE role = 'super_admin' AND is_active = 1"_s;
        // The first count is 1 only if this user is an active super admin, the second counts them
        // all. With two of them the first demotion passes and the next one throws; demoting an
        // inactive super admin is not blocked.
        if (db.scalar(activeSuperAdmins + u" AND id = ?"_s, {id}).toLongLong() > 0 &&
            db.scalar(activeSuperAdmins).toLongLong() == 1)
            throw StoreError(u"The last active super admin cannot be demoted."_s);
    }
    QVariantMap values{{u"display_name"_s, displayName}};
    if (role)
        values.insert(u"role"_s, *role);
    db.update(u"users"_s, values, u"id = ?"_s, {id});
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
    // Deleting an unknown id is no error.
    if (rows.isEmpty())
        return;
    // Holds for inactive super admins too; such a user has to be given another role through
    // updateUser before the row can go.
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
    // Inactive users count as well.
    return DatabaseService::instance().db().scalar(u"SELECT COUNT(*) as cnt FROM users"_s).toLongLong() == 0;
}

bool AuthService::checkPassword(qint64 id, const QString &password)
{
    const QVariant hash =
        DatabaseService::instance().db().scalar(u"SELECT password_hash FROM users WHERE id = ?"_s, {id});
    // Unlike login, this ignores is_active and writes nothing, so an outdated hash that matches
    // stays as it is.
    return !hash.isNull() && verifyPassword(password, hash.toString());
}

