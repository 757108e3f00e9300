/*
 * Keeps the business profile in memory and passes the purge of old records on to the store.
 * Loading and saving replace the held profile once the store call succeeds and then emit
 * changed(). Counting and purging leave the profile alone, so they send no signal and just return
 * the counts.
 */
#include "providers/business_provider.h"

#include "providers/auth_provider.h"
#include "providers/document_build.h"
#include "providers/providers.h"
#include "services/business_service.h"
#include "services/database_service.h"
#include "services/pdf_service.h"

#include <QCoroFuture>
#include <QPointer>

BusinessProvider::BusinessProvider(QObject *parent) : QObject(parent) {}

QCoro::Task<> BusinessProvider::load()
{
    QPointer<BusinessProvider> self(this);
    auto future = DatabaseService::instance().run([] { return BusinessService::instance().getBusiness(); });
    std::optional<Business> business = co_await future;
    if (!self)
        co_return;
    // The profile may be empty when none is saved; isLoaded_ tells that apart from not having been
    // read yet.
    business_ = std::move(business);
    isLoaded_ = true;
    emit changed();
}

QCoro::Task<> BusinessProvider::saveBusiness(Business business)
{
    Providers::auth().requireAdmin();
    QPointer<BusinessProvider> self(this);
    auto future = DatabaseService::instance().run([business] { return BusinessService::instance().saveBusiness(business); });
    Business saved = co_await future;
    if (!self)
        co_return;
    // The held profile is the one the service returned, not the one passed in.
    business_ = std::move(saved);
    isLoaded_ = true;
    emit changed();
}

QCoro::Task<TableCounts> BusinessProvider::countDataOlderThan(QDateTime cutoff)
{
    Providers::auth().requireAdmin();
    auto future = DatabaseService::instance().run([cutoff] { return DatabaseService::instance().countDataOlderThan(cutoff); });
    co_return co_await future;
}

QCoro::Task<TableCounts> BusinessProvider::purgeDataOlderThan(QDateTime cutoff)
{
    // Checked here again, so a purge does not depend on an earlier count having been allowed.
    Providers::auth().requireAdmin();
    auto future = DatabaseService::instance().run([cutoff] { return DatabaseService::instance().purgeDataOlderThan(cutoff); });
    co_return co_await future;
}


