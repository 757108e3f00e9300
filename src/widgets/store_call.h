#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

// Where a failure's text goes instead of the message bar (a form's own error line).
using ErrorSink = std::function<void(const QString &)>;

namespace StoreCallDetail {
QString failureText(const std::exception_ptr &failure);
void report(QWidget *view, const QString &text, const ErrorSink &onError);
} // namespace StoreCallDetail

// The one way a view awaits a call of a state holder. On failure the store's message goes to
// `onError` when one is given, otherwise to the message bar of the window holding `view`, and
// nothing is given back. A view closed meanwhile shows nothing.
//
//     auto task = Providers::purchase().load();
//     if (const auto lots = co_await storeCall(this, std::move(task))) ...
template <typename T>
QCoro::Task<std::optional<T>> storeCall(QWidget *view, QCoro::Task<T> call, ErrorSink onError = {})
{
    QPointer<QWidget> guard(view);
    std::exception_ptr failure;
    std::optional<T> result;
    try {
        result.emplace(co_await call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (guard)
            StoreCallDetail::report(guard, StoreCallDetail::failureText(failure), onError);
        co_return std::nullopt;
    }
    co_return result;
}

// For calls that give nothing back: true when the call succeeded.
QCoro::Task<bool> storeCall(QWidget *view, QCoro::Task<> call, ErrorSink onError = {});

// Starts a call that nobody waits for, on purpose: it runs on by itself, and a failure goes to
// the message bar of the window holding `view` (nothing when the view has gone).
void detach(QWidget *view, QCoro::Task<> call);

template <typename T>
void detach(QWidget *view, QCoro::Task<T> call)
{
    detach(view, [](QCoro::Task<T> running) -> QCoro::Task<> { co_await std::move(running); }(std::move(call)));
}
