#include "providers/inventory_provider.h"

#include <algorithm>

InventoryProvider::InventoryProvider(QObject *parent) : QObject(parent) {}

int InventoryProvider::lowStockCount() const
{
    return static_cast<int>(std::count_if(entries_.cbegin(), entries_.cend(),
                                          [](const InventoryEntry &e) { return e.isLowStock(); }));
}

QCoro::Task<> InventoryProvider::load()
{
    // Filled in with the stock snapshot query.
    isLoaded_ = true;
    emit changed();
    co_return;
}
