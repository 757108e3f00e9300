#include "providers/providers.h"

#include "providers/auth_provider.h"
#include "providers/backup_provider.h"
#include "providers/buyer_provider.h"
#include "providers/catalog_provider.h"
#include "providers/dashboard_provider.h"
#include "providers/demand_provider.h"
#include "providers/inventory_provider.h"
#include "providers/partner_provider.h"
#include "providers/purchase_provider.h"
#include "providers/sale_provider.h"
#include "providers/user_provider.h"
#include "providers/business_provider.h"

#include <memory>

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
// One after another, as the store would run them anyway; a failure leaves that list as it was
// (its view shows the failure on its next load).
QCoro::Task<> reloadInTurn()
{
    try {
        if (catalog().isLoaded())
            co_await catalog().load();
    } catch (const std::exception &) {
    }
    try {
        if (purchase().isLoaded())
            co_await purchase().load();
    } catch (const std::exception &) {
    }
    try {
        if (inventory().isLoaded())
            co_await inventory().load();
    } catch (const std::exception &) {
    }
    try {
        if (partner().isLoaded())
            co_await partner().load();
    } catch (const std::exception &) {
    }
}
} // namespace

void reloadLoaded()
{
    reloadInTurn();
}

void reset()
{
    holders() = Holders{};
}
} // namespace Providers
