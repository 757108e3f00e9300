#include "services/backup_service.h"

#include "models/day_close.h"
#include "models/store_error.h"
#include "services/database_service.h"
#include "services/day_close_service.h"
#include "services/private_files.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString StampFormat = u"yyyyMMdd-HHmmss"_s;
const QRegularExpression DailyName(u"^quorvel-(\\d{8}-\\d{6})\\.db$"_s);
const QRegularExpression AnyBackupName(u"^quorvel-(?:manual-|before-restore-)?(\\d{8}-\\d{6})(?:-\\d+)?\\.db$"_s);
// A backup being written: what a killed backup leaves behind.
const QRegularExpression PartialBackupName(
    u"^quorvel-(?:manual-|before-restore-)?\\d{8}-\\d{6}(?:-\\d+)?\\.db\\.part(?:-journal|-wal|-shm)?$"_s);

std::function<void(const QString &)> &stepHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

void step(const QString &name)
{
    if (stepHook())
        stepHook()(name);
}

// The files of a restore beside the store: the backup's copy being checked and migrated, and
// the new store made from it.
QString asidePath(const QString &storePath)
{
    return storePath + u".restore"_s;
}

QString freshPath(const QString &storePath)
{
    return storePath + u".part"_s;
}

std::string nativePath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

bool isSqliteFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Writes `fd`'s file to the disk, or throws.
void syncFile(int fd, const QString &what)
{
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        throw StoreError(
            u"%1 could not be written to the disk: %2"_s.arg(what, QString::fromLocal8Bit(std::strerror(errno))));
}

// Copies the bytes of the open file `in` into `out`: the kernel copies between the files without
// the bytes passing through this process; where it cannot, they are read and written in large
// blocks.
void copyBytes(int in, int out)
{
    bool copied = false;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 64 << 20, 0);
        if (n > 0) {
            copied = true;
            continue;
        }
        if (n == 0)
            return;
        if (errno == EINTR)
            continue;
        if (copied || (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL))
            throw StoreError(QString::fromLocal8Bit(std::strerror(errno)));
        break;
    }
    QByteArray buffer(8 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw StoreError(QString::fromLocal8Bit(std::strerror(errno)));
        if (got == 0)
            return;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.constData() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                throw StoreError(QString::fromLocal8Bit(std::strerror(errno)));
            done += put;
        }
    }
}

// The pages of `source`'s state into a new database at `part`, through SQLite's backup: what
// the state holds in the write-ahead log as well as in the file.
void copyPages(SQLite::Database &source, const QString &part)
{
    SQLite::Database out(nativePath(part), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
    // The copy is synced once, whole, when written; a partial one is never given its name.
    out.exec("PRAGMA journal_mode = OFF");
    out.exec("PRAGMA synchronous = OFF");
    sqlite3_backup *backup = sqlite3_backup_init(out.getHandle(), "main", source.getHandle(), "main");
    if (!backup)
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(out.getHandle())));
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(out.getHandle())),
                         finished != SQLITE_OK ? finished : stepped);
}

} // namespace

// One committed state of a database held for a copy: a connection in a read transaction.
// `inFile` when every page of that state is in the database's own file, whose bytes are then
// the copy; else (a state partly in the write-ahead log) its pages are copied through SQLite.
class StoreSnapshot final
{
public:
    StoreSnapshot(std::unique_ptr<SQLite::Database> own, SQLite::Database &db) : own_(std::move(own)), db_(&db)
    {
        // Another program's write in its commit holds the file for a moment: wait for it
        // rather than fail the backup.
        sqlite3_busy_timeout(db_->getHandle(), 10000);
    }
    ~StoreSnapshot() { release(); }
    StoreSnapshot(const StoreSnapshot &) = delete;
    StoreSnapshot &operator=(const StoreSnapshot &) = delete;

    // Begins the read transaction: the state is the one committed now. A rollback journal
    // left hot by a killed program is played back first.
    void take(bool inFile)
    {
        db_->exec("BEGIN");
        open_ = true;
        db_->execAndGet("SELECT COUNT(*) FROM sqlite_master");
        inFile_ = inFile;
        if (inFile_) {
            file_ = ::open(sqlite3_db_filename(db_->getHandle(), "main"), O_RDONLY | O_CLOEXEC);
            if (file_ < 0)
                throw StoreError(QString::fromLocal8Bit(std::strerror(errno)));
        }
    }

    // Writes the state into the existing empty file `part`, as a database without a log beside
    // it, synced to the disk.
    void writeTo(const QString &part)
    {
        if (!open_)
            throw StoreError(u"The state to copy is no longer held"_s);
        if (!inFile_)
            copyPages(*db_, part);
        const int out = ::open(nativePath(part).c_str(), O_WRONLY | O_CLOEXEC);
        if (out < 0)
            throw StoreError(QString::fromLocal8Bit(std::strerror(errno)));
        const auto closeOut = qScopeGuard([out] { ::close(out); });
        if (inFile_) {
            if (::ftruncate(out, 0) != 0)
                throw StoreError(QString::fromLocal8Bit(std::strerror(errno)));
            copyBytes(file_, out);
        }
        // A copy of a store in write-ahead-log mode says so in its header (bytes 18 and 19 are
        // 2); without its log it is whole in rollback mode (1), as PRAGMA journal_mode = DELETE
        // would mark it, so that it opens read-only anywhere.
        const char rollback[2] = {1, 1};
        if (::pwrite(out, rollback, 2, 18) != 2)
            throw StoreError(QString::fromLocal8Bit(std::strerror(errno)));
        syncFile(out, u"The copy"_s);
    }

    // Ends the read transaction and closes what the state opened.
    void release()
    {
        if (file_ >= 0)
            ::close(file_);
        file_ = -1;
        if (open_) {
            open_ = false;
            try {
                db_->exec("COMMIT");
            } catch (const SQLite::Exception &) {
            }
        }
        own_.reset();
    }

private:
    std::unique_ptr<SQLite::Database> own_;
    SQLite::Database *db_;
    bool open_ = false;
    bool inFile_ = false;
    int file_ = -1;
};

namespace {

// Writes a copy of the state `held` into a new file at `target`: on the disk before it takes
// its name. It is written as `target`.part and renamed when whole, so `target` never names a
// partial copy.
void writeCopy(StoreSnapshot &held, const QString &target)
{
    const QString part = target + u".part"_s;
    PrivateFiles::removeDatabase(part);
    PrivateFiles::createFile(part);
    try {
        held.writeTo(part);
        held.release();
        // A journal left under the final name by a killed program would be played back into
        // the new file.
        PrivateFiles::removeDatabase(target);
        if (std::rename(nativePath(part).c_str(), nativePath(target).c_str()) != 0)
            throw StoreError(QString::fromLocal8Bit(std::strerror(errno)));
    } catch (const SQLite::Exception &e) {
        PrivateFiles::removeDatabase(part);
        throw StoreError(QString::fromUtf8(e.what()));
    } catch (...) {
        PrivateFiles::removeDatabase(part);
        throw;
    }
}

// Copies the whole database `source` (a file this program does not write) into a new file at
// `target`, as one state of it.
void copyDatabase(SQLite::Database &source, const QString &target)
{
    try {
        StoreSnapshot held(nullptr, source);
        // A file in write-ahead-log mode may hold part of its state in its log.
        const bool logged = QString::fromStdString(source.execAndGet("PRAGMA journal_mode").getString())
                                .compare(u"wal"_s, Qt::CaseInsensitive) == 0;
        held.take(!logged);
        writeCopy(held, target);
    } catch (const SQLite::Exception &e) {
        throw StoreError(QString::fromUtf8(e.what()));
    }
}

// The tables each schema version has (a version keeps the tables of the one before).
QStringList tablesOfVersion(int version)
{
    QStringList tables{u"app_settings"_s, u"users"_s, u"business"_s,  u"items"_s,
                       u"purchases"_s,    u"sales"_s, u"demand_log"_s};
    if (version >= 5)
        tables << u"buyers"_s;
    if (version >= 9)
        tables << u"partners"_s;
    if (version >= 10)
        tables << u"purchase_returns"_s;
    if (version >= 12)
        tables << u"sale_payments"_s << u"buyer_payments"_s << u"day_closes"_s;
    if (version >= 13)
        tables << u"day_close_reopenings"_s << u"item_codes"_s << u"sale_returns"_s << u"sale_return_lines"_s
               << u"sale_return_refunds"_s << u"cash_movements"_s << u"held_bills"_s;
    if (version >= 14)
        tables << u"number_series"_s;
    return tables;
}

struct Column
{
    QString name;
    QString type;
};

// What the program itself makes in a store of the current version: each table, index and
// trigger by name with its type, and the columns of each table.
struct Reference
{
    QHash<QString, QString> objects;
    QHash<QString, QList<Column>> columns;
};

QList<Column> columnsOf(StoreConnection &db, const QString &table)
{
    QList<Column> columns;
    for (const Row &row : db.rawQuery(u"SELECT name, type FROM pragma_table_info(?)"_s, {table}))
        columns.append({row.toText(u"name"_s), row.toText(u"type"_s).toUpper()});
    return columns;
}

const Reference &reference()
{
    static const Reference built = [] {
        Reference ref;
        StoreConnection db(u":memory:"_s);
        auto &store = DatabaseService::instance();
        store.createSchema(db);
        store.completeSchema(db);
        for (const Row &row : db.rawQuery(u"SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite%'"_s))
            ref.objects.insert(row.toText(u"name"_s), row.toText(u"type"_s));
        for (const QString &table : DatabaseService::schemaTables())
            ref.columns.insert(table, columnsOf(db, table));
        return ref;
    }();
    return built;
}

// Indexes that earlier builds made and this one no longer does: still in their stores and
// backups, and never copied by a restore.
const QStringList RetiredIndexes{u"idx_pur_open_lots"_s};

// The first table, view, trigger or index of the file that the program does not make. Its
// own kept sums and their triggers pass here; a restore never takes them from the file.
QString foreignObject(SQLite::Database &db)
{
    const Reference &ref = reference();
    SQLite::Statement objects(db, "SELECT type, name FROM sqlite_master ORDER BY rowid");
    while (objects.executeStep()) {
        const QString type = QString::fromUtf8(objects.getColumn(0).getText());
        const QString name = QString::fromUtf8(objects.getColumn(1).getText());
        // SQLite's own (sqlite_sequence, sqlite_stat1, the indexes of UNIQUE constraints): no
        // statement can create a name of that form.
        if (name.startsWith(u"sqlite_"_s, Qt::CaseInsensitive) && type != u"view"_s && type != u"trigger"_s)
            continue;
        if (type == u"index"_s && RetiredIndexes.contains(name))
            continue;
        if (ref.objects.value(name) != type)
            return u"This backup has %1 %2 that Quorvel does not make: %3"_s.arg(type == u"index"_s ? u"an"_s : u"a"_s,
                                                                                 type, name);
    }
    return {};
}

enum class Integrity { Quick, Full };

// Why the open file is damaged, or nothing. The quick check reads every page of every table and
// index once (the b-trees, free pages, records and NOT NULL columns); the full one also looks up
// every row in each of its indexes and checks UNIQUE, several times the work on a large file.
QString damage(SQLite::Database &db, Integrity depth)
{
    SQLite::Statement integrity(db, depth == Integrity::Full ? "PRAGMA integrity_check" : "PRAGMA quick_check");
    if (integrity.executeStep()) {
        const QString verdict = QString::fromUtf8(integrity.getColumn(0).getText());
        if (verdict != u"ok"_s)
            return u"The file is damaged: %1"_s.arg(verdict);
    }
    return {};
}

// The first sale whose payments do not come to its total, the sum of its lines each rounded to
// paise (or the figure earlier builds asked, for the sales they wrote). Sales recorded before payments were kept have
// none and are not asked. One pass over the payments and one over the lines, whatever the length of the history.
QString unbalancedSale(StoreConnection &db)
{
    struct Tally
    {
        qint64 firstPayment = 0;
        qint64 paid = 0;
        qint64 due = 0;
        // The total as builds before the one rule of a line's paise checked payments: the
        // unrounded lines summed, then rounded. Their stores hold sales paid to that figure.
        double unrounded = 0;
        qint64 lines = 0;
        bool balanced() const { return lines > 0 && (paid == due || paid == toPaise(unrounded)); }
    };
    QHash<QByteArray, Tally> sales;
    db.forEachStep(u"SELECT id, transaction_id, amount FROM sale_payments"_s, {}, [&](const StepRow &row) {
        Tally &t = sales[row.bytes(1).toByteArray()];
        const qint64 id = row.integer(0);
        if (t.firstPayment == 0 || id < t.firstPayment)
            t.firstPayment = id;
        t.paid += toPaise(row.real(2));
    });
    if (sales.isEmpty())
        return {};
    // A line's amount as kept, or quantity × rate on a line sold before amounts were; the bill's
    // round-off is part of what it asks.
    db.forEachStep(u"SELECT COALESCE(transaction_id, receipt_number), quantity, sale_price_per_unit, amount_paise, "
                   "round_off_paise FROM sales"_s,
                   {}, [&](const StepRow &row) {
                       const QByteArrayView key = row.bytes(0);
                       const auto found = sales.find(QByteArray::fromRawData(key.data(), key.size()));
                       if (found != sales.end()) {
                           found->due += (row.isNull(3) ? lineAmountPaise(row.real(1), row.real(2)) : row.integer(3))
                               + row.integer(4);
                           found->unrounded += row.isNull(3) ? row.real(1) * row.real(2)
                                                             : fromPaise(row.integer(3) + row.integer(4));
                           ++found->lines;
                       }
                   });
    const QByteArray *worst = nullptr;
    for (auto it = sales.cbegin(); it != sales.cend(); ++it)
        if (!it->balanced() && (!worst || it->firstPayment < sales.value(*worst).firstPayment))
            worst = &it.key();
    if (!worst)
        return {};
    const Tally &t = sales.value(*worst);
    const QString receipt = QString::fromUtf8(*worst);
    if (t.lines == 0)
        return u"This backup has payments of %1 for the sale %2, which has no lines (payment %3)."_s.arg(
            formatCurrency(fromPaise(t.paid)), receipt, QString::number(t.firstPayment));
    return u"In this backup the payments of the sale %1 come to %2, but its lines to %3."_s.arg(
        receipt, formatCurrency(fromPaise(t.paid)), formatCurrency(fromPaise(t.due)));
}

// The first payment received that takes back itself or a payment that is already a taking back.
QString impossibleReversal(StoreConnection &db)
{
    const Rows rows =
        db.rawQuery(u"SELECT r.id, r.reverses_id, r.reverses_id = r.id AS itself FROM buyer_payments r "
                    "JOIN buyer_payments t ON t.id = r.reverses_id "
                    "WHERE r.reverses_id = r.id OR t.reverses_id IS NOT NULL OR t.amount < 0 ORDER BY r.id LIMIT 1"_s);
    if (rows.isEmpty())
        return {};
    const Row &r = rows.first();
    if (r.toInt(u"itself"_s) != 0)
        return u"In this backup the payment received %1 takes back itself."_s.arg(r.toInt(u"id"_s));
    return u"In this backup the payment received %1 takes back %2, which is itself a taking back."_s.arg(
        QString::number(r.toInt(u"id"_s)), QString::number(r.toInt(u"reverses_id"_s)));
}

// The first close whose figures are not those of its day as the backup holds it: each close is
// made again by the day close's own rule from the day's stored sales and payments. The float of
// the first close was typed; every later one carries it over, as the close does.
QString closeAtOdds(StoreConnection &db)
{
    // A reopened close stands as it was written, and the day's sales after the reopening are in
    // the close that follows it: only the closes that stand are made again.
    const Rows closes = db.rawQuery(u"SELECT c.* FROM day_closes c WHERE NOT EXISTS (SELECT 1 FROM "
                                    "day_close_reopenings r WHERE r.close_id = c.id) ORDER BY c.close_date, c.id"_s);
    // Each counter's first close took its float as typed.
    QSet<QString> counters;
    for (const Row &row : closes) {
        const DayClose stored = DayClose::fromMap(row);
        DayCloseFigures f = DayCloseService::figures(db, stored.closeDate, stored.counter, stored.id);
        if (!counters.contains(stored.counter))
            f.openingFloat = stored.openingFloat;
        counters.insert(stored.counter);
        const DayClose made = DayClose::of(f);
        const std::pair<QString, std::pair<double, double>> figures[] = {
            {u"opening float"_s, {stored.openingFloat, made.openingFloat}},
            {u"cash sales"_s, {stored.cashSales, made.cashSales}},
            {u"UPI sales"_s, {stored.upiSales, made.upiSales}},
            {u"card sales"_s, {stored.cardSales, made.cardSales}},
            {u"credit sales"_s, {stored.creditSales, made.creditSales}},
            {u"cash received"_s, {stored.cashReceived, made.cashReceived}},
            {u"UPI received"_s, {stored.upiReceived, made.upiReceived}},
            {u"card received"_s, {stored.cardReceived, made.cardReceived}},
            {u"cash refunds"_s, {fromPaise(stored.cashRefundsPaise), fromPaise(made.cashRefundsPaise)}},
            {u"UPI refunds"_s, {fromPaise(stored.upiRefundsPaise), fromPaise(made.upiRefundsPaise)}},
            {u"card refunds"_s, {fromPaise(stored.cardRefundsPaise), fromPaise(made.cardRefundsPaise)}},
            {u"credit refunds"_s, {fromPaise(stored.creditRefundsPaise), fromPaise(made.creditRefundsPaise)}},
            {u"cash paid in"_s, {fromPaise(stored.cashInPaise), fromPaise(made.cashInPaise)}},
            {u"cash paid out"_s, {fromPaise(stored.cashOutPaise), fromPaise(made.cashOutPaise)}},
            {u"expected cash"_s, {stored.expectedCash, made.expectedCash}},
        };
        for (const auto &[what, amounts] : figures)
            if (toPaise(amounts.first) != toPaise(amounts.second))
                return u"In this backup the close %1 of %2 shows %3 of %4, but the day's sales and payments make "
                       "%5."_s.arg(stored.number(), formatDate(stored.closeDate), what, formatCurrency(amounts.first),
                                   formatCurrency(amounts.second));
    }
    return {};
}

// Why the figures of a store of the current version cannot be true, naming the first row that
// shows it; empty when they can.
QString figuresAtOdds(StoreConnection &db)
{
    QString refused = unbalancedSale(db);
    if (refused.isEmpty())
        refused = impossibleReversal(db);
    if (refused.isEmpty())
        refused = closeAtOdds(db);
    return refused;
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
    result.error = foreignObject(db);
    if (!result.ok())
        return result;
    if (db.execAndGet("SELECT COUNT(*) FROM users").getInt64() == 0)
        result.error = u"The file holds no user account, so nobody could sign in."_s;
    return result;
}

// The migrated copy against the program's tables: every column there with its type.
void requireProgramColumns(StoreConnection &db)
{
    for (const QString &table : DatabaseService::schemaTables()) {
        const QList<Column> present = columnsOf(db, table);
        for (const Column &wanted : reference().columns.value(table)) {
            const auto found =
                std::find_if(present.cbegin(), present.cend(), [&](const Column &c) { return c.name == wanted.name; });
            if (found == present.cend())
                throw StoreError(u"This backup lacks the column \"%1\" of the table \"%2\"."_s.arg(wanted.name, table));
            if (found->type != wanted.type)
                throw StoreError(u"In this backup the column \"%1\" of the table \"%2\" has the type %3; Quorvel "
                                 "makes it %4."_s.arg(wanted.name, table, found->type, wanted.type));
        }
    }
}

QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

// A new store at `fresh` from the program's own schema, holding the rows of the program's
// tables of the checked, migrated copy at `aside`.
void buildStoreFrom(const QString &aside, const QString &fresh, const std::optional<QString> &keptFolder)
{
    PrivateFiles::removeDatabase(fresh);
    PrivateFiles::createFile(fresh);
    StoreConnection db(fresh);
    auto &store = DatabaseService::instance();
    store.createSchema(db);
    db.rawUpdate(u"ATTACH DATABASE ? AS backup"_s, {aside});
    try {
        // Foreign keys are off on this connection while the rows come in, table by table, and
        // checked all at once afterwards.
        StoreConnection::Transaction transaction(db);
        db.execute(u"DELETE FROM main.app_settings"_s);
        for (const QString &table : DatabaseService::schemaTables()) {
            QStringList columns;
            for (const Column &c : reference().columns.value(table))
                columns.append(quoted(c.name));
            const QString list = columns.join(u", "_s);
            db.execute(u"INSERT INTO main.%1 (%2) SELECT %2 FROM backup.%1"_s.arg(quoted(table), list));
        }
        // Row ids already used by the backup's shop are not given out again.
        if (db.scalar(u"SELECT COUNT(*) FROM backup.sqlite_master WHERE name = 'sqlite_sequence'"_s).toInt() > 0) {
            QStringList tables;
            for (const QString &table : DatabaseService::schemaTables())
                tables.append(u'\'' + table + u'\'');
            const QString ours = tables.join(u", "_s);
            const QString sane = u"typeof(b.seq) = 'integer' AND b.seq BETWEEN 0 AND 1000000000000000"_s;
            db.execute(u"UPDATE main.sqlite_sequence SET seq = MAX(seq, COALESCE((SELECT b.seq FROM "
                       "backup.sqlite_sequence b WHERE b.name = main.sqlite_sequence.name AND "_s +
                       sane + u"), 0))"_s);
            db.execute(
                u"INSERT INTO main.sqlite_sequence (name, seq) SELECT b.name, b.seq FROM backup.sqlite_sequence b "
                "WHERE b.name IN ("_s +
                ours + u") AND "_s + sane + u" AND b.name NOT IN (SELECT name FROM main.sqlite_sequence)"_s);
        }
        if (keptFolder)
            db.insert(u"app_settings"_s, {{u"key"_s, BackupService::FolderKey}, {u"value"_s, *keptFolder}},
                      StoreConnection::Conflict::Replace);
        else
            db.remove(u"app_settings"_s, u"key = ?"_s, {BackupService::FolderKey});
        transaction.commit();
    } catch (const StoreError &e) {
        throw StoreError(u"The rows of this backup do not fit Quorvel's tables: "_s + e.message());
    }
    db.execute(u"DETACH DATABASE backup"_s);

    const Rows orphans = db.rawQuery(u"SELECT \"table\" AS child, parent FROM pragma_foreign_key_check LIMIT 1"_s);
    if (!orphans.isEmpty())
        throw StoreError(
            u"This backup has rows of the table \"%1\" that refer to rows of \"%2\" it does not have."_s.arg(
                orphans.first().toText(u"child"_s), orphans.first().toText(u"parent"_s)));
    if (db.scalar(u"SELECT COUNT(*) FROM users WHERE role = 'super_admin' AND is_active = 1"_s).toLongLong() == 0)
        throw StoreError(u"This backup has no active super admin, so nobody could manage its accounts."_s);
    // The kept sums are made again from the rows, never taken from the file.
    store.completeSchema(db);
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

QString BackupService::fileName(const QDateTime &at, Kind kind, int serial)
{
    const QString prefix = kind == Kind::BeforeRestore ? u"quorvel-before-restore-"_s
                           : kind == Kind::Manual      ? u"quorvel-manual-"_s
                                                       : u"quorvel-"_s;
    const QString suffix = serial > 1 ? u"-"_s + QString::number(serial) : QString();
    return prefix + at.toString(StampFormat) + suffix + u".db"_s;
}

void BackupService::setStepHook(std::function<void(const QString &)> hook)
{
    stepHook() = std::move(hook);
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

QStringList BackupService::rotate(const QString &folder, int keep, const QString &justWritten, qint64 maxBytes)
{
    const QDir dir(folder);
    const QString written = QFileInfo(justWritten).fileName();
    QStringList daily;
    for (const QString &name : dir.entryList({u"quorvel-*.db"_s}, QDir::Files)) {
        // Only copies that could be restored count toward the kept ones; a damaged file does
        // not push a good one out.
        if (name != written && DailyName.match(name).hasMatch() && readable(dir.filePath(name)))
            daily << name;
    }
    // The stamp sorts as the time: newest first. The copy just written goes first whatever its
    // name says (the clock may have been set back).
    std::sort(daily.begin(), daily.end(), std::greater<>());
    if (!written.isEmpty() && QFileInfo::exists(dir.filePath(written)))
        daily.prepend(written);
    QStringList removed;
    qint64 kept = 0;
    bool full = false;
    for (qsizetype i = 0; i < daily.size(); ++i) {
        const qint64 size = QFileInfo(dir.filePath(daily.at(i))).size();
        // The newest good copy stays whatever its size; after the first that does not fit,
        // only older ones follow, and they go too.
        full = full || (i > 0 && (i >= keep || kept + size > maxBytes));
        if (!full) {
            kept += size;
            continue;
        }
        if (QFile::remove(dir.filePath(daily.at(i))))
            removed << daily.at(i);
    }
    return removed;
}

BackupUsage BackupService::usage(const QString &folder)
{
    BackupUsage usage;
    const QDir dir(folder);
    for (const QFileInfo &file : dir.entryInfoList({u"quorvel-*.db"_s}, QDir::Files)) {
        if (DailyName.match(file.fileName()).hasMatch()) {
            ++usage.dailyCopies;
            usage.dailyBytes += file.size();
        } else if (AnyBackupName.match(file.fileName()).hasMatch()) {
            ++usage.otherCopies;
            usage.otherBytes += file.size();
        }
    }
    return usage;
}

bool BackupService::readable(const QString &path)
{
    if (!isSqliteFile(path))
        return false;
    try {
        SQLite::Database db(nativePath(path), SQLite::OPEN_READONLY);
        const int version = db.execAndGet("PRAGMA user_version").getInt();
        if (version <= 0 || version > DatabaseService::SchemaVersion)
            return false;
        // The header's page count against the file's length: a cut-off copy is not one.
        const qint64 pages = db.execAndGet("PRAGMA page_count").getInt64();
        const qint64 pageSize = db.execAndGet("PRAGMA page_size").getInt64();
        return QFileInfo(path).size() >= pages * pageSize && db.execAndGet("SELECT COUNT(*) FROM users").getInt64() > 0;
    } catch (const SQLite::Exception &) {
        return false;
    }
}

BackupCheck BackupService::check(const QString &path)
{
    return checkFile(path, Figures::Checked);
}

BackupCheck BackupService::checkFile(const QString &path, Figures figures)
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
        {
            SQLite::Database db(nativePath(path), SQLite::OPEN_READONLY);
            result = checkOpened(db);
        }
        // A journal beside the file would be played back by a connection that may write: the
        // restore checks its own copy instead.
        const bool journal = QFileInfo::exists(path + u"-journal"_s) || QFileInfo::exists(path + u"-wal"_s);
        if (result.ok() && figures == Figures::Checked && result.version == DatabaseService::SchemaVersion &&
            !journal) {
            StoreConnection db(path);
            db.execute(u"PRAGMA query_only = ON"_s);
            result.error = figuresAtOdds(db);
        }
    } catch (const SQLite::Exception &e) {
        result.error = u"The file cannot be read: %1"_s.arg(QString::fromUtf8(e.what()));
    } catch (const StoreError &e) {
        result.error = u"The file cannot be read: %1"_s.arg(e.message());
    }
    return result;
}

void BackupService::removeLeftovers()
{
    const QString storePath = DatabaseService::instance().path();
    if (!storePath.isEmpty()) {
        const QStringList work{freshPath(storePath), asidePath(storePath), asidePath(storePath) + u".part"_s,
                               DatabaseService::previousStorePath(storePath)};
        for (const QString &path : work)
            PrivateFiles::removeDatabase(path);
    }
    const QDir dir(folder());
    for (const QString &name : dir.entryList({u"quorvel-*.db.part*"_s}, QDir::Files))
        if (PartialBackupName.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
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

qint64 BackupService::sizeLimit()
{
    bool ok = false;
    const qint64 kept = DatabaseService::instance().getSetting(SizeLimitKey).value_or(QString()).toLongLong(&ok);
    return ok && kept > 0 ? kept : DefaultBackupSizeLimit;
}

void BackupService::setSizeLimit(qint64 bytes)
{
    if (bytes <= 0)
        throw StoreError::ruleBroken(u"The size kept for daily backups must be more than zero"_s);
    DatabaseService::instance().setSetting(SizeLimitKey, QString::number(bytes));
}

std::shared_ptr<StoreSnapshot> BackupService::holdStore()
{
    auto &store = DatabaseService::instance();
    StoreConnection &db = store.db();
    // Inside a transaction the store may already hold pages that are not committed.
    if (!sqlite3_get_autocommit(db.sqlite().getHandle()))
        throw StoreError(u"A backup cannot be taken while a change is being written"_s);
    try {
        const std::string path = nativePath(store.path());
        auto own = std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        SQLite::Database &connection = *own;
        auto held = std::make_shared<StoreSnapshot>(std::move(own), connection);
        // No program commits while the log is folded into the file and the state taken, so that
        // the file holds the whole state. Another program that keeps the store busy (writing
        // without a pause) is not waited for long: the pages are then copied through SQLite.
        SQLite::Database writers(path, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        writers.setBusyTimeout(250);
        bool writersHeld = false;
        try {
            writers.exec("BEGIN IMMEDIATE");
            writersHeld = true;
        } catch (const SQLite::Exception &e) {
            if ((e.getErrorCode() & 0xff) != SQLITE_BUSY)
                throw;
        }
        bool inFile = false;
        if (writersHeld) {
            SQLite::Statement fold(connection, "PRAGMA wal_checkpoint(PASSIVE)");
            // -1 frames: the store keeps no log (rollback mode), the file is the state. A reader
            // of an older state (a long read) may keep part of the log out of the file.
            if (fold.executeStep())
                inFile = fold.getColumn(1).getInt64() == fold.getColumn(2).getInt64();
        }
        // With the whole log in the file, the read transaction keeps the file as it is until the
        // copy ends: SQLite folds no later write into the file under a reader of it.
        held->take(inFile);
        if (writersHeld)
            writers.exec("ROLLBACK");
        return held;
    } catch (const SQLite::Exception &e) {
        throw StoreError(u"The backup could not be taken: %1"_s.arg(QString::fromUtf8(e.what())));
    }
}

QString BackupService::backUp(const QString &folder, const QDateTime &at, Kind kind)
{
    return backUp(holdStore(), folder, at, kind);
}

QString BackupService::backUp(const std::shared_ptr<StoreSnapshot> &held, const QString &folder, const QDateTime &at,
                              Kind kind)
{
    const auto released = qScopeGuard([&held] { held->release(); });
    if (!PrivateFiles::makeFolder(folder))
        throw StoreError(u"Cannot create the backup folder %1"_s.arg(QDir::toNativeSeparators(folder)));
    const QDir dir(folder);
    QString target = dir.filePath(fileName(at, kind));
    // A copy of the day is one a day; the others never take the name of an earlier one.
    for (int serial = 2; kind != Kind::Daily && QFileInfo::exists(target); ++serial)
        target = dir.filePath(fileName(at, kind, serial));
    try {
        writeCopy(*held, target);
    } catch (const StoreError &e) {
        throw StoreError(
            u"The backup could not be written to %1: %2"_s.arg(QDir::toNativeSeparators(folder), e.message()));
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
    rotate(where, KeptDailyBackups, path, sizeLimit());
    return path;
}

QString BackupService::restore(const QString &path, const QDateTime &now)
{
    auto &store = DatabaseService::instance();
    const QString storePath = store.path();
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(storePath).canonicalFilePath())
        throw StoreError(u"This is the data file in use, not a backup."_s);
    // The figures are checked on the copy, once it is migrated.
    const BackupCheck checked = checkFile(path, Figures::Unchecked);
    if (!checked.ok())
        throw StoreError(checked.error);

    const std::optional<QString> keptFolder = store.getSetting(FolderKey);
    const QString aside = asidePath(storePath);
    const QString fresh = freshPath(storePath);
    auto removeWork = [&] {
        PrivateFiles::removeDatabase(aside);
        PrivateFiles::removeDatabase(fresh);
    };
    // What an earlier restore killed midway left (a migration's journal among it) is not
    // played into this one.
    removeWork();
    QString safetyCopy;
    try {
        buildCheckedStore(path, aside, fresh, keptFolder);
        step(u"built"_s);
        safetyCopy = backUp(folder(), now, Kind::BeforeRestore);
        step(u"safety copy"_s);
        store.replaceStoreWith(fresh);
        step(u"replaced"_s);
    } catch (const SQLite::Exception &e) {
        removeWork();
        throw StoreError(QString::fromUtf8(e.what()));
    } catch (...) {
        removeWork();
        throw;
    }
    removeWork();
    return safetyCopy;
}

void BackupService::buildCheckedStore(const QString &path, const QString &aside, const QString &fresh,
                                      const std::optional<QString> &keptFolder)
{
    {
        SQLite::Database source(nativePath(path), SQLite::OPEN_READONLY);
        copyDatabase(source, aside);
    }
    step(u"copied"_s);
    {
        // The copy is what is used from here on: checked again, and this time its indexes
        // against their tables too.
        SQLite::Database copy(nativePath(aside), SQLite::OPEN_READWRITE);
        QString refused = damage(copy, Integrity::Full);
        if (refused.isEmpty())
            refused = foreignObject(copy);
        if (!refused.isEmpty())
            throw StoreError(refused);
        // Only the program's own triggers are left, and none is trusted: the migration
        // runs without them and the new store makes its own.
        QStringList triggers;
        SQLite::Statement list(copy, "SELECT name FROM sqlite_master WHERE type = 'trigger'");
        while (list.executeStep())
            triggers.append(QString::fromUtf8(list.getColumn(0).getText()));
        for (const QString &trigger : triggers)
            copy.exec(QString(u"DROP TRIGGER "_s + quoted(trigger)).toStdString());
    }
    step(u"triggers dropped"_s);
    try {
        DatabaseService::instance().migrateFile(aside, [] { step(u"migrating"_s); });
    } catch (const StoreError &e) {
        throw StoreError(u"This backup cannot be brought to the current data version: "_s + e.message());
    }
    step(u"migrated"_s);
    {
        StoreConnection copy(aside);
        requireProgramColumns(copy);
        if (const QString refused = figuresAtOdds(copy); !refused.isEmpty())
            throw StoreError(refused);
    }
    buildStoreFrom(aside, fresh, keptFolder);
}
