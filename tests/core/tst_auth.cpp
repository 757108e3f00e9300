#include "providers/auth_provider.h"
#include "services/auth_service.h"
#include "support/task_failure.h"
#include "support/temp_store.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// A hash as earlier releases wrote it: hex SHA-256 of the build's salt followed by the password.
QString legacyHash(const QString &password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(QUORVEL_PASSWORD_SALT).append(password.toUtf8()), QCryptographicHash::Sha256)
            .toHex());
}

// PBKDF2-HMAC-SHA256 of "Password" with the salt "NaCl" and 80,000 rounds (RFC 7914, first 32
// bytes).
const QString ReferenceHash = u"pbkdf2-sha256$80000$TmFDbA==$TdzY9guYviGDDO5e8icB+WQaRBjQTAQUrv8Ih2s0q1Y="_s;
const QString DamagedAccount = u"The password record of this account is damaged. An admin can reset its password."_s;

QString storedHash(const QString &username)
{
    return TempStore::sync([username] {
        return TempStore::db().scalar(u"SELECT password_hash FROM users WHERE username = ?"_s, {username}).toString();
    });
}

void insertRawUser(const QString &username, const QString &hash)
{
    TempStore::sync([=] {
        TempStore::db().rawInsert(u"INSERT INTO users (username, display_name, password_hash, role, is_active, "
                                  "created_at) VALUES (?, ?, ?, 'admin', 1, '2024-01-01T09:00:00.000')"_s,
                                  {username, username, hash});
    });
}
} // namespace

class TstAuth : public QObject
{
    Q_OBJECT

private slots:
    void legacyFormVerifies_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << u"secret1"_s;
        QTest::newRow("non-ascii") << u"pässwörd₹"_s;
    }
    void legacyFormVerifies()
    {
        QFETCH(QString, password);
        const QString hash = legacyHash(password);
        QVERIFY(AuthService::isLegacyHash(hash));
        QVERIFY(AuthService::verifyPassword(password, hash));
        QVERIFY(!AuthService::verifyPassword(password + u' ', hash));
        QVERIFY(!AuthService::verifyPassword(u"other"_s, hash));
    }
    void defaultSalt()
    {
        QCOMPARE(QByteArray(QUORVEL_PASSWORD_SALT).size(), 25);
        // SHA-256 of the default salt alone is the stored hash of the empty password.
        QVERIFY(AuthService::verifyPassword(
            QString(),
            QString::fromLatin1(QCryptographicHash::hash("MapleKettle_Drumroll_4813", QCryptographicHash::Sha256).toHex())));
    }

    void newForm()
    {
        // Texts made elsewhere with the standard algorithm verify: the rounds come from the text.
        QVERIFY(AuthService::verifyPassword(u"Password"_s, ReferenceHash));
        QVERIFY(!AuthService::verifyPassword(u"Password "_s, ReferenceHash));
        const QString fewest =
            u"pbkdf2-sha256$10000$MDEyMzQ1Njc4OWFiY2RlZg==$PFdeTNETVj/ZDxAbEcmidg02c0t1+h2LaGXVCdjrlKA="_s;
        QVERIFY(AuthService::verifyPassword(u"pässwörd₹"_s, fewest));
        QVERIFY(!AuthService::verifyPassword(u"passwörd₹"_s, fewest));
        // The same password and salt with three rounds: right, but too few to be kept.
        const QString threeRounds = u"pbkdf2-sha256$3$MDEyMzQ1Njc4OWFiY2RlZg==$N6G5/rMnW+pKuV7xBGdm4ck1DCo7VQhIC9Ti2zlt55A="_s;
        QVERIFY(!AuthService::verifyPassword(u"pässwörd₹"_s, threeRounds));
        QVERIFY(AuthService::isDamagedHash(threeRounds));

        // Each hash has its own salt and names its rounds.
        const QString a = AuthService::hashPassword(u"secret1"_s, AuthService::MinIterations);
        const QString b = AuthService::hashPassword(u"secret1"_s, AuthService::MinIterations);
        QVERIFY(a != b);
        const QStringList parts = a.split(u'$');
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0], u"pbkdf2-sha256"_s);
        QCOMPARE(parts[1], u"10000"_s);
        QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
        QVERIFY(parts[2] != b.split(u'$')[2]);
        QVERIFY(!AuthService::isLegacyHash(a));
        for (const QString &hash : {a, b})
            QVERIFY(AuthService::verifyPassword(u"secret1"_s, hash));
        QVERIFY(!AuthService::verifyPassword(u"secret2"_s, a));

        // What the program writes: the configured rounds, slow on purpose.
        const QString full = AuthService::hashPassword(u"secret1"_s);
        QVERIFY2(TempStore::isProgramHash(full), qPrintable(full));
        QVERIFY(AuthService::verifyPassword(u"secret1"_s, full));
        QVERIFY(AuthService::PasswordIterations >= 100'000);
    }

    void malformedHashRefusesSignIn_data()
    {
        QTest::addColumn<QString>("stored");
        const QString salt = u"c2FsdA=="_s;
        const QString key = u"VawEblbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw="_s;
        const QString old = legacyHash(u"passwd"_s);
        QTest::newRow("empty") << QString();
        QTest::newRow("three fields") << u"pbkdf2-sha256$1$"_s + salt;
        QTest::newRow("five fields") << ReferenceHash + u"$x"_s;
        QTest::newRow("other scheme") << u"pbkdf2-sha1$1$"_s + salt + u'$' + key;
        QTest::newRow("zero iterations") << u"pbkdf2-sha256$0$"_s + salt + u'$' + key;
        QTest::newRow("negative iterations") << u"pbkdf2-sha256$-1$"_s + salt + u'$' + key;
        QTest::newRow("iterations not a number") << u"pbkdf2-sha256$one$"_s + salt + u'$' + key;
        QTest::newRow("iterations too large") << u"pbkdf2-sha256$99999999999$"_s + salt + u'$' + key;
        QTest::newRow("iterations below the limit") << u"pbkdf2-sha256$9999$"_s + salt + u'$' + key;
        // Would hold the store thread for minutes before saying no.
        QTest::newRow("iterations above the limit") << u"pbkdf2-sha256$10000001$"_s + salt + u'$' + key;
        QTest::newRow("most iterations int holds") << u"pbkdf2-sha256$2147483647$"_s + salt + u'$' + key;
        QTest::newRow("bad salt base64") << u"pbkdf2-sha256$1$c2F*dA==$"_s + key;
        QTest::newRow("empty salt") << u"pbkdf2-sha256$1$$"_s + key;
        QTest::newRow("bad hash base64") << u"pbkdf2-sha256$1$"_s + salt + u"$Vaw!blbjCJ/sFpHCJUS2BflBhSFt3gRl5oudV8INrLw="_s;
        QTest::newRow("short hash") << u"pbkdf2-sha256$1$"_s + salt + u"$VawEblbjCJ/sFpHCJUS2BQ=="_s;
        QTest::newRow("old form cut short") << old.chopped(1);
        QTest::newRow("old form not hex") << old.chopped(1) + u'g';
    }
    void malformedHashRefusesSignIn()
    {
        QFETCH(QString, stored);
        QVERIFY(!AuthService::verifyPassword(u"passwd"_s, stored));
        TempStore store;
        store.open();
        insertRawUser(u"odd"_s, stored);
        AuthProvider provider;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(failureOf(provider.login(u"odd"_s, u"passwd"_s)), DamagedAccount);
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!provider.currentUser());
        QCOMPARE(storedHash(u"odd"_s), stored);
    }

    void oldStoreSignsInAndIsUpgraded()
    {
        TempStore store;
        store.open();
        insertRawUser(u"owner"_s, legacyHash(u"owner 123"_s));
        insertRawUser(u"clerk"_s, legacyHash(u"owner 123"_s));
        const auto lastLogin = [] {
            return TempStore::sync([] {
                return TempStore::db().scalar(u"SELECT last_login_at FROM users WHERE username = 'owner'"_s);
            });
        };

        // A wrong password fails and changes nothing.
        AuthProvider provider;
        QVERIFY(!await(provider.login(u"owner"_s, u"owner 12"_s)));
        QCOMPARE(storedHash(u"owner"_s), legacyHash(u"owner 123"_s));
        QVERIFY(lastLogin().isNull());

        // The right one signs in and leaves the hash in the current form, written with the sign-in time.
        QVERIFY(await(provider.login(u"owner"_s, u"owner 123"_s)));
        const QString upgraded = storedHash(u"owner"_s);
        QVERIFY2(TempStore::isProgramHash(upgraded), qPrintable(upgraded));
        QCOMPARE(provider.currentUser()->passwordHash, upgraded);
        QCOMPARE(lastLogin().toString(), *provider.currentUser()->lastLoginAt);
        QCOMPARE(storedHash(u"clerk"_s), legacyHash(u"owner 123"_s));

        // The upgraded hash signs in again and stays as it is; a wrong password still fails.
        provider.logout();
        QVERIFY(!await(provider.login(u"owner"_s, u"owner 12"_s)));
        QVERIFY(await(provider.login(u"owner"_s, u"owner 123"_s)));
        QCOMPARE(storedHash(u"owner"_s), upgraded);
    }

    // A hash of fewer rounds than written now gives way to the current one at sign-in.
    void fewerRoundsAreRehashedAtSignIn()
    {
        TempStore store;
        store.open();
        TempStore::sync([] { TempStore::insertUser(u"clerk"_s, u"Clerk"_s, u"shop_operator"_s); });
        const QString before = storedHash(u"clerk"_s);
        QVERIFY(before.startsWith(u"pbkdf2-sha256$%1$"_s.arg(AuthService::MinIterations)));
        AuthProvider provider;
        QVERIFY(await(provider.login(u"clerk"_s, u"secret1"_s)));
        QVERIFY2(TempStore::isProgramHash(storedHash(u"clerk"_s)), qPrintable(storedHash(u"clerk"_s)));
        QVERIFY(AuthService::verifyPassword(u"secret1"_s, storedHash(u"clerk"_s)));
    }

    void passwordsWriteTheCurrentForm()
    {
        TempStore store;
        store.open();
        // Two users with one password get different hashes.
        const auto [boss, clerk] = TempStore::sync([] {
            auto &auth = AuthService::instance();
            return std::pair{auth.createSuperAdmin(u"boss"_s, u"Boss"_s, u"same pass"_s),
                             auth.createUser(u"clerk"_s, u"Clerk"_s, u"same pass"_s, u"shop_operator"_s)};
        });
        QVERIFY(TempStore::isProgramHash(boss.passwordHash));
        QVERIFY(TempStore::isProgramHash(clerk.passwordHash));
        QVERIFY(boss.passwordHash != clerk.passwordHash);
        QCOMPARE(storedHash(u"clerk"_s), clerk.passwordHash);

        // A lower count written earlier still verifies; a change writes the configured one.
        const QString cheap = AuthService::hashPassword(u"same pass"_s, AuthService::MinIterations);
        const auto checks = TempStore::sync([id = clerk.id, cheap] {
            auto &auth = AuthService::instance();
            TempStore::db().update(u"users"_s, {{u"password_hash"_s, cheap}}, u"id = ?"_s, {id});
            const bool before = auth.checkPassword(id, u"same pass"_s) && !auth.checkPassword(id, u"new pass"_s);
            auth.changePassword(id, u"new pass"_s);
            return std::pair{before, auth.checkPassword(id, u"new pass"_s) && !auth.checkPassword(id, u"same pass"_s)};
        });
        QVERIFY(checks.first);
        QVERIFY(checks.second);
        QVERIFY(TempStore::isProgramHash(storedHash(u"clerk"_s)));
        QVERIFY(!TempStore::sync([] { return AuthService::instance().checkPassword(999, u"new pass"_s); }));
    }

    void noSecretInLogsOrMessages()
    {
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { logged.append(message); });
        TempStore store;
        store.open();
        insertRawUser(u"old"_s, legacyHash(u"Legacy-Secret7"_s));
        QStringList messages;
        const auto capture = [&messages](auto fn) {
            try {
                TempStore::sync(fn);
            } catch (const StoreError &e) {
                messages.append(e.message());
            }
        };
        capture([] { AuthService::instance().createSuperAdmin(u"boss"_s, u"Boss"_s, u"Hunter-Secret1"_s); });
        capture([] { AuthService::instance().createUser(u"boss"_s, u"Boss"_s, u"Dup-Secret2"_s, u"admin"_s); });
        capture([] { AuthService::instance().login(u"boss"_s, u"Wrong-Secret3"_s); });
        capture([] { AuthService::instance().login(u"old"_s, u"Legacy-Secret7"_s); });
        TempStore::sync([] { TempStore::failWrites(u"no_writes"_s, u"BEFORE UPDATE ON users"_s, u"disk is full"_s); });
        capture([] { AuthService::instance().changePassword(1, u"Changed-Secret4"_s); });
        capture([] { AuthService::instance().login(u"boss"_s, u"Hunter-Secret1"_s); });
        qInstallMessageHandler(previous);

        QCOMPARE(messages.size(), 3); // the duplicate name and the two refused writes
        QStringList secrets{u"Hunter-Secret1"_s, u"Dup-Secret2"_s, u"Wrong-Secret3"_s, u"Legacy-Secret7"_s,
                            u"Changed-Secret4"_s, legacyHash(u"Legacy-Secret7"_s)};
        for (const AppUser &user : TempStore::sync([] { return AuthService::instance().getAllUsers(); }))
            secrets << user.passwordHash << user.passwordHash.section(u'$', 3);
        for (const QString &text : messages + logged)
            for (const QString &secret : secrets)
                QVERIFY2(!text.contains(secret), qPrintable(text));
    }

    void login_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("right") << u"Meera"_s << u"pass word "_s << true;
        QTest::newRow("other case") << u"meera"_s << u"pass word "_s << false;
        QTest::newRow("password trimmed") << u"Meera"_s << u"pass word"_s << false;
        QTest::newRow("wrong password") << u"Meera"_s << u"nope"_s << false;
        QTest::newRow("unknown user") << u"Nobody"_s << u"pass word "_s << false;
        QTest::newRow("inactive") << u"Gone"_s << u"pass word "_s << false;
    }
    void login()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        TempStore store;
        store.open();
        TempStore::sync([] {
            TempStore::insertUser(u"Meera"_s, u"Meera K"_s, u"super_admin"_s, u"pass word "_s);
            const AppUser gone = TempStore::insertUser(u"Gone"_s, u"Gone"_s, u"admin"_s, u"pass word "_s);
            TempStore::db().update(u"users"_s, {{u"is_active"_s, 0}}, u"id = ?"_s, {gone.id});
        });
        const std::optional<AppUser> user =
            TempStore::sync([=] { return AuthService::instance().login(username, password); });
        QCOMPARE(user.has_value(), ok);
        if (ok) {
            QVERIFY(user->lastLoginAt.has_value());
            const QString stored = TempStore::sync([] {
                return TempStore::db().scalar(u"SELECT last_login_at FROM users WHERE username = 'Meera'"_s).toString();
            });
            QCOMPARE(stored, *user->lastLoginAt);
            QCOMPARE(user->role, u"super_admin"_s);
        }
    }

    void accountsChanges()
    {
        TempStore store;
        store.open();
        const auto [boss, clerk] = TempStore::sync([] {
            return std::pair{TempStore::insertUser(u"boss"_s, u"Boss"_s, u"super_admin"_s),
                             TempStore::insertUser(u"clerk"_s, u"Clerk"_s, u"shop_operator"_s)};
        });
        // Duplicate names are refused by the store.
        QVERIFY_THROWS_EXCEPTION(StoreError, TempStore::sync([] {
            AuthService::instance().createUser(u"clerk"_s, u"Other"_s, u"secret1"_s, u"admin"_s);
        }));
        // A rename without a role keeps the role.
        const auto [role, name] = TempStore::sync([id = clerk.id] {
            AuthService::instance().updateUser(id, u"Clerk Two"_s);
            auto &db = TempStore::db();
            return std::pair{db.scalar(u"SELECT role FROM users WHERE id = ?"_s, {id}).toString(),
                             db.scalar(u"SELECT display_name FROM users WHERE id = ?"_s, {id}).toString()};
        });
        QCOMPARE(role, u"shop_operator"_s);
        QCOMPARE(name, u"Clerk Two"_s);
        const QList<AppUser> users = TempStore::sync([] { return AuthService::instance().getAllUsers(); });
        QCOMPARE(users.size(), 2);
        QCOMPARE(users.first().displayName, u"Boss"_s);

        try {
            TempStore::sync([id = boss.id] { AuthService::instance().deleteUser(id); });
            QFAIL("the super admin was deleted");
        } catch (const StoreError &e) {
            QCOMPARE(e.message(), u"Cannot delete super admin"_s);
        }
        // A user who recorded a purchase is kept by the store's references.
        TempStore::sync([id = clerk.id] {
            auto &db = TempStore::db();
            db.execute(u"INSERT INTO items (id, name, created_at, updated_at) VALUES (1, 'Rice', 't', 't')"_s);
            db.rawInsert(u"INSERT INTO purchases (item_id, quantity, purchase_price, purchase_date, created_by, "
                         "created_at) VALUES (1, 1, 1, '2025-01-01', ?, 't')"_s, {id});
        });
        QVERIFY_THROWS_EXCEPTION(StoreError, TempStore::sync([id = clerk.id] { AuthService::instance().deleteUser(id); }));
        const bool noUsers = TempStore::sync([] {
            AuthService::instance().deleteUser(999);
            return AuthService::instance().hasNoUsers();
        });
        QVERIFY(!noUsers);
    }

    void providerState()
    {
        TempStore store;
        store.open();
        AuthProvider provider;
        await(provider.init());
        QVERIFY(provider.needsSetup());
        QCOMPARE(provider.themeMode(), ThemeMode::Light);
        QVERIFY(!provider.isAdmin());

        const auto [seven, eight] = TempStore::sync([] {
            if (TempStore::onServer())
                TempStore::db().executeNative(u"SELECT setval(pg_get_serial_sequence('users', 'id'), 6)"_s);
            else
                TempStore::db().execute(u"INSERT INTO sqlite_sequence (name, seq) VALUES ('users', 6)"_s);
            const AppUser a = TempStore::insertUser(u"a"_s, u"A"_s, u"super_admin"_s);
            const AppUser b = TempStore::insertUser(u"b"_s, u"B"_s, u"shop_operator"_s);
            return std::pair{a.id, b.id};
        });
        QVERIFY(await(provider.login(u"a"_s, u"secret1"_s)));
        QVERIFY(!provider.needsSetup());
        QVERIFY(provider.isAdmin());
        QVERIFY(!provider.showZeroStockItems());
        await(provider.setShowZeroStockItems(true));
        await(provider.setThemeMode(ThemeMode::Dark));
        const auto settings = TempStore::sync([] {
            auto &s = DatabaseService::instance();
            return std::pair{s.getSetting(u"show_zero_stock_items_7"_s), s.getSetting(u"theme"_s)};
        });
        QCOMPARE(seven, 7);
        QCOMPARE(settings.first, std::optional<QString>(u"true"_s));
        QCOMPARE(settings.second, std::optional<QString>(u"dark"_s));

        provider.logout();
        QVERIFY(!provider.currentUser());
        QVERIFY(!provider.showZeroStockItems());
        QVERIFY(!provider.needsSetup());
        QVERIFY(!await(provider.login(u"b"_s, u"wrong"_s)));
        QVERIFY(await(provider.login(u"b"_s, u"secret1"_s)));
        QCOMPARE(provider.currentUser()->id, eight);
        QVERIFY(!provider.showZeroStockItems());
        QVERIFY(!provider.isAdmin());

        // The theme is read back at the next start.
        AuthProvider restarted;
        await(restarted.init());
        QCOMPARE(restarted.themeMode(), ThemeMode::Dark);
        QVERIFY(!restarted.needsSetup());
    }
};

QTEST_GUILESS_MAIN(TstAuth)
#include "tst_auth.moc"
