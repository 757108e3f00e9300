#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class StoreConnection;

// What a backup file holds, as far as a restore needs to know before it trusts it.
struct BackupCheck
{
    QString error; // why the file cannot be restored; empty when it can
    int version = 0;
    bool ok() const { return error.isEmpty(); }
};

// Consistent copies of the store (SQLite's online backup, never a copy of the file), their
// rotation, and the restore of one. Everything that touches the open store runs on the store
// thread, inside DatabaseService::run.
class BackupService final
{
public:
    static BackupService &instance();

    static constexpr int KeptDailyBackups = 14;
    static inline const QString FolderKey = QStringLiteral("backup_folder");

    // Documents/Quorvel/Backups.
    static QString defaultFolder();
    // quorvel-yyyyMMdd-HHmmss.db, or quorvel-before-restore-yyyyMMdd-HHmmss.db.
    static QString fileName(const QDateTime &at, bool beforeRestore = false);
    // When the newest backup in the folder was taken (from its name), safety copies included.
    static std::optional<QDateTime> lastBackupAt(const QString &folder);
    // Deletes the oldest daily copies beyond `keep`; safety copies and other files are never
    // touched. Returns the names deleted.
    static QStringList rotate(const QString &folder, int keep = KeptDailyBackups);
    // Opens the file read-only and checks that it is a whole Quorvel store this program can
    // open: an SQLite file, quick_check ok, schema version 1 to 12 with the tables of its
    // version, at least one user. Any thread. A restore also runs the full integrity_check
    // (indexes against their tables) on its copy before the copy replaces the store.
    static BackupCheck check(const QString &path);

    // The backup folder kept in the settings, or the default (store thread).
    QString folder();
    void setFolder(const QString &folder);

    // Writes a copy of the open store into `folder` and returns its path. The copy is written
    // under a temporary name and renamed when whole: a failure leaves nothing under the final
    // name (store thread).
    QString backUp(const QString &folder, const QDateTime &at, bool beforeRestore = false);
    // The first start of a day: a backup when the folder holds none of `now`'s date, then the
    // rotation. Returns the new file's path, or nothing when one was not due.
    std::optional<QString> backUpIfDue(const QDateTime &now);

    // Replaces the store by the backup at `path` after checking it and taking a safety copy of
    // the current store into the backup folder; the backup is copied beside the store, migrated
    // there, and renamed into place. Returns the safety copy's path. On any failure the current
    // store is left as it was (store thread).
    QString restore(const QString &path, const QDateTime &now);

private:
    BackupService() = default;
};
