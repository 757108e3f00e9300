#pragma once

#include <QCoroTask>
#include <QPointer>

#include <exception>

// Reads a holder's lists again, whole, after a commit that changed rows it was not told of by
// id (a purge, a restore). Nobody waits for it: a read that fails keeps the lists as they were
// read, as a refused follow-up read does, and the next load brings the change.
template <typename Holder> void reloadWhole(Holder *holder)
{
    auto reload = [](QPointer<Holder> self) -> QCoro::Task<> {
        try {
            if (self)
                co_await self->load();
        } catch (const std::exception &) {
        }
    };
    QCoro::connect(reload(holder), holder, [] {});
}
