#pragma once

#include "models/app_user.h"
#include "services/auth_service.h"
#include "services/database_service.h"

#include <QTemporaryDir>

// A store in a temporary folder, opened on the store thread and closed on destruction.
// XDG_DATA_HOME points at the folder too, so the default store path lands inside it.
// With QUORVEL_TEST_ENGINE=postgresql the store is instead a fresh database on the server
// QUORVEL_TEST_PG names (dropped on destruction); without a server such a test is skipped
// (exit code 77).
class TempStore final
{
public:
    TempStore();
    ~TempStore();
    TempStore(const TempStore &) = delete;
    TempStore &operator=(const TempStore &) = delete;

    QString path() const { return dir_.filePath(QStringLiteral("Quorvel/quorvel.db")); }
    QString dirPath() const { return dir_.path(); }
    void open();
    void close();
    // Whether this run keeps its stores on PostgreSQL.
    static bool onServer();
    // A trigger refusing each row written with `message`, as a failing disk would; `timing` is
    // e.g. "BEFORE UPDATE ON users". Store thread; stopFailing takes it away again.
    static void failWrites(const QString &name, const QString &timing, const QString &message);
    static void stopFailing(const QString &name);

    // Runs fn on the store thread and waits for its result.
    template <typename F> static auto sync(F fn)
    {
        auto future = DatabaseService::instance().run(std::move(fn));
        if constexpr (std::is_void_v<std::invoke_result_t<F>>)
            future.waitForFinished();
        else
            return future.result();
    }
    static StoreConnection &db() { return DatabaseService::instance().db(); }

    // A user row, returning its id (password "secret1").
    static qint64 addUser(const QString &username, const QString &role = QStringLiteral("admin"));
    // Hash rounds of fixture users: the real form, cheap enough for every test that needs a user.
    static constexpr int FixtureIterations = AuthService::MinIterations;
    // Inserts an active user whose hash has FixtureIterations rounds; call on the store thread.
    static AppUser insertUser(const QString &username, const QString &displayName, const QString &role,
                              const QString &password = QStringLiteral("secret1"));
    // Whether a stored hash is of the form and strength the program writes: PBKDF2 with the
    // configured rounds, a 16-byte salt and a 32-byte key.
    static bool isProgramHash(const QString &hash);

private:
    QTemporaryDir dir_;
    // The database on the server, once made.
    QString database_;
};
