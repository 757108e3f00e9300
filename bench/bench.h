#pragma once

#include "services/database_service.h"

#include <functional>
#include <type_traits>

// What a figure stands for. Waited: what a user waits for (a screen's first rows, a form's
// data, a write), to stay within 1.5x of its one-year value on the five-year store. Whole: a
// whole list, document or batch that grows with history, held to its budget.
enum class Measure { Waited, Whole };

// One benchmark figure, run on an opened store (DatabaseService is initialised on the store
// being measured before any case runs). `body` is timed; the median of `runs` is reported as
// "<name>-<store label> <median ms> <budget ms> ok|over cpu=<ms> waited|whole". A budget of 0 means "no budget".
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
    // When set, runs instead of `body` and gives the figure itself rather than being timed:
    // the longest time the window could not answer, or a size in the unit the name says.
    std::function<double()> figure = {};
    // Runs only when the filter names it exactly: a figure that needs a process of its own.
    bool alone = false;
    Measure measure = Measure::Whole;
};

// Register at static-initialisation time from a bench/bench_<area>.cpp file:
//   static const bool registered = addBench({"open_lots", 100, [] { ... }});
bool addBench(BenchCase benchCase);
bool addBench(BenchCase benchCase, Measure measure);

// Runs fn on the store thread and waits for it; its result, if it has one.
template <typename F>
auto onStore(F fn)
{
    auto future = DatabaseService::instance().run(std::move(fn));
    if constexpr (std::is_void_v<std::invoke_result_t<F>>)
        future.waitForFinished();
    else
        return future.result();
}
