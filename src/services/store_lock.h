#pragma once

#include <QList>
#include <QString>

#include <memory>

// One program per store: an OS lock (flock) on the store file itself, so that every name the
// file goes by (another path to its folder, a symbolic link, a hard link) meets the same lock.
// The system lets go of it when the program ends, however it ends. It is a lock of its own,
// apart from SQLite's locks on the same file.
class StoreLock final
{
public:
    // Locks the file at `path`, creating it empty when missing (the store makes its schema when
    // it opens). Gives nothing, with the reason in `error`, when another program holds it
    // ("Quorvel is already open on this store") or it cannot be locked.
    static std::unique_ptr<StoreLock> acquire(const QString &path, QString &error);
    // Before `replacement` is renamed over the store at `storePath`: a lock of this program on
    // the store takes the replacement too, so that the store's name never reaches a file nobody
    // holds. True when done, or when no lock of this program holds the store. Any thread.
    static bool extendTo(const QString &storePath, const QString &replacement);

    ~StoreLock();
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

private:
    explicit StoreLock(int fd);
    bool holds(const QString &path) const;

    // Every file this lock holds: the store, and what a restore put in its place.
    QList<int> files_;
};
