#include "providers/return_log_provider.h"

#include "providers/document_build.h"
#include "providers/reload_whole.h"
#include "services/database_service.h"
#include "services/return_service.h"
#include "services/returns_list_pdf.h"

#include <QCoroFuture>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Newest return date first, then latest written: the order of the list.
bool entryBefore(const ReturnLogEntry &a, const ReturnLogEntry &b)
{
    return a.returnDate != b.returnDate ? a.returnDate > b.returnDate : a.id > b.id;
}

} // namespace

ReturnLogProvider::ReturnLogProvider(QObject *parent) : QObject(parent), log_(this)
{
    connect(&log_, &ListSignals::changed, this, &ReturnLogProvider::changed);
    connect(&DatabaseService::instance(), &DatabaseService::committed, this, &ReturnLogProvider::follow);
}

QCoro::Task<> ReturnLogProvider::load()
{
    auto task = log_.load([](std::optional<ReturnLogEntry> after, int count) {
        std::optional<ListCursor> cursor;
        if (after)
            cursor = ListCursor{after->returnDate, after->id};
        return DatabaseService::instance().run(
            [cursor, count] { return ReturnService::instance().getReturnLog(count, cursor); });
    });
    co_await std::move(task);
}

QCoro::Task<QList<ReturnLogEntry>> ReturnLogProvider::search(QString text)
{
    auto future = DatabaseService::instance().run(
        [text] { return ReturnService::instance().searchReturnLog(text, SearchLimit); });
    co_return co_await future;
}

void ReturnLogProvider::follow(const StoreChange &change)
{
    if (!(log_.isLoaded() || log_.isLoading()) || !change.touches(u"sale_returns"_s))
        return;
    if (change.isWhole(u"sale_returns"_s)) {
        // Returns changed that are not named (a purge, a restore): the list is read again.
        reloadWhole(this);
        return;
    }
    const QSet<qint64> ids = change.ids(u"sale_returns"_s);
    DatabaseService::instance()
        .run([ids] { return ReturnService::instance().getReturnLogByIds(ids); })
        .then(this, [this](const QList<ReturnLogEntry> &read) { take(read); })
        .onFailed(this, [](const StoreError &) {
            // The list stays as it was read; the next load brings the return.
        });
}

void ReturnLogProvider::take(const QList<ReturnLogEntry> &read)
{
    bool edited = false;
    for (const ReturnLogEntry &e : read) {
        const QList<ReturnLogEntry> &rows = log_.rows();
        const auto held =
            std::find_if(rows.cbegin(), rows.cend(), [&](const ReturnLogEntry &o) { return o.id == e.id; });
        if (held != rows.cend()) {
            log_.change(held - rows.cbegin(), [&](QList<ReturnLogEntry> &all, qsizetype i) { all[i] = e; });
            edited = true;
            continue;
        }
        const auto at = std::partition_point(rows.cbegin(), rows.cend(),
                                             [&](const ReturnLogEntry &o) { return entryBefore(o, e); });
        // One that falls past the rows read so far comes with the rest of the load.
        if (at == rows.cend() && !log_.isLoaded())
            continue;
        log_.insert(at - rows.cbegin(), {e});
    }
    if (edited)
        emit log_.changed();
}

QList<ReturnLogEntry> ReturnLogProvider::between(const QString &from, const QString &to) const
{
    QList<ReturnLogEntry> found;
    for (const ReturnLogEntry &e : log_.rows())
        if ((from.isEmpty() || e.returnDate >= from) && (to.isEmpty() || e.returnDate <= to))
            found.append(e);
    return found;
}

QString ReturnLogProvider::oldestDate() const
{
    return log_.rows().isEmpty() ? QString() : log_.rows().last().returnDate;
}

QFuture<QByteArray> ReturnLogProvider::returnsPdf(const QString &from, const QString &to, const QString &period) const
{
    return DocumentBuild::start(
        [entries = between(from, to), period](const std::optional<Business> &business, const PdfProgress &progress) {
            return returnsListPdf(entries, business, period, progress);
        });
}
