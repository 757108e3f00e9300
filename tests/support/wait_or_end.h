#pragma once

#include <QTest>

#include <stdexcept>

// Spins the event loop until `done` holds. When it does not within `ms`, the test fails here and
// ends: a QTRY_* inside a lambda or a helper only returns from that lambda, and the test would
// go on as if the wait had been met.
template <typename F>
void waitOrEnd(F done, int ms = 5000, const char *what = "the awaited condition")
{
    if (QTest::qWaitFor(done, ms))
        return;
    QTest::qFail(what, __FILE__, __LINE__);
    throw std::runtime_error(what);
}
