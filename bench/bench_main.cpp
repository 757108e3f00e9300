// Runs every registered benchmark on one generated store:
//   quorvel_bench <store.db> <label> [name-filter]
#include "bench.h"

#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/auth_service.h"
#include "services/database_service.h"

#include <QElapsedTimer>
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
// CPU time of every thread of the process: on a busy machine the wall time also counts the
// time spent waiting for a core, the CPU time only the work done.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<BenchCase> &registry()
{
    static std::vector<BenchCase> cases;
    return cases;
}
} // namespace

bool addBench(BenchCase benchCase)
{
    registry().push_back(std::move(benchCase));
    return true;
}

bool addBench(BenchCase benchCase, Measure measure)
{
    benchCase.measure = measure;
    return addBench(std::move(benchCase));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: quorvel_bench <store.db> <label> [filter]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString label = QString::fromLocal8Bit(argv[2]);
    const QString filter = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    try {
        DatabaseService::instance().initialize(path).waitForFinished();
    } catch (const StoreError &e) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], e.what());
        return 1;
    }
    // The holders stamp the signed-in user on what they write and check their role: every case
    // runs signed in as the store's first super admin (again after a case that signed out or
    // made the holders anew).
    const QList<AppUser> users =
        DatabaseService::instance().run([] { return AuthService::instance().getAllUsers(); }).result();
    const auto owner = std::find_if(users.cbegin(), users.cend(), [](const AppUser &u) { return u.isSuperAdmin(); });
    if (owner == users.cend()) {
        std::fprintf(stderr, "no super admin in %s\n", argv[1]);
        return 1;
    }
    const AppUser signedIn = *owner;
    int over = 0;
    for (const BenchCase &c : registry()) {
        if (!filter.isEmpty() && !QString::fromUtf8(c.name).contains(filter))
            continue;
        if (c.alone && filter != QString::fromUtf8(c.name))
            continue;
        std::vector<double> times, cpuTimes;
        // A case the engine cannot run (a backup of a file, on a server) is said, and the others go on.
        try {
            for (int i = 0; i < c.runs; ++i) {
                if (!Providers::auth().currentUser())
                    Providers::auth().refreshCurrentUser(signedIn);
                if (c.setup)
                    c.setup();
                const double cpu0 = cpuMs();
                if (c.figure) {
                    times.push_back(c.figure());
                    cpuTimes.push_back(cpuMs() - cpu0);
                    continue;
                }
                QElapsedTimer timer;
                timer.start();
                c.body();
                times.push_back(timer.nsecsElapsed() / 1e6);
                cpuTimes.push_back(cpuMs() - cpu0);
            }
        } catch (const StoreError &e) {
            std::fprintf(stderr, "%s-%s failed: %s\n", c.name, qPrintable(label), qPrintable(e.message()));
            std::printf("%s-%s - %.0f failed cpu=- %s\n", c.name, qPrintable(label), c.budgetMs,
                        c.measure == Measure::Waited ? "waited" : "whole");
            std::fflush(stdout);
            ++over;
            continue;
        }
        if (c.teardown)
            c.teardown();
        const double wall = median(times);
        const bool ok = c.budgetMs <= 0 || wall <= c.budgetMs;
        over += ok ? 0 : 1;
        const char *measure = c.measure == Measure::Waited ? "waited" : "whole";
        if (c.budgetMs > 0)
            std::printf("%s-%s %.1f %.0f %s cpu=%.1f %s\n", c.name, qPrintable(label), wall, c.budgetMs,
                        ok ? "ok" : "over", median(cpuTimes), measure);
        else
            std::printf("%s-%s %.1f - ok cpu=%.1f %s\n", c.name, qPrintable(label), wall, median(cpuTimes), measure);
        std::fflush(stdout);
    }
    return over ? 3 : 0;
}
