#include "services/backup_service.h"

#include "services/database_service.h"
#include "models/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

const QString StampFormat = u"yyyyMMdd-HHmmss"_s;
const QRegularExpression DailyName(u"^quorvel-(\\d{8}-\\d{6})\\.db$"_s);
const QRegularExpression AnyBackupName(u"^quorvel-(?:before-restore-)?(\\d{8}-\\d{6})\\.db$"_s);

std::string nativePath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

void removeWithJournal(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + u"-journal"_s);
}

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Copies the whole database `source` into a new file at `target` with SQLite's online backup:
// the copy is one consistent state of the source. It is written as `target`.part and renamed
// when whole, so `target` never names a partial copy.
void copyDatabase(SQLite::Database &source, const QString &target)
{
    const QString part = target + u".part"_s;
    removeWithJournal(part);
    try {
        {
            SQLite::Database destination(nativePath(part), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            SQLite::Backup backup(destination, source);
            // All pages in one step: the store thread holds the only connection that writes, so
            // nothing changes the source meanwhile. Another process holding a lock is waited for.
            int attempts = 0;
            while (backup.executeStep(-1) != SQLITE_DONE) {
                if (++attempts > 100)
                    throw StoreError(u"The data file stayed locked by another program"_s);
                QThread::msleep(50);
            }
        }
        if (std::rename(nativePath(part).c_str(), nativePath(target).c_str()) != 0)
            throw StoreError(QString::fromLocal8Bit(std::strerror(errno)));
    } catch (const SQLite::Exception &e) {
        removeWithJournal(part);
        throw StoreError(QString::fromUtf8(e.what()));
    } catch (...) {
        removeWithJournal(part);
        throw;
    }
}

// The tables each schema version has (a version keeps the tables of the one before).
QStringList tablesOfVersion(int version)
{
    QStringList tables{u"app_settings"_s, u"users"_s,    u"business"_s,  u"items"_s,
                       u"purchases"_s,    u"sales"_s,    u"demand_log"_s};
    if (version >= 5)
        tables << u"buyers"_s;
    if (version >= 9)
        tables << u"partners"_s;
    if (version >= 10)
        tables << u"purchase_returns"_s;
    if (version >= 12)
        tables << u"sale_payments"_s << u"buyer_payments"_s << u"day_closes"_s;
    return tables;
}

enum class Integrity { Quick, Full };

// Why the open file is damaged, or nothing. The quick check reads every page of every table and
// index once (the b-trees, free pages, records and NOT NULL columns); the full one also looks up
// every row in each of its indexes and checks UNIQUE, several times the work on a large file.
QString damage(SQLite::Database &db, Integrity depth)
{
    // A larger page cache than the default 2 MB keeps the check from reading pages again.
    db.exec("PRAGMA cache_size = -131072");
    SQLite::Statement integrity(db, depth == Integrity::Full ? "PRAGMA integrity_check" : "PRAGMA quick_check");
    if (integrity.executeStep()) {
        const QString verdict = QString::fromUtf8(integrity.getColumn(0).getText());
        if (verdict != u"ok"_s)
            return u"The file is damaged: %1"_s.arg(verdict);
    }
    return {};
}

BackupCheck checkOpened(SQLite::Database &db)
{
    BackupCheck result;
    result.version = db.execAndGet("PRAGMA user_version").getInt();
    if (result.version <= 0) {
        result.error = u"The file holds no Quorvel data."_s;
        return result;
    }
    if (result.version > DatabaseService::SchemaVersion) {
        result.error = u"The file was written by a newer Quorvel (data version %1); this program reads "
                       "data versions up to %2."_s.arg(result.version)
                           .arg(DatabaseService::SchemaVersion);
        return result;
    }
    result.error = damage(db, Integrity::Quick);
    if (!result.ok())
        return result;
    for (const QString &table : tablesOfVersion(result.version)) {
        SQLite::Statement exists(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        exists.bind(1, table.toStdString());
        if (!exists.executeStep()) {
            result.error = u"The file lacks the table \"%1\" of its data version %2."_s.arg(table).arg(result.version);
            return result;
        }
    }
    if (db.execAndGet("SELECT COUNT(*) FROM users").getInt64() == 0)
        result.error = u"The file holds no user account, so nobody could sign in."_s;
    return result;
}

} // namespace

BackupService &BackupService::instance()
{
    static BackupService service;
    return service;
}

QString BackupService::defaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::home().filePath(u"Documents"_s);
    return QDir(documents).filePath(u"Quorvel/Backups"_s);
}

QString BackupService::fileName(const QDateTime &at, bool beforeRestore)
{
    return (beforeRestore ? u"quorvel-before-restore-"_s : u"quorvel-"_s) + at.toString(StampFormat) + u".db"_s;
}

std::optional<QDateTime> BackupService::lastBackupAt(const QString &folder)
{
    std::optional<QDateTime> newest;
    const QStringList names = QDir(folder).entryList({u"quorvel-*.db"_s}, QDir::Files);
    for (const QString &name : names) {
        const auto match = AnyBackupName.match(name);
        if (!match.hasMatch())
            continue;
        const QDateTime at = QDateTime::fromString(match.captured(1), StampFormat);
        if (at.isValid() && (!newest || at > *newest))
            newest = at;
    }
    return newest;
}

QStringList BackupService::rotate(const QString &folder, int keep)
{
    QStringList daily;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({u"quorvel-*.db"_s}, QDir::Files))
        if (DailyName.match(name).hasMatch())
            daily << name;
    // The stamp sorts as the time: newest first.
    std::sort(daily.begin(), daily.end(), std::greater<>());
    QStringList removed;
    for (qsizetype i = keep; i < daily.size(); ++i)
        if (QFile::remove(dir.filePath(daily.at(i))))
            removed << daily.at(i);
    return removed;
}

BackupCheck BackupService::check(const QString &path)
{
    BackupCheck result;
    const QFileInfo info(path);
    if (!info.isFile()) {
        result.error = u"The file does not exist."_s;
        return result;
    }
    if (!isSqliteFile(path)) {
        result.error = u"The file is no Quorvel backup (not an SQLite data file)."_s;
        return result;
    }
    try {
        SQLite::Database db(nativePath(path), SQLite::OPEN_READONLY);
        return checkOpened(db);
    } catch (const SQLite::Exception &e) {
        result.error = u"The file cannot be read: %1"_s.arg(QString::fromUtf8(e.what()));
    }
    return result;
}

QString BackupService::folder()
{
    const std::optional<QString> kept = DatabaseService::instance().getSetting(FolderKey);
    return kept && !kept->trimmed().isEmpty() ? *kept : defaultFolder();
}

void BackupService::setFolder(const QString &folder)
{
    DatabaseService::instance().setSetting(FolderKey, folder);
}

QString BackupService::backUp(const QString &folder, const QDateTime &at, bool beforeRestore)
{
    if (!QDir().mkpath(folder))
        throw StoreError(u"Cannot create the backup folder %1"_s.arg(QDir::toNativeSeparators(folder)));
    const QString target = QDir(folder).filePath(fileName(at, beforeRestore));
    try {
        copyDatabase(DatabaseService::instance().db().sqlite(), target);
    } catch (const StoreError &e) {
        throw StoreError(u"The backup could not be written to %1: %2"_s.arg(QDir::toNativeSeparators(folder),
                                                                           e.message()));
    }
    return target;
}

std::optional<QString> BackupService::backUpIfDue(const QDateTime &now)
{
    const QString where = folder();
    const QString today = u"quorvel-"_s + now.toString(u"yyyyMMdd"_s) + u"-*.db"_s;
    for (const QString &name : QDir(where).entryList({today}, QDir::Files))
        if (DailyName.match(name).hasMatch())
            return std::nullopt;
    const QString path = backUp(where, now);
    rotate(where);
    return path;
}

QString BackupService::restore(const QString &path, const QDateTime &now)
{
    auto &store = DatabaseService::instance();
    const QString storePath = store.path();
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(storePath).canonicalFilePath())
        throw StoreError(u"This is the data file in use, not a backup."_s);
    const BackupCheck checked = check(path);
    if (!checked.ok())
        throw StoreError(checked.error);

    const std::optional<QString> keptFolder = store.getSetting(FolderKey);

    // The backup is copied beside the store and brought to the current version there; only a
    // whole, migrated file replaces the store.
    const QString prepared = storePath + u".restore"_s;
    QString safetyCopy;
    try {
        {
            SQLite::Database source(nativePath(path), SQLite::OPEN_READONLY);
            copyDatabase(source, prepared);
        }
        {
            // The copy is the backup page for page: before anything else is written, its indexes
            // are checked against their tables too, which the check before asking leaves out.
            SQLite::Database copy(nativePath(prepared), SQLite::OPEN_READONLY);
            const QString damaged = damage(copy, Integrity::Full);
            if (!damaged.isEmpty())
                throw StoreError(damaged);
        }
        safetyCopy = backUp(folder(), now, /*beforeRestore=*/true);
        store.migrateFile(prepared);
        {
            // Where backups go is this machine's choice, not part of the books restored.
            StoreConnection db(prepared);
            if (keptFolder)
                db.insert(u"app_settings"_s, {{u"key"_s, FolderKey}, {u"value"_s, *keptFolder}},
                          StoreConnection::Conflict::Replace);
            else
                db.remove(u"app_settings"_s, u"key = ?"_s, {FolderKey});
        }
        store.replaceStoreWith(prepared);
    } catch (const SQLite::Exception &e) {
        removeWithJournal(prepared);
        throw StoreError(QString::fromUtf8(e.what()));
    } catch (...) {
        removeWithJournal(prepared);
        throw;
    }
    return safetyCopy;
}
