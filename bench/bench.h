#pragma once

#include <functional>

// One benchmark figure, run on an opened store (DatabaseService is initialised on the store
// being measured before any case runs). `body` is timed; the median of `runs` is reported as
// "<name>-<store label> <median ms> <budget ms> ok|over". A budget of 0 means "no budget".
struct BenchCase
{
    const char *name;
    double budgetMs;
    std::function<void()> body;
    int runs = 7;
    // Runs untimed before each timed run (for example to restore the store).
    std::function<void()> setup = {};
    // Runs untimed once after the last run (for example to close a window the case opened).
    std::function<void()> teardown = {};
    // When set, the figure is what this returns (a size, say) rather than the time of `body`.
    std::function<double()> value = {};
    // Runs only when the filter names it exactly: a figure that needs a process of its own.
    bool alone = false;
};

// Register at static-initialisation time from a bench/bench_<area>.cpp file:
//   static const bool registered = addBench({"open_lots", 100, [] { ... }});
bool addBench(BenchCase benchCase);
