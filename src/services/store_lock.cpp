#include "services/store_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QMutex &registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<StoreLock *> &registry()
{
    static QList<StoreLock *> locks;
    return locks;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens the file for locking only: read access is enough for flock, and nothing is written.
int openForLock(const QByteArray &name)
{
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int lockExclusive(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

StoreLock::StoreLock(int fd) : files_{fd}
{
}

StoreLock::~StoreLock()
{
    {
        const QMutexLocker locker(&registryMutex());
        registry().removeAll(this);
    }
    for (const int fd : std::as_const(files_))
        ::close(fd);
}

std::unique_ptr<StoreLock> StoreLock::acquire(const QString &path, QString &error)
{
    const QString shown = QDir::toNativeSeparators(path);
    const bool existed = QFileInfo::exists(path);
    const int fd = openForLock(QFile::encodeName(path));
    if (fd < 0) {
        const int why = errno;
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        if (!existed && (why == EACCES || why == EPERM))
            error = u"Cannot lock the data file %1: it does not exist yet and its folder %2 cannot be written "
                    "(%3)"_s.arg(shown, folder, systemReason(why));
        else if (!existed && why == EROFS)
            error = u"Cannot lock the data file %1: it does not exist yet and its folder %2 is on a read-only "
                    "disk"_s.arg(shown, folder);
        else
            error = u"Cannot lock the data file %1: it cannot be opened (%2)"_s.arg(shown, systemReason(why));
        return nullptr;
    }
    if (lockExclusive(fd) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK)
            error = u"Quorvel is already open on this store"_s;
        else if (why == ENOLCK)
            error =
                u"Cannot lock the data file %1: its file system keeps no locks (%2)"_s.arg(shown, systemReason(why));
        else
            error = u"Cannot lock the data file %1: %2"_s.arg(shown, systemReason(why));
        return nullptr;
    }
    std::unique_ptr<StoreLock> lock(new StoreLock(fd));
    const QMutexLocker locker(&registryMutex());
    registry().append(lock.get());
    return lock;
}

bool StoreLock::holds(const QString &path) const
{
    struct stat wanted
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &wanted) != 0)
        return false;
    for (const int fd : files_) {
        struct stat held
        {
        };
        if (::fstat(fd, &held) == 0 && held.st_dev == wanted.st_dev && held.st_ino == wanted.st_ino)
            return true;
    }
    return false;
}

bool StoreLock::extendTo(const QString &storePath, const QString &replacement)
{
    bool done = true;
    const QMutexLocker locker(&registryMutex());
    for (StoreLock *lock : std::as_const(registry())) {
        if (!lock->holds(storePath))
            continue;
        const int fd = openForLock(QFile::encodeName(replacement));
        // A new file of the program's own making: nobody else can hold it yet.
        if (fd >= 0 && lockExclusive(fd) == 0) {
            lock->files_.append(fd);
        } else {
            done = false;
            if (fd >= 0)
                ::close(fd);
        }
    }
    return done;
}
