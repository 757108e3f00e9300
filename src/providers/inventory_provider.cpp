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
        // Named: GCC 12 destroys temporaries of a co_await expression twice.
        auto future = DatabaseService::instance().run([] { return InventoryService::instance().getStockSnapshot(); });
        entries = co_await future;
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
