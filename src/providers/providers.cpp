#include "providers/providers.h"

#include "providers/auth_provider.h"
#include "providers/backup_provider.h"
#include "providers/buyer_provider.h"
#include "providers/catalog_provider.h"
#include "providers/day_close_provider.h"
#include "providers/return_provider.h"
#include "providers/return_log_provider.h"
#include "providers/dashboard_provider.h"
#include "providers/demand_provider.h"
#include "providers/gst_provider.h"
#include "providers/held_bill_provider.h"
#include "providers/inventory_provider.h"
#include "providers/partner_provider.h"
#include "providers/purchase_provider.h"
#include "providers/sale_provider.h"
#include "providers/user_provider.h"
#include "providers/business_provider.h"

#include "models/store_error.h"

#include <QStringList>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
struct Holders
{
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<CatalogProvider> catalog;
    std::unique_ptr<PurchaseProvider> purchase;
    std::unique_ptr<SaleProvider> sale;
    std::unique_ptr<InventoryProvider> inventory;
    std::unique_ptr<DashboardProvider> dashboard;
    std::unique_ptr<DemandProvider> demand;
    std::unique_ptr<BuyerProvider> buyer;
    std::unique_ptr<PartnerProvider> partner;
    std::unique_ptr<UserProvider> user;
    std::unique_ptr<BusinessProvider> business;
    std::unique_ptr<BackupProvider> backup;
    std::unique_ptr<DayCloseProvider> dayClose;
    std::unique_ptr<GstProvider> gst;
    std::unique_ptr<ReturnProvider> returns;
    std::unique_ptr<HeldBillProvider> heldBills;
    std::unique_ptr<ReturnLogProvider> returnLog;
};

Holders &holders()
{
    static Holders h;
    return h;
}

template <typename T>
T &lazy(std::unique_ptr<T> &slot)
{
    if (!slot)
        slot = std::make_unique<T>();
    return *slot;
}
} // namespace

namespace Providers {
AuthProvider &auth() { return lazy(holders().auth); }
CatalogProvider &catalog() { return lazy(holders().catalog); }
PurchaseProvider &purchase() { return lazy(holders().purchase); }
SaleProvider &sale() { return lazy(holders().sale); }
InventoryProvider &inventory() { return lazy(holders().inventory); }
DashboardProvider &dashboard() { return lazy(holders().dashboard); }
DemandProvider &demand() { return lazy(holders().demand); }
BuyerProvider &buyer() { return lazy(holders().buyer); }
PartnerProvider &partner() { return lazy(holders().partner); }
UserProvider &user() { return lazy(holders().user); }
BusinessProvider &business() { return lazy(holders().business); }
BackupProvider &backup() { return lazy(holders().backup); }
DayCloseProvider &dayClose() { return lazy(holders().dayClose); }
GstProvider &gst() { return lazy(holders().gst); }
ReturnProvider &returns() { return lazy(holders().returns); }
HeldBillProvider &heldBills() { return lazy(holders().heldBills); }
ReturnLogProvider &returnLog() { return lazy(holders().returnLog); }

void registerAll()
{
    catalog();
    purchase();
    sale();
    inventory();
    dashboard();
    demand();
    buyer();
    partner();
    user();
    business();
}

namespace {
// Reloads one holder if its list is held; a failure is kept and the others still reload.
template <typename Holder, typename Load>
QCoro::Task<> reloadIfHeld(bool held, Holder &holder, Load load, QStringList &failures)
{
    if (!held)
        co_return;
    try {
        co_await std::invoke(load, holder);
    } catch (const std::exception &e) {
        failures.append(QString::fromUtf8(e.what()));
    }
}
} // namespace

QCoro::Task<> reloadLoaded()
{
    // One after another, as the store would run them anyway.
    QStringList failures;
    auto &h = holders();
    co_await reloadIfHeld(h.catalog && h.catalog->isLoaded(), catalog(), &CatalogProvider::load, failures);
    // A load under way read the store as it was: it is started again.
    co_await reloadIfHeld(h.purchase && (h.purchase->isLoaded() || h.purchase->isLoading()), purchase(),
                          &PurchaseProvider::load, failures);
    co_await reloadIfHeld(h.sale && h.sale->isLoaded(), sale(), &SaleProvider::load, failures);
    co_await reloadIfHeld(h.inventory && (h.inventory->isLoaded() || h.inventory->isLoading()), inventory(),
                          &InventoryProvider::load, failures);
    co_await reloadIfHeld(h.demand && (h.demand->isLoaded() || h.demand->isLoading()), demand(), &DemandProvider::load,
                          failures);
    co_await reloadIfHeld(h.buyer && h.buyer->isLoaded(), buyer(), &BuyerProvider::load, failures);
    co_await reloadIfHeld(h.partner && h.partner->isLoaded(), partner(), &PartnerProvider::load, failures);
    co_await reloadIfHeld(h.user && h.user->isLoaded(), user(), &UserProvider::load, failures);
    co_await reloadIfHeld(h.business && h.business->isLoaded(), business(), &BusinessProvider::load, failures);
    co_await reloadIfHeld(h.dayClose && h.dayClose->isLoaded(), dayClose(), &DayCloseProvider::load, failures);
    co_await reloadIfHeld(h.returnLog && (h.returnLog->isLoaded() || h.returnLog->isLoading()), returnLog(),
                          &ReturnLogProvider::load, failures);
    co_await reloadIfHeld(h.dashboard && h.dashboard->stats().has_value(), dashboard(),
                          [](DashboardProvider &d) { return d.loadStats(); }, failures);
    failures.removeDuplicates();
    if (!failures.isEmpty())
        throw StoreError(u"The lists could not be read again: "_s + failures.join(u"; "_s));
}

void reset()
{
    holders() = Holders{};
}
} // namespace Providers
