#pragma once

#include <QCoroTask>

#include <utility>

// Lets a holder's call run on by itself where a test waits for its effect (QTRY_*) rather than
// for the call: the task is given up on purpose, not dropped by mistake.
template <typename T>
void letRun(QCoro::Task<T> task)
{
    [[maybe_unused]] QCoro::Task<T> running = std::move(task);
}
