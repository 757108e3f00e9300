/*
 * Creates folders and files that only their owner can open, tightens existing files and removes
 * databases, with Qt for folders and modes and POSIX open for new files.
 */
#include "services/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

bool PrivateFiles::makeFolder(const QString &path)
{
    // The folders that do not exist yet, deepest last.
    QStringList missing;
    for (QString dir = QDir::cleanPath(QDir::current().absoluteFilePath(path)); !QFileInfo::exists(dir);) {
        missing.prepend(dir);
        const QString parent = QFileInfo(dir).absolutePath();
        // The root is its own parent, which ends the climb.
        if (parent == dir)
            break;
        dir = parent;
    }
    if (!QDir().mkpath(path))
        return false;
    // Only the folders noted before mkpath ran are tightened.
    for (const QString &dir : missing)
        QFile::setPermissions(dir, OwnerOnly | QFileDevice::ExeOwner);
    return true;
}

void PrivateFiles::createFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL leaves an existing file untouched, and passing the mode here means a new file never
    // has a wider one, even briefly.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

void PrivateFiles::restrict(const QString &path)
{
    if (QFileInfo(path).isFile())
        QFile::setPermissions(path, OwnerOnly);
}

void PrivateFiles::removeDatabase(const QString &path)
{
    // The empty suffix stands for the database file itself.
    for (const auto *suffix : {u"", u"-journal", u"-wal", u"-shm"})
        QFile::remove(path + QString::fromUtf16(suffix));
}
