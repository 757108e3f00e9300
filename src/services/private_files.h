#pragma once

#include <QString>

// The store, the backups and the safety copies hold the password hashes: files the program
// makes for them are readable by their owner only (0600), folders it makes for them 0700.
namespace PrivateFiles {

// Creates the folder with its missing parents; the folders made here get mode 0700, ones that
// already existed keep theirs. False when the folder cannot be made.
bool makeFolder(const QString &path);
// Creates an empty file of mode 0600 unless one is there already (SQLite takes an empty file
// as a new database and keeps the mode; its journals take the mode of their database).
void createFile(const QString &path);
// Mode 0600 for an existing file.
void restrict(const QString &path);
// Removes a database file and the journal files SQLite may have left beside it.
void removeDatabase(const QString &path);

} // namespace PrivateFiles
