#pragma once

#include <QString>

// What a backup file holds, as far as a restore needs to know before it trusts it.
struct BackupCheck
{
    QString error; // why the file cannot be restored; empty when it can
    int version = 0;
    bool ok() const { return error.isEmpty(); }
};

// How many daily copies the rotation keeps.
inline constexpr int KeptDailyBackups = 14;
