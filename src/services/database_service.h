#pragma once

#include "services/store_connection.h"
#include "services/store_error.h"

#include <QDateTime>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Counts per table, in the order the operation names them.
using TableCounts = QList<std::pair<QString, qint64>>;

// Owns the one SQLite connection and the one store thread. Every store operation is queued
// with run(); calls run one at a time in the order they were issued.
class DatabaseService final
{
public:
    static constexpr int SchemaVersion = 11;
    enum class OpenAction { None, Created, Upgraded };

    static DatabaseService &instance();

    // Quorvel/quorvel.db under the per-user generic data folder.
    static QString defaultPath();

    // Opens or creates and migrates the store; fails with StoreError, leaving the file as it was.
    QFuture<void> initialize();
    QFuture<void> initialize(const QString &path);
    // Closes the connection after every queued call (tests and the benchmark reopen stores).
    void close();
    bool isOpen() const { return static_cast<bool>(connection_); }
    QString path() const { return path_; }
    // What the last initialize did: for checking that an up-to-date store is left alone.
    OpenAction lastOpenAction() const { return lastOpenAction_; }
    int lastOpenFromVersion() const { return lastOpenFromVersion_; }

    // The open connection; only valid on the store thread, inside run().
    StoreConnection &db();

    template <typename F>
    auto run(F fn) -> QFuture<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        return QtConcurrent::run(&pool_, [fn = std::move(fn)]() -> R {
            try {
                return fn();
            } catch (const StoreError &) {
                throw;
            } catch (const std::exception &e) {
                throw StoreError(QString::fromUtf8(e.what()));
            }
        });
    }

    // Settings (store thread).
    std::optional<QString> getSetting(const QString &key);
    void setSetting(const QString &key, const QString &value);

    // Purge of old data (store thread). The cutoff's comparison text is its date, "yyyy-MM-dd".
    TableCounts countDataOlderThan(const QDateTime &cutoff);
    TableCounts purgeDataOlderThan(const QDateTime &cutoff);

private:
    DatabaseService();
    void openOnStoreThread(const QString &path);
    void onCreate(StoreConnection &db);
    void onUpgrade(StoreConnection &db, int oldVersion);
    void ensureExtraIndexes(StoreConnection &db);

    QThreadPool pool_;
    std::unique_ptr<StoreConnection> connection_;
    QString path_;
    OpenAction lastOpenAction_ = OpenAction::None;
    int lastOpenFromVersion_ = 0;
};
