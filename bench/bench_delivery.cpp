// Backup, restore check and CSV export figures: "Back Up Now" of the whole store (and the
// longest the window waits meanwhile), the checks a restore makes of a backup, and the CSV
// export of the archived lots through the purchases table model.

#include "bench.h"

#include "sections/purchases/purchase_models.h"
#include "services/backup_service.h"
#include "services/database_service.h"
#include "services/purchase_service.h"
#include "utils/csv_export.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Made on first use and deleted with its contents when the process exits, so backups and CSV files
// never land beside the measured store.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString backupFolder()
{
    return scratch().filePath(u"backups"_s);
}

// Also runs before the first backup, when the folder does not exist yet; removeRecursively accepts
// that.
void clearBackups()
{
    QDir(backupFolder()).removeRecursively();
}

// The maximum over all the runs, not a median: it is never set back between them, and the teardown
// of back_up_now prints it.
double longestStallMs = 0;

// Back Up Now as the window starts it: the copy runs on the store thread while this thread
// keeps turning its event loop; the longest gap between two turns is kept.
void backUpWithWindowTurning()
{
    QEventLoop loop;
    QFutureWatcher<QString> watcher;
    // Connected before setFuture, so that a backup that finishes early still ends the loop.
    QObject::connect(&watcher, &QFutureWatcher<QString>::finished, &loop, &QEventLoop::quit);
    QElapsedTimer sinceTurn;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // A tick is due 5 ms after the last one, so only the excess counts as a stall: a gap of 42
        // ms is kept as 37.
        longestStallMs = std::max(longestStallMs, sinceTurn.nsecsElapsed() / 1e6 - 5);
        sinceTurn.restart();
    });
    sinceTurn.start();
    tick.start();
    watcher.setFuture(DatabaseService::instance().run(
        [] { return BackupService::instance().backUp(backupFolder(), QDateTime::currentDateTime()); }));
    loop.exec();
    // A job that ended by an exception leaves no result, so the count is looked at rather than
    // calling result().
    if (watcher.future().resultCount() == 0) {
        std::fprintf(stderr, "back_up_now: no backup written\n");
        std::exit(1);
    }
}

// Each of the five runs starts with no earlier backups in the folder. The teardown prints the
// stall as a line of its own, since a case yields one figure; main does not see that line, so a
// stall over 100 ms prints "over" without changing the exit code.
const bool backUpNow = addBench({"back_up_now", 2000, backUpWithWindowTurning, 5, clearBackups, [] {
                                     // Argument 2 is the store label, the same one main puts in
                                     // its own lines.
                                     const QStringList args = QCoreApplication::arguments();
                                     std::printf("back_up_now_window_stall-%s %.1f 100 %s\n",
                                                 qPrintable(args.value(2)), longestStallMs,
                                                 longestStallMs <= 100 ? "ok" : "over");
                                     clearBackups();
                                 }});

// Path of the one backup that every restore_check run reads; empty until the first setup has made
// it.
QString checkedBackup;

const bool restoreCheck = addBench({"restore_check", 3000,
                                    [] {
                                        const BackupCheck check = BackupService::check(checkedBackup);
                                        if (!check.ok()) {
                                            std::fprintf(stderr, "restore_check: %s\n", qPrintable(check.error));
                                            std::exit(1);
                                        }
                                    },
                                    3,
                                    [] {
                                        // Setup comes before each of the three runs, but only the
                                        // first makes a backup, untimed; the later runs check the
                                        // same file.
                                        if (checkedBackup.isEmpty())
                                            checkedBackup = DatabaseService::instance()
                                                                .run([] {
                                                                    return BackupService::instance().backUp(
                                                                        backupFolder(), QDateTime::currentDateTime());
                                                                })
                                                                .result();
                                    },
                                    [] { clearBackups(); }});

// Filled by the setup and kept between runs, then freed by the teardown while the application
// object still exists.
std::unique_ptr<LotTableModel> archivedLots;

const bool exportArchived = addBench(
    {"csv_export_archived_lots", 1000,
     [] {
         const CsvTable table = csvTableFromModel(*archivedLots, {LotTableModel::Actions});
         const CsvWriteResult result = writeCsvFile(scratch().filePath(u"archived-lots.csv"_s), table);
         // No rows counts as a failure too: otherwise a store without archived lots would pass
         // with a very fast export.
         if (!result.ok || result.rows == 0) {
             std::fprintf(stderr, "csv_export_archived_lots: %s\n", qPrintable(result.error));
             std::exit(1);
         }
     },
     5,
     [] {
         // The lots are read before the first run only, so the figure covers building the table
         // and writing the file, not the query.
         if (archivedLots)
             return;
         archivedLots = std::make_unique<LotTableModel>();
         archivedLots->setLots(
             DatabaseService::instance().run([] { return PurchaseService::instance().getPurchases(true); }).result(),
             true);
     },
     [] { archivedLots.reset(); }});

} // namespace
