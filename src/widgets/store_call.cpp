/*
 * Awaits a store call and turns an exception into a line of text for the user plus a result of
 * false. The bool form of storeCall is the base here: detach wraps it in a coroutine of its own
 * and drops the answer.
 */
#include "widgets/store_call.h"

#include "models/store_error.h"
#include "widgets/message_bar.h"

using namespace Qt::StringLiterals;

namespace StoreCallDetail {

// Needs a non-null pointer, since rethrowing an empty one is undefined. The rethrow lets the
// handlers sort the failure by type, with StoreError first so that its own message is used.
QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const StoreError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"Unknown error"_s;
    }
}

void report(QWidget *view, const QString &text, const ErrorSink &onError)
{
    if (onError)
        onError(text);
    else
        showMessage(view, text);
}

} // namespace StoreCallDetail

QCoro::Task<bool> storeCall(QWidget *view, QCoro::Task<> call, ErrorSink onError)
{
    // The view can be deleted while the call is suspended. The pointer then reads null and the
    // report is skipped, but the caller still gets false.
    QPointer<QWidget> guard(view);
    std::exception_ptr failure;
    try {
        co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (guard)
            StoreCallDetail::report(guard, StoreCallDetail::failureText(failure), onError);
        co_return false;
    }
    co_return true;
}

void detach(QWidget *view, QCoro::Task<> call)
{
    // Captures nothing: the guard and the task are parameters, so they live in the coroutine's
    // frame and outlast this lambda, which ends with detach.
    auto report = [](QPointer<QWidget> guard, QCoro::Task<> running) -> QCoro::Task<> {
        co_await storeCall(guard.data(), std::move(running));
    };
    // Let go of here: the coroutine keeps itself until it ends.
    [[maybe_unused]] QCoro::Task<> started = report(view, std::move(call));
}
