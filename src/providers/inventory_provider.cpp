#include "providers/inventory_provider.h"

#include "providers/document_build.h"
#include "services/database_service.h"
#include "services/inventory_service.h"
#include "services/pdf_service.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>
#include <exception>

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
    std::exception_ptr failure;
    QList<InventoryEntry> entries;
    try {
        entries = co_await DatabaseService::instance().run([] { return InventoryService::instance().getStockSnapshot(); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    isLoading_ = false;
    // A failed load keeps the last snapshot and passes the failure on.
    if (!failure) {
        entries_ = std::move(entries);
        isLoaded_ = true;
    }
    emit changed();
    if (failure)
        std::rethrow_exception(failure);
}

QFuture<QByteArray> InventoryProvider::inventoryReportPdf(const QList<InventoryEntry> &entries) const
{
    return DocumentBuild::start([entries](const std::optional<Business> &business, const PdfProgress &progress) {
        return PdfService::instance().generateInventoryReport(entries, business, progress);
    });
}
