#pragma once

#include "models/backup_check.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

// Backups of the store: where they go, when the last was taken, taking one, and restoring
// one. Backing up is for admins, restoring for the super admin; both are checked here, not
// only by the views that offer them. Emits changed() after every change.
class BackupProvider final : public QObject
{
    Q_OBJECT

public:
    // A backup older than this many days shows as overdue.
    static constexpr int StaleAfterDays = 7;

    explicit BackupProvider(QObject *parent = nullptr);

    QString folder() const { return folder_; }
    std::optional<QDateTime> lastBackupAt() const { return lastBackupAt_; }
    // The copies in the folder and the size the daily ones are kept within.
    const BackupUsage &usage() const { return usage_; }
    qint64 sizeLimit() const { return sizeLimit_; }
    bool isLoaded() const { return isLoaded_; }
    // No backup at all, or none within StaleAfterDays of `now`.
    bool isOverdue(const QDateTime &now = QDateTime::currentDateTime()) const;

    // The folder setting and the time of the newest backup in it.
    QCoro::Task<> load();
    // Admins: a backup now; gives its path.
    QCoro::Task<QString> backUpNow();
    // Admins: keeps `folder` as where backups go (created when missing).
    QCoro::Task<> setFolder(const QString &folder);
    // Admins: the size the daily copies are kept within from the next one on.
    QCoro::Task<> setSizeLimit(qint64 bytes);
    // Super admin: reads the file and tells whether it can be restored (nothing changes).
    QCoro::Task<BackupCheck> checkBackup(const QString &path);
    // Super admin: replaces the store by the backup, signs out and reloads the lists already
    // loaded; gives the path of the safety copy of the store as it was.
    QCoro::Task<QString> restore(const QString &path);

    // The automatic copy on the first start of a day: no sign-in needed. A failure passes to
    // the caller and leaves the day's backup for the next start.
    QCoro::Task<> backUpIfDue();

signals:
    void changed();

private:
    // What the folder holds, read on the store thread.
    struct FolderState
    {
        QString folder;
        std::optional<QDateTime> last;
        BackupUsage usage;
        qint64 sizeLimit = DefaultBackupSizeLimit;
    };
    static FolderState readFolderState();
    void take(const FolderState &state);
    void requireAdmin() const;
    void requireSuperAdmin() const;

    QString folder_;
    std::optional<QDateTime> lastBackupAt_;
    BackupUsage usage_;
    qint64 sizeLimit_ = DefaultBackupSizeLimit;
    bool isLoaded_ = false;
};
