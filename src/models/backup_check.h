#pragma once

#include <QString>
#include <QtGlobal>

// What a backup file holds, as far as a restore needs to know before it trusts it.
struct BackupCheck
{
    QString error; // why the file cannot be restored; empty when it can
    int version = 0;
    bool ok() const { return error.isEmpty(); }
};

// How many daily copies the rotation keeps.
inline constexpr int KeptDailyBackups = 14;
// The size the daily copies are kept within unless the shop sets another: 2 GB.
inline constexpr qint64 DefaultBackupSizeLimit = 2'000'000'000;

// What the backup folder holds, as the Backups dialog tells it.
struct BackupUsage
{
    int dailyCopies = 0;
    qint64 dailyBytes = 0;
    int otherCopies = 0; // Back Up Now and the copies taken before a restore: never rotated
    qint64 otherBytes = 0;
};
