#pragma once

#include "models/inventory_entry.h"
#include "models/purchase.h"
#include "providers/providers.h"

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>

// The stock snapshot of every active item, and the out-of-stock count of the navigation badge.
class InventoryProvider final : public QObject
{
    Q_OBJECT

public:
    explicit InventoryProvider(QObject *parent = nullptr);

    const QList<InventoryEntry> &entries() const { return entries_; }
    bool isLoaded() const { return isLoaded_; }
    bool isLoading() const { return loads_ > 0; }
    // False while the list holds only its first screen and the rest is being read: the count
    // below, printing and export wait for the whole list.
    bool isComplete() const { return complete_; }
    // Items whose stock on hand is 0 or less, counted over the last whole list.
    int lowStockCount() const { return lowStock_; }
    // Open lots with stock that have expired or expire within the warning period, the first to
    // expire first; read with the whole list.
    const QList<Purchase> &expiringLots() const { return expiring_; }
    int expiryWarningDays() const { return warningDays_; }

    static constexpr int FirstScreenRows = Providers::FirstScreenRows;

    // The first load shows a first screen before the rest.
    QCoro::Task<> load();
    // Writes off what is left of an expired lot as damage, then reloads.
    QCoro::Task<> writeOffExpired(Purchase lot);
    // The inventory report of every item held, with the business profile, built off the
    // window's thread with progress and Cancel (DocumentBuild).
    QFuture<QByteArray> inventoryReportPdf() const;

signals:
    void changed();

private:
    QList<InventoryEntry> entries_;
    bool isLoaded_ = false;
    int loads_ = 0;
    bool complete_ = true;
    int lowStock_ = 0;
    QList<Purchase> expiring_;
    int warningDays_ = 30;
};
