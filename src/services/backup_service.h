#pragma once

#include "models/backup_check.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class StoreConnection;
class StoreSnapshot;

// Consistent copies of the store (one committed state: the file's bytes once the write-ahead
// log is folded in, copied under a read transaction that keeps the file as it is, then synced
// to the disk), their rotation, and the restore of one. Everything that touches the open store runs on the store
// thread, inside DatabaseService::run.
class BackupService final
{
public:
    static BackupService &instance();

    static constexpr int KeptDailyBackups = ::KeptDailyBackups;
    static inline const QString FolderKey = QStringLiteral("backup_folder");
    static inline const QString SizeLimitKey = QStringLiteral("backup_size_limit");

    // Documents/Quorvel/Backups.
    static QString defaultFolder();
    // What a copy is for: rotation deletes only daily copies.
    enum class Kind { Daily, Manual, BeforeRestore };

    // quorvel-yyyyMMdd-HHmmss.db, quorvel-manual-yyyyMMdd-HHmmss.db (Back Up Now) or
    // quorvel-before-restore-yyyyMMdd-HHmmss.db; `serial` above 1 is added as -N before ".db",
    // so that two copies of one second keep both.
    static QString fileName(const QDateTime &at, Kind kind = Kind::Daily, int serial = 1);
    // When the newest backup in the folder was taken (from its name), safety copies included.
    static std::optional<QDateTime> lastBackupAt(const QString &folder);
    // Keeps the newest readable daily copies, at most `keep` of them and together at most
    // `maxBytes`, and deletes the older ones (the names sort as the time; unreadable files do
    // not count). The newest good copy is never deleted, even when it alone is larger:
    // `justWritten` when given (whatever its name says), else the newest readable one. Manual
    // copies, safety copies and other files are never touched. Returns the names deleted.
    static QStringList rotate(const QString &folder, int keep = KeptDailyBackups, const QString &justWritten = {},
                              qint64 maxBytes = DefaultBackupSizeLimit);
    // The copies in the folder and their sizes.
    static BackupUsage usage(const QString &folder);
    // Opens the file read-only and checks that it is a whole Quorvel store this program can
    // open: an SQLite file, quick_check ok, schema version 1 to 12 with the tables of its
    // version, no table, view, trigger or index that the program does not make, at least one
    // user; and figures that can be true: each sale's payments come to its total, no payment
    // received takes back itself or a taking back, each close agrees with its day. Any thread.
    // A restore checks its own copy further before anything replaces the store.
    static BackupCheck check(const QString &path);
    // Whether a backup could be restored, as far as a cheap look tells: an SQLite file of a
    // version this program reads, whole by its own length, with users.
    static bool readable(const QString &path);
    // Removes what a killed backup or restore left: the program's own temporary names beside
    // the store and in the backup folder, nothing else (store thread, at start).
    void removeLeftovers();

    // Called after each step of a restore that writes a file, with the step's name: lets a
    // test stop the program there. Empty in the program.
    static void setStepHook(std::function<void(const QString &step)> hook);

    // The backup folder kept in the settings, or the default (store thread).
    QString folder();
    void setFolder(const QString &folder);
    // The size the daily copies are kept within, kept in the settings (store thread); more
    // than zero.
    qint64 sizeLimit();
    void setSizeLimit(qint64 bytes);

    // Writes a copy of the open store into `folder` and returns its path. The copy is written
    // under a temporary name and renamed when whole: a failure leaves nothing under the final
    // name (store thread).
    QString backUp(const QString &folder, const QDateTime &at, Kind kind = Kind::Daily);
    // The same in two steps, so that the copy keeps no write waiting: the store's present state
    // held (store thread, a moment), then written from another thread, one at a time (Back Up
    // Now writes it on the reads' thread). The state is let go once written or on failure.
    std::shared_ptr<StoreSnapshot> holdStore();
    QString backUp(const std::shared_ptr<StoreSnapshot> &held, const QString &folder, const QDateTime &at, Kind kind);
    // The first start of a day: a backup when the folder holds none of `now`'s date, then the
    // rotation within the kept count and size. Returns the new file's path, or nothing when one was not due.
    std::optional<QString> backUpIfDue(const QDateTime &now);

    // Replaces the store by the data of the backup at `path`. The backup is copied beside the
    // store and migrated there; that copy must have the program's tables and columns with their
    // types and nothing else the program does not make, pass integrity_check, and hold an
    // active super admin. A new store is then made from the program's own schema, the rows of
    // its tables copied into it from the checked copy (foreign_key_check clean, kept sums
    // rebuilt), a safety copy of the current store taken into the backup folder, and only then
    // does the new file replace the store. Returns the safety copy's path. On any failure the
    // current store is left as it was and open (store thread).
    QString restore(const QString &path, const QDateTime &now);
    // The part of a restore that checks the backup at `path` and makes a new store of it at
    // `fresh` (through the copy at `aside`, left behind for the caller to remove), the backup
    // folder setting `keptFolder` in it: fails with StoreError naming the first fault found.
    static void buildCheckedStore(const QString &path, const QString &aside, const QString &fresh,
                                  const std::optional<QString> &keptFolder);

private:
    BackupService() = default;
    enum class Figures { Checked, Unchecked };
    static BackupCheck checkFile(const QString &path, Figures figures);
};
