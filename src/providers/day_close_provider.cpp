#include "providers/day_close_provider.h"

#include "models/store_error.h"
#include "providers/auth_provider.h"
#include "providers/document_build.h"
#include "providers/providers.h"
#include "providers/reload_whole.h"
#include "services/business_service.h"
#include "services/database_service.h"
#include "services/day_close_service.h"
#include "services/pdf_service.h"
#include "utils/date_utils.h"

#include <QCoroFuture>
#include <QSettings>

#include <algorithm>

using namespace Qt::StringLiterals;

DayCloseProvider::DayCloseProvider(QObject *parent) : QObject(parent), closes_(this)
{
    connect(&closes_, &ListSignals::changed, this, &DayCloseProvider::changed);
    // Another counter's close or reopening: the list (a row a day per counter) is read again.
    // A close of this holder's own lands in it first and is read back with the rest.
    connect(&DatabaseService::instance(), &DatabaseService::committed, this, [this](const StoreChange &change) {
        if ((closes_.isLoaded() || closes_.isLoading()) &&
            (change.touches(u"day_closes"_s) || change.touches(u"day_close_reopenings"_s)))
            reloadWhole(this);
    });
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
    // The list is newest first: the first row of a counter is its last close.
    if (!Providers::auth().isAdmin() || close.reopening)
        return false;
    const QList<DayClose> &held = closes();
    const auto last =
        std::find_if(held.cbegin(), held.cend(), [&](const DayClose &c) { return c.counter == close.counter; });
    return last != held.cend() && last->id == close.id;
}

namespace {
const QString CounterSettingKey = u"counter/name"_s;
}

QString DayCloseProvider::counter() const
{
    return DatabaseService::instance().counter();
}

void DayCloseProvider::setCounter(const QString &name)
{
    Providers::auth().requireAdmin();
    if (const QString error = counterNameError(name); !error.isEmpty())
        throw StoreError::ruleBroken(error);
    const QString trimmed = name.trimmed();
    QSettings().setValue(CounterSettingKey, trimmed);
    DatabaseService::instance().setCounter(trimmed);
    emit changed();
}

void DayCloseProvider::applyCounterSetting()
{
    const QString name = QSettings().value(CounterSettingKey).toString();
    DatabaseService::instance().setCounter(counterNameError(name).isEmpty() ? name : QString());
}

bool DayCloseProvider::severalCounters() const
{
    const QString first = QString::fromUtf16(DefaultCounterName);
    return counter() != first ||
           std::any_of(closes().cbegin(), closes().cend(), [&](const DayClose &c) { return c.counter != first; });
}

std::optional<DayClose> DayCloseProvider::lastOwnClose() const
{
    const QString own = counter();
    const QList<DayClose> &held = closes();
    const auto at = std::find_if(held.cbegin(), held.cend(), [&](const DayClose &c) { return c.counter == own; });
    return at != held.cend() ? std::optional(*at) : std::nullopt;
}

QCoro::Task<ShopClose> DayCloseProvider::shopClose(QString date)
{
    auto future = DatabaseService::instance().run([date] { return DayCloseService::instance().shopClose(date); });
    co_return co_await future;
}

QCoro::Task<QByteArray> DayCloseProvider::shopClosePdf(ShopClose close)
{
    auto future = DatabaseService::instance().run(
        [close] { return PdfService::instance().generateShopClose(close, BusinessService::instance().getBusiness()); });
    co_return co_await future;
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
    auto future = DatabaseService::instance().run([close, showCounter = severalCounters()] {
        return PdfService::instance().generateDayClose(close, BusinessService::instance().getBusiness(), showCounter);
    });
    co_return co_await future;
}

QFuture<QByteArray> DayCloseProvider::closesPdf() const
{
    return DocumentBuild::start([closes = closes_.rows(), showCounters = severalCounters()](
                                    const std::optional<Business> &business, const PdfProgress &progress) {
        return PdfService::instance().generateDayClosesReport(closes, business, progress, showCounters);
    });
}
