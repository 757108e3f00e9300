#pragma once

#include <QCoroTask>

class AuthProvider;
class BackupProvider;
class CatalogProvider;
class PurchaseProvider;
class SaleProvider;
class InventoryProvider;
class DashboardProvider;
class DemandProvider;
class BuyerProvider;
class PartnerProvider;
class UserProvider;
class BusinessProvider;
class DayCloseProvider;
class GstProvider;
class ReturnProvider;
class HeldBillProvider;
class ReturnLogProvider;

// The state holders of the run, reached by type. AuthProvider is created first and
// initialised before any view exists; the others are created the first time they are asked for.
namespace Providers {
// Rows of a first screen: what a long list reads and shows before the rest of it.
inline constexpr int FirstScreenRows = 100;

AuthProvider &auth();
CatalogProvider &catalog();
PurchaseProvider &purchase();
SaleProvider &sale();
InventoryProvider &inventory();
DashboardProvider &dashboard();
DemandProvider &demand();
BuyerProvider &buyer();
PartnerProvider &partner();
UserProvider &user();
BusinessProvider &business();
// The day's closes; created when first asked for.
DayCloseProvider &dayClose();
// The month's GST returns; created when first asked for.
GstProvider &gst();
ReturnProvider &returns();
// Every return, newest first; created when first asked for.
ReturnLogProvider &returnLog();
// Carts parked at the till; created when first asked for.
HeldBillProvider &heldBills();
// Backups of the store; not one of the nine, created when first asked for.
BackupProvider &backup();
// After the store has been replaced as a whole: reads again every list already loaded. Each
// list is tried; then the failures, if any, pass to the caller as one StoreError.
QCoro::Task<> reloadLoaded();
// Creates the domain holders in their registration order.
void registerAll();
// Deletes every holder (tests start each case from empty lists).
void reset();
} // namespace Providers
