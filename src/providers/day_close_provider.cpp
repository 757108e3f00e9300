#include "providers/day_close_provider.h"

#include "providers/auth_provider.h"
#include "providers/document_build.h"
#include "providers/providers.h"
#include "services/business_service.h"
#include "services/database_service.h"
#include "services/day_close_service.h"
#include "services/pdf_service.h"
#include "utils/date_utils.h"

#include <QCoroFuture>

#include <algorithm>

using namespace Qt::StringLiterals;

DayCloseProvider::DayCloseProvider(QObject *parent) : QObject(parent), closes_(this)
{
    connect(&closes_, &ListSignals::changed, this, &DayCloseProvider::changed);
}

QCoro::Task<> DayCloseProvider::load()
{
    auto task = closes_.load([](std::optional<DayClose> after, int count) {
        std::optional<ListCursor> cursor;
        if (after)
            cursor = ListCursor{after->closeDate, after->id};
        return DatabaseService::instance().run(
            [cursor, count] { return DayCloseService::instance().getCloses(count, cursor); });
    });
    co_await std::move(task);
}

QCoro::Task<QString> DayCloseProvider::dayToClose()
{
    auto future =
        DatabaseService::instance().run([today = todayStr()] { return DayCloseService::instance().dayToClose(today); });
    co_return co_await future;
}

QCoro::Task<DayCloseFigures> DayCloseProvider::figures(QString date)
{
    auto future = DatabaseService::instance().run([date] { return DayCloseService::instance().figures(date); });
    co_return co_await future;
}

QCoro::Task<bool> DayCloseProvider::isClosed(QString date)
{
    auto future = DatabaseService::instance().run([date] { return DayCloseService::instance().isClosed(date); });
    co_return co_await future;
}

QCoro::Task<QString> DayCloseProvider::closedReason(QString date)
{
    auto future = DatabaseService::instance().run(
        [date] { return DayCloseService::closedReason(DatabaseService::instance().db(), date); });
    co_return co_await future;
}

bool DayCloseProvider::canReopen(const DayClose &close) const
{
    // The list is newest first: its first row is the last close.
    return Providers::auth().isAdmin() && !close.reopening && !closes().isEmpty() && closes().first().id == close.id;
}

QCoro::Task<DayClose> DayCloseProvider::reopenClose(DayClose close, QString reason)
{
    const AuthProvider &auth = Providers::auth();
    auth.requireAdmin();
    const qint64 reopenedBy = auth.signedInId();
    auto future = DatabaseService::instance().run([id = close.id, reason, reopenedBy] {
        return DayCloseService::instance().reopenClose(id, reason, reopenedBy);
    });
    const DayClose reopened = co_await future;
    const QList<DayClose> &held = closes_.rows();
    const auto at = std::find_if(held.cbegin(), held.cend(), [&](const DayClose &c) { return c.id == reopened.id; });
    if (at != held.cend())
        closes_.replace(at - held.cbegin(), reopened);
    else
        emit changed();
    co_return reopened;
}

QCoro::Task<DayClose> DayCloseProvider::closeDay(QString date, std::optional<double> openingFloat, double countedCash)
{
    const AuthProvider &auth = Providers::auth();
    auth.requireAdmin();
    const qint64 closedBy = auth.signedInId();
    auto future = DatabaseService::instance().run([=, today = todayStr()] {
        return DayCloseService::instance().closeDay(date, openingFloat, countedCash, closedBy, today);
    });
    const DayClose close = co_await future;
    // Newest first: a close is always of a later day than those before it.
    if (closes_.isLoaded() || closes_.isLoading())
        closes_.insert(0, {close});
    else
        emit changed();
    co_return close;
}

QCoro::Task<QByteArray> DayCloseProvider::closePdf(DayClose close)
{
    // One page: laid out on the store thread right after the profile is read.
    auto future = DatabaseService::instance().run(
        [close] { return PdfService::instance().generateDayClose(close, BusinessService::instance().getBusiness()); });
    co_return co_await future;
}

QFuture<QByteArray> DayCloseProvider::closesPdf() const
{
    return DocumentBuild::start(
        [closes = closes_.rows()](const std::optional<Business> &business, const PdfProgress &progress) {
            return PdfService::instance().generateDayClosesReport(closes, business, progress);
        });
}
