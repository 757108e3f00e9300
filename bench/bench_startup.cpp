// Start-up figures measured inside the runner. The time from process start to the sign-in
// screen is measured on the real program by scripts/bench.sh.

#include "bench.h"

#include "services/database_service.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

QString &storePath()
{
    static QString path;
    return path;
}

// Opening and checking an up-to-date store, as every start does: the version check and the
// extra indexes' IF NOT EXISTS. The connection is closed untimed before each run.
const bool storeOpen = addBench({
    "store_open",
    100,
    [] {
        auto &store = DatabaseService::instance();
        store.initialize(storePath()).waitForFinished();
        if (store.lastOpenAction() != DatabaseService::OpenAction::None) {
            std::fprintf(stderr, "store_open: the store was not up to date\n");
            std::exit(1);
        }
    },
    7,
    [] {
        auto &store = DatabaseService::instance();
        if (store.isOpen()) {
            storePath() = store.path();
            store.close();
        }
    },
}, Measure::Waited);

} // namespace
