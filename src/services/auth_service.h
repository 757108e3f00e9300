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

    // PBKDF2-HMAC-SHA256 rounds of every password written; about 150 ms of one core here.
    static constexpr int PasswordIterations = 100'000;
    // The rounds a stored hash may name. Fewer would be too weak to keep; more would hold the
    // store thread for hours on one sign-in, so such a text is taken as damaged.
    static constexpr int MinIterations = 10'000;
    static constexpr int MaxIterations = 10'000'000;

    // "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>" with a fresh random 16-byte salt.
    // The program always writes PasswordIterations; fewer serve test fixtures only.
    static QString hashPassword(const QString &password, int iterations = PasswordIterations);
    // Whether the password matches a stored text of either form: the one above (with the
    // iterations it names, MinIterations to MaxIterations) or the older 64-hex SHA-256 of the
    // build's salt + password. Malformed texts match nothing.
    static bool verifyPassword(const QString &password, const QString &stored);
    // The older unsalted-per-user form, replaced at the user's next sign-in.
    static bool isLegacyHash(const QString &stored);
    // A stored text of neither form, or naming rounds outside the limits: no password matches
    // it, and a sign-in says the account is damaged.
    static bool isDamagedHash(const QString &stored);
    // A text replaced at the next sign-in: the older form, or fewer rounds than written now.
    static bool needsRehash(const QString &stored);

    std::optional<AppUser> login(const QString &username, const QString &password);
    AppUser createSuperAdmin(const QString &username, const QString &displayName, const QString &password);
    AppUser createUser(const QString &username, const QString &displayName, const QString &password,
                       const QString &role);
    void updateUser(qint64 id, const QString &displayName, std::optional<QString> role = std::nullopt);
    void changePassword(qint64 id, const QString &newPassword);
    void deleteUser(qint64 id);
    QList<AppUser> getAllUsers();
    bool hasNoUsers();
    // Whether the password matches the hash now stored for that user.
    bool checkPassword(qint64 id, const QString &password);

private:
    AuthService() = default;
    AppUser insertUser(const QString &username, const QString &displayName, const QString &password,
                       const QString &role);
};
