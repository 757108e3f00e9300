#pragma once

#include "models/store_error.h"

#include <QCoroTask>

#include <utility>

// The message of a state holder's call expected to fail, empty when it succeeded.
// (QCoro::waitFor never returns from a task that throws.)
template <typename T> QString failureOf(QCoro::Task<T> task)
{
    QString message;
    auto guarded = [](QCoro::Task<T> t, QString &out) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const StoreError &e) {
            out = e.message();
        }
    };
    QCoro::waitFor(guarded(std::move(task), message));
    return message;
}
