#include "providers/auth_provider.h"
#include "services/auth_service.h"
#include "support/temp_store.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}
} // namespace

class TstAuth : public QObject
{
    Q_OBJECT

private slots:
    void hashing_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << u"secret1"_s;
        QTest::newRow("non-ascii") << u"pässwörd₹"_s;
    }
    void hashing()
    {
        QFETCH(QString, password);
        const QByteArray expected =
            QCryptographicHash::hash(QByteArray(QByteArray(QUORVEL_PASSWORD_SALT) + password.toUtf8()), QCryptographicHash::Sha256)
                .toHex();
        const QString hash = AuthService::hashPassword(password);
        QCOMPARE(hash, QString::fromLatin1(expected));
        QCOMPARE(hash.size(), 64);
        QCOMPARE(hash, hash.toLower());
    }
    void defaultSalt()
    {
        QCOMPARE(QByteArray(QUORVEL_PASSWORD_SALT).size(), 25);
        // SHA-256 of the default salt alone.
        QCOMPARE(AuthService::hashPassword(QString()),
                 QString::fromLatin1(QCryptographicHash::hash("MapleKettle_Drumroll_4813", QCryptographicHash::Sha256).toHex()));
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
            auto &auth = AuthService::instance();
            auth.createSuperAdmin(u"Meera"_s, u"Meera K"_s, u"pass word "_s);
            const AppUser gone = auth.createUser(u"Gone"_s, u"Gone"_s, u"pass word "_s, u"admin"_s);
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
            auto &auth = AuthService::instance();
            return std::pair{auth.createSuperAdmin(u"boss"_s, u"Boss"_s, u"secret1"_s),
                             auth.createUser(u"clerk"_s, u"Clerk"_s, u"secret1"_s, u"shop_operator"_s)};
        });
        // Duplicate names are refused by the store.
        QVERIFY_THROWS_EXCEPTION(StoreError, TempStore::sync([] {
            AuthService::instance().createUser(u"clerk"_s, u"Other"_s, u"secret1"_s, u"admin"_s);
        }));
        // A rename without a role keeps the role; the signed-in copy follows.
        const auto [role, current] = TempStore::sync([id = clerk.id] {
            auto &auth = AuthService::instance();
            auth.login(u"clerk"_s, u"secret1"_s);
            auth.updateUser(id, u"Clerk Two"_s);
            return std::pair{TempStore::db().scalar(u"SELECT role FROM users WHERE id = ?"_s, {id}).toString(),
                             auth.currentUser()};
        });
        QCOMPARE(role, u"shop_operator"_s);
        QCOMPARE(current->displayName, u"Clerk Two"_s);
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
            auto &auth = AuthService::instance();
            TempStore::db().execute(u"INSERT INTO sqlite_sequence (name, seq) VALUES ('users', 6)"_s);
            const AppUser a = auth.createSuperAdmin(u"a"_s, u"A"_s, u"secret1"_s);
            const AppUser b = auth.createUser(u"b"_s, u"B"_s, u"secret1"_s, u"shop_operator"_s);
            return std::pair{a.id, b.id};
        });
        QVERIFY(await(provider.login(u"a"_s, u"secret1"_s)));
        QVERIFY(!provider.needsSetup());
        QVERIFY(provider.isAdmin());
        QVERIFY(!provider.showZeroStockItems());
        await(provider.toggleShowZeroStockItems());
        await(provider.toggleTheme());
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
