#pragma once

#include "models/inventory_entry.h"
#include "models/purchase.h"
#include "models/store_change.h"
#include "providers/paged_list.h"
#include "providers/providers.h"

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>

#include <memory>

// The lots about to expire and the warning period, as read with the stock list.
struct ExpiringLots
{
    QList<Purchase> lots;
    int warningDays = 0;
};

// The stock snapshot of every active item, and the out-of-stock count of the navigation badge.
class InventoryProvider final : public QObject
{
    Q_OBJECT

public:
    explicit InventoryProvider(QObject *parent = nullptr);

    const QList<InventoryEntry> &entries() const { return entries_.rows(); }
    // The whole list has landed (PagedList::isLoaded), with the expiring lots read beside it:
    // the count below, printing and export wait for it.
    bool isLoaded() const { return entries_.isLoaded(); }
    bool isLoading() const { return entries_.isLoading(); }
    // Items whose stock on hand is 0 or less, counted over the last whole list.
    int lowStockCount() const { return lowStock_; }
    // Open lots with stock that have expired or expire within the warning period, the first to
    // expire first; read with the whole list.
    const QList<Purchase> &expiringLots() const { return expiring_; }
    int expiryWarningDays() const { return warningDays_; }

    static constexpr int FirstScreenRows = Providers::FirstScreenRows;

    // The first load shows a first screen before the rest; a reload keeps the list shown until
    // the whole new one is in.
    QCoro::Task<> load();
    // Writes off what is left of an expired lot as damage.
    QCoro::Task<> writeOffExpired(Purchase lot);
    // The inventory report of every item held, with the business profile, built off the
    // window's thread with progress and Cancel (DocumentBuild).
    QFuture<QByteArray> inventoryReportPdf() const;

signals:
    void changed();

private:
    // A committed write changed the stock of some items or some lots: their entries are read
    // again and changed in place, and the changed lots take or leave their place among the
    // expiring ones.
    void follow(const StoreChange &change);
    // The read of the latest change followed, once every notice already sent has been taken.
    QFuture<void> followed();
    void takeEntries(const QSet<qint64> &ids, const QList<InventoryEntry> &read);
    void takeLots(const QSet<qint64> &ids, const QList<Purchase> &read);
    void countLowStock();

    PagedList<QList<InventoryEntry>> entries_;
    int lowStock_ = 0;
    QList<Purchase> expiring_;
    int warningDays_ = 30;
    // What the latest load reads beside the list, taken over when the whole list has landed.
    std::shared_ptr<ExpiringLots> expiringRead_;
    // The read of the latest change followed; a write-off resolves after it.
    QFuture<void> following_;
};
