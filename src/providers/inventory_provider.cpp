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
#include <memory>

namespace {
ExpiringLots readExpiring()
{
    auto &purchases = PurchaseService::instance();
    ExpiringLots e;
    e.warningDays = purchases.stockSettings().expiryWarningDays;
    e.lots = purchases.getExpiringLots(QDate::currentDate().addDays(e.warningDays).toString(Qt::ISODate));
    return e;
}
} // namespace

InventoryProvider::InventoryProvider(QObject *parent) : QObject(parent), entries_(this)
{
    // The count and the expiring lots follow the whole list as it lands, before the views hear
    // of it.
    connect(&entries_, &ListSignals::changed, this, [this] {
        if (expiringRead_ && entries_.isLoaded() && !entries_.isLoading() && !entries_.loadFailed()) {
            expiring_ = std::move(expiringRead_->lots);
            warningDays_ = expiringRead_->warningDays;
            expiringRead_.reset();
            const QList<InventoryEntry> &all = entries_.rows();
            lowStock_ = int(std::count_if(all.cbegin(), all.cend(), [](const InventoryEntry &e) { return e.isLowStock(); }));
        }
        emit changed();
    });
}

QCoro::Task<> InventoryProvider::load()
{
    // Read with every part of the list, so that they are as fresh as its last part.
    auto expiring = std::make_shared<ExpiringLots>();
    expiringRead_ = expiring;
    auto task = entries_.load([expiring](std::optional<InventoryEntry> after, int count) {
        std::optional<ListCursor> cursor;
        if (after)
            cursor = ListCursor{after->itemName, after->itemId};
        return DatabaseService::instance().run([expiring, cursor, count] {
            *expiring = readExpiring();
            return InventoryService::instance().getStockSnapshot(count, cursor);
        });
    });
    // A failed load keeps what was read and passes the failure on.
    co_await std::move(task);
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
    return DocumentBuild::start([entries = entries_.rows()](const std::optional<Business> &business, const PdfProgress &progress) {
        return PdfService::instance().generateInventoryReport(entries, business, progress);
    });
}
