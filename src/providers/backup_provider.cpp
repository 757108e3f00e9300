#include "providers/backup_provider.h"

#include "models/store_error.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/backup_service.h"
#include "services/database_service.h"

#include <QCoroFuture>
#include <QDir>
#include <QPointer>

using namespace Qt::StringLiterals;

BackupProvider::FolderState BackupProvider::readFolderState()
{
    auto &backups = BackupService::instance();
    const QString folder = backups.folder();
    return {folder, BackupService::lastBackupAt(folder), BackupService::usage(folder), backups.sizeLimit()};
}

BackupProvider::BackupProvider(QObject *parent) : QObject(parent)
{
}

void BackupProvider::take(const FolderState &state)
{
    folder_ = state.folder;
    lastBackupAt_ = state.last;
    usage_ = state.usage;
    sizeLimit_ = state.sizeLimit;
}

bool BackupProvider::isOverdue(const QDateTime &now) const
{
    return !lastBackupAt_ || lastBackupAt_->addDays(StaleAfterDays) < now;
}

void BackupProvider::requireAdmin() const
{
    if (!Providers::auth().isAdmin())
        throw StoreError(u"Only an admin can back up the data."_s);
}

void BackupProvider::requireSuperAdmin() const
{
    const auto &user = Providers::auth().currentUser();
    if (!user || !user->isSuperAdmin())
        throw StoreError(u"Only the super admin can restore a backup."_s);
}

QCoro::Task<> BackupProvider::load()
{
    QPointer<BackupProvider> self(this);
    const FolderState state = co_await DatabaseService::instance().run(readFolderState);
    if (!self)
        co_return;
    take(state);
    isLoaded_ = true;
    emit changed();
}

QCoro::Task<QString> BackupProvider::backUpNow()
{
    requireAdmin();
    QPointer<BackupProvider> self(this);
    auto &store = DatabaseService::instance();
    // The state is taken on the store thread between two writes, and copied on the reads'
    // thread: no sale waits for the copy.
    auto [held, folder] = co_await store.run([] {
        auto &backups = BackupService::instance();
        return std::pair{backups.holdStore(), backups.folder()};
    });
    const QString path = co_await store.read(
        [held = std::move(held), folder = std::move(folder), at = QDateTime::currentDateTime()](StoreConnection &) {
            return BackupService::instance().backUp(held, folder, at, BackupService::Kind::Manual);
        });
    const FolderState state = co_await store.run(readFolderState);
    if (self) {
        take(state);
        isLoaded_ = true;
        emit changed();
    }
    co_return path;
}

QCoro::Task<> BackupProvider::setFolder(const QString &folder)
{
    requireAdmin();
    QPointer<BackupProvider> self(this);
    const FolderState state = co_await DatabaseService::instance().run([folder] {
        if (!QDir().mkpath(folder))
            throw StoreError(u"Cannot create the folder %1"_s.arg(QDir::toNativeSeparators(folder)));
        BackupService::instance().setFolder(folder);
        return readFolderState();
    });
    if (!self)
        co_return;
    take(state);
    isLoaded_ = true;
    emit changed();
}

QCoro::Task<> BackupProvider::setSizeLimit(qint64 bytes)
{
    requireAdmin();
    QPointer<BackupProvider> self(this);
    const FolderState state = co_await DatabaseService::instance().run([bytes] {
        BackupService::instance().setSizeLimit(bytes);
        return readFolderState();
    });
    if (!self)
        co_return;
    take(state);
    isLoaded_ = true;
    emit changed();
}

QCoro::Task<BackupCheck> BackupProvider::checkBackup(const QString &path)
{
    requireSuperAdmin();
    co_return co_await DatabaseService::instance().read(
        [path](StoreConnection &) { return BackupService::check(path); });
}

QCoro::Task<QString> BackupProvider::restore(const QString &path)
{
    requireSuperAdmin();
    QPointer<BackupProvider> self(this);
    const auto [safetyCopy, state] = co_await DatabaseService::instance().run([path] {
        const QString copy = BackupService::instance().restore(path, QDateTime::currentDateTime());
        return std::pair{copy, readFolderState()};
    });
    if (self) {
        take(state);
        emit changed();
    }
    // The books are now the backup's: the lists shown so far are read again (while the restoring
    // admin is still signed in, as some lists are theirs alone), then back to sign-in.
    std::exception_ptr reloadFailure;
    try {
        co_await Providers::reloadLoaded();
    } catch (...) {
        reloadFailure = std::current_exception();
    }
    Providers::auth().logout();
    if (reloadFailure)
        std::rethrow_exception(reloadFailure);
    co_return safetyCopy;
}

QCoro::Task<> BackupProvider::backUpIfDue()
{
    QPointer<BackupProvider> self(this);
    const auto state = co_await DatabaseService::instance().run([] {
        BackupService::instance().backUpIfDue(QDateTime::currentDateTime());
        return readFolderState();
    });
    if (!self)
        co_return;
    take(state);
    isLoaded_ = true;
    emit changed();
}
