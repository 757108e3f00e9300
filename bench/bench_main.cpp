// Runs every registered benchmark on one generated store:
//   quorvel_bench <store.db> <label> [name-filter]
#include "bench.h"

#include "services/database_service.h"

#include <QElapsedTimer>
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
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
    int over = 0;
    for (const BenchCase &c : registry()) {
        if (!filter.isEmpty() && !QString::fromUtf8(c.name).contains(filter))
            continue;
        if (c.alone && filter != QString::fromUtf8(c.name))
            continue;
        std::vector<double> times;
        for (int i = 0; i < c.runs; ++i) {
            if (c.setup)
                c.setup();
            if (c.measure) {
                times.push_back(c.measure());
                continue;
            }
            QElapsedTimer timer;
            timer.start();
            c.body();
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        if (c.teardown)
            c.teardown();
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        const bool ok = c.budgetMs <= 0 || median <= c.budgetMs;
        over += ok ? 0 : 1;
        if (c.budgetMs > 0)
            std::printf("%s-%s %.1f %.0f %s\n", c.name, qPrintable(label), median, c.budgetMs, ok ? "ok" : "over");
        else
            std::printf("%s-%s %.1f - ok\n", c.name, qPrintable(label), median);
        std::fflush(stdout);
    }
    return over ? 3 : 0;
}
