#include "providers/inventory_provider.h"

#include "models/store_error.h"
#include "providers/document_build.h"
#include "providers/purchase_provider.h"
#include "providers/reload_whole.h"
#include "services/database_service.h"
#include "services/inventory_service.h"
#include "services/pdf_service.h"
#include "services/purchase_service.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QHash>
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
            countLowStock();
        }
        emit changed();
    });
    connect(&DatabaseService::instance(), &DatabaseService::committed, this, &InventoryProvider::follow);
}

void InventoryProvider::countLowStock()
{
    const QList<InventoryEntry> &all = entries_.rows();
    lowStock_ = int(std::count_if(all.cbegin(), all.cend(), [](const InventoryEntry &e) { return e.isLowStock(); }));
}

QFuture<void> InventoryProvider::followed()
{
    // A write that the store finished before it was awaited resumes before its notice has been
    // delivered: the notice is taken first.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return following_;
}

void InventoryProvider::follow(const StoreChange &change)
{
    if (!entries_.isLoaded() && !entries_.isLoading())
        return;
    if (change.isWhole(u"items"_s) || change.isWhole(u"item_stock_sums"_s) || change.isWhole(u"purchases"_s)) {
        reloadWhole(this);
        return;
    }
    QSet<qint64> items = change.ids(u"item_stock_sums"_s);
    items.unite(change.ids(u"items"_s));
    QSet<qint64> lots = change.ids(u"purchases"_s);
    // Sale lines only take from their lots: of those, only the expiring ones held can change here.
    if (change.touches(u"sales"_s) && !change.touches(u"purchase_returns"_s)) {
        QSet<qint64> held;
        for (const Purchase &lot : std::as_const(expiring_))
            if (lots.contains(lot.id))
                held.insert(lot.id);
        lots = held;
    }
    if (items.isEmpty() && lots.isEmpty())
        return;
    struct Followed
    {
        QList<InventoryEntry> entries;
        QList<Purchase> lots;
    };
    following_ = DatabaseService::instance()
                     .run([items, lots] {
                         return Followed{InventoryService::instance().getStockSnapshotOf(items),
                                         PurchaseService::instance().getPurchasesByIds(lots)};
                     })
                     .then(this,
                           [this, items, lots](const Followed &read) {
                               takeEntries(items, read.entries);
                               takeLots(lots, read.lots);
                               countLowStock();
                               emit changed();
                           })
                     .onFailed(this, [](const StoreError &) {
                         // The snapshot stays as it was read; the next load brings the change.
                     });
}

void InventoryProvider::takeEntries(const QSet<qint64> &ids, const QList<InventoryEntry> &read)
{
    QHash<qint64, InventoryEntry> fresh;
    for (const InventoryEntry &e : read)
        fresh.insert(e.itemId, e);
    const QList<InventoryEntry> &rows = entries_.rows();
    for (qsizetype row = rows.size() - 1; row >= 0; --row) {
        const qint64 id = rows.at(row).itemId;
        if (!ids.contains(id))
            continue;
        const auto it = fresh.constFind(id);
        // Deactivated, or renamed out of its place: it goes, and comes back below where it stands.
        if (it == fresh.cend() || it->itemName != rows.at(row).itemName) {
            entries_.removeAt(row);
            continue;
        }
        entries_.change(row, [&](QList<InventoryEntry> &all, qsizetype r) { all[r] = *it; });
        fresh.remove(id);
    }
    // Items new to the list (or renamed), in name order; one past the rows read so far comes
    // with the rest of the load.
    for (const InventoryEntry &e : std::as_const(fresh)) {
        const auto at = std::partition_point(rows.cbegin(), rows.cend(), [&e](const InventoryEntry &o) {
            return o.itemName != e.itemName ? o.itemName < e.itemName : o.itemId < e.itemId;
        });
        if (at == rows.cend() && !entries_.isLoaded())
            continue;
        entries_.insert(at - rows.cbegin(), {e});
    }
}

void InventoryProvider::takeLots(const QSet<qint64> &ids, const QList<Purchase> &read)
{
    if (ids.isEmpty())
        return;
    expiring_.removeIf([&ids](const Purchase &lot) { return ids.contains(lot.id); });
    const QString until = QDate::currentDate().addDays(warningDays_).toString(Qt::ISODate);
    for (const Purchase &lot : read) {
        if (lot.isArchived || lot.expiryDate.isEmpty() || lot.expiryDate > until || !(lot.remainingQty() > 0))
            continue;
        const auto at = std::partition_point(expiring_.begin(), expiring_.end(), [&lot](const Purchase &o) {
            return o.expiryDate != lot.expiryDate ? o.expiryDate < lot.expiryDate : o.id < lot.id;
        });
        expiring_.insert(at, lot);
    }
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
    // The stock and the expiring lots follow the write's notice.
    QPointer<InventoryProvider> self(this);
    co_await Providers::purchase().reportLoss(lot.id, lot.remainingQty());
    if (self)
        co_await followed();
}

QFuture<QByteArray> InventoryProvider::inventoryReportPdf() const
{
    return DocumentBuild::start(
        [entries = entries_.rows()](const std::optional<Business> &business, const PdfProgress &progress) {
            return PdfService::instance().generateInventoryReport(entries, business, progress);
        });
}
