#include "providers/inventory_provider.h"

#include "services/database_service.h"
#include "services/inventory_service.h"

#include <QCoroFuture>
#include <QException>
#include <QPointer>

#include <algorithm>

InventoryProvider::InventoryProvider(QObject *parent) : QObject(parent) {}

int InventoryProvider::lowStockCount() const
{
    return static_cast<int>(std::count_if(entries_.cbegin(), entries_.cend(),
                                          [](const InventoryEntry &e) { return e.isLowStock(); }));
}

QCoro::Task<> InventoryProvider::load()
{
    QPointer<InventoryProvider> self(this);
    isLoading_ = true;
    QList<InventoryEntry> entries;
    bool ok = true;
    try {
        entries = co_await DatabaseService::instance().run([] { return InventoryService::instance().getStockSnapshot(); });
    } catch (const QException &) {
        // A failed load keeps the last snapshot; nothing is shown.
        ok = false;
    }
    if (!self)
        co_return;
    isLoading_ = false;
    if (ok) {
        entries_ = std::move(entries);
        isLoaded_ = true;
    }
    emit changed();
}
