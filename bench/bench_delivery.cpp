// Backup, restore check and CSV export figures: "Back Up Now" of the whole store (and the
// longest the window and a store call wait meanwhile), the checks a restore makes of a backup, and the CSV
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

double longestStallMs = 0;
double longestHeldMs = 0;
double longestSaleWaitMs = 0;

// Waits for `future` while this thread keeps turning its event loop, keeping the longest gap
// between two turns.
template <typename T>
T awaitTurning(QFuture<T> future)
{
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    QElapsedTimer sinceTurn;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, sinceTurn.nsecsElapsed() / 1e6 - 5);
        sinceTurn.restart();
    });
    sinceTurn.start();
    tick.start();
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future.result();
}

// Back Up Now as the window starts it: the store's state taken on the store thread, then copied
// on the reads' thread while this thread keeps turning its event loop and the store thread
// answers one short call after another (what a sale would wait for meanwhile). Keeps the
// longest gap between two turns, the store thread's part, and the longest wait of a call.
void backUpWithWindowTurning()
{
    auto &store = DatabaseService::instance();
    const auto [held, folder] = awaitTurning(store.run([] {
        QElapsedTimer taking;
        taking.start();
        auto state = BackupService::instance().holdStore();
        longestHeldMs = std::max(longestHeldMs, taking.nsecsElapsed() / 1e6);
        return std::pair{state, backupFolder()};
    }));
    QFuture<QString> copy = store.read([held = held, folder = folder](StoreConnection &) {
        return BackupService::instance().backUp(held, folder, QDateTime::currentDateTime(),
                                                BackupService::Kind::Manual);
    });
    while (!copy.isFinished()) {
        QElapsedTimer waited;
        waited.start();
        store.run([] { return DatabaseService::instance().db().scalar(u"SELECT COUNT(*) FROM users"_s); })
            .waitForFinished();
        longestSaleWaitMs = std::max(longestSaleWaitMs, waited.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    if (awaitTurning(copy).isEmpty()) {
        std::fprintf(stderr, "back_up_now: no backup written\n");
        std::exit(1);
    }
}

const bool backUpNow = addBench({"back_up_now", 2000, backUpWithWindowTurning, 5, clearBackups, [] {
                                     const QString label = QCoreApplication::arguments().value(2);
                                     std::printf("back_up_now_window_stall-%s %.1f 100 %s\n", qPrintable(label),
                                                 longestStallMs, longestStallMs <= 100 ? "ok" : "over");
                                     // The store thread's part: the log folded in and the state taken.
                                     std::printf("back_up_now_store_held-%s %.1f 50 %s cpu=- waited\n",
                                                 qPrintable(label), longestHeldMs, longestHeldMs <= 50 ? "ok" : "over");
                                     std::printf("back_up_now_store_call_wait-%s %.1f 20 %s cpu=- waited\n",
                                                 qPrintable(label), longestSaleWaitMs,
                                                 longestSaleWaitMs <= 20 ? "ok" : "over");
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
