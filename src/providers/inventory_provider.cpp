#include "providers/inventory_provider.h"

#include "providers/document_build.h"
#include "services/database_service.h"
#include "services/inventory_service.h"
#include "services/purchase_service.h"
#include "providers/purchase_provider.h"
#include "models/store_error.h"
#include "services/pdf_service.h"

#include <QCoroFuture>
#include <QPointer>

using namespace Qt::StringLiterals;

#include <algorithm>
#include <exception>

InventoryProvider::InventoryProvider(QObject *parent) : QObject(parent) {}

namespace {
struct Snapshot
{
    QList<InventoryEntry> entries;
    QList<Purchase> expiring;
    int warningDays = 0;
};

Snapshot readSnapshot()
{
    auto &purchases = PurchaseService::instance();
    Snapshot s;
    s.entries = InventoryService::instance().getStockSnapshot();
    s.warningDays = purchases.stockSettings().expiryWarningDays;
    s.expiring = purchases.getExpiringLots(QDate::currentDate().addDays(s.warningDays).toString(Qt::ISODate));
    return s;
}
} // namespace

QCoro::Task<> InventoryProvider::load()
{
    QPointer<InventoryProvider> self(this);
    // A load while another runs reads the whole list at once: its read is queued now, behind
    // the other's, and sees every write made before this call.
    const bool firstScreen = !isLoaded_ && loads_ == 0;
    ++loads_;
    std::exception_ptr failure;
    try {
        if (firstScreen) {
            QList<InventoryEntry> first = co_await DatabaseService::instance().run(
                [] { return InventoryService::instance().getStockSnapshot(FirstScreenRows); });
            if (!self)
                co_return;
            entries_ = std::move(first);
            complete_ = false;
            emit changed();
        }
        Snapshot snapshot = co_await DatabaseService::instance().run(readSnapshot);
        if (!self)
            co_return;
        entries_ = std::move(snapshot.entries);
        expiring_ = std::move(snapshot.expiring);
        warningDays_ = snapshot.warningDays;
        complete_ = true;
        isLoaded_ = true;
        lowStock_ = static_cast<int>(std::count_if(entries_.cbegin(), entries_.cend(),
                                                   [](const InventoryEntry &e) { return e.isLowStock(); }));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --loads_;
    // A failed load keeps the last snapshot (or the first screen of it, to be read again on the
    // next visit) and passes the failure on.
    emit changed();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> InventoryProvider::writeOffExpired(Purchase lot)
{
    // The damage of the purchases' holder, so that its lists follow too.
    if (!isExpired(lot.expiryDate, QDate::currentDate()))
        throw StoreError(u"This lot has not expired"_s);
    co_await Providers::purchase().reportLoss(lot.id, lot.remainingQty());
    co_await load();
}

QFuture<QByteArray> InventoryProvider::inventoryReportPdf() const
{
    return DocumentBuild::start([entries = entries_](const std::optional<Business> &business, const PdfProgress &progress) {
        return PdfService::instance().generateInventoryReport(entries, business, progress);
    });
}
