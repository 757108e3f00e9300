#pragma once

#include "models/inventory_entry.h"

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
    bool isLoading() const { return isLoading_; }
    // Items whose stock on hand is 0 or less.
    int lowStockCount() const;

    QCoro::Task<> load();
    // The inventory report of the given entries with the business profile, built off the
    // window's thread with progress and Cancel (DocumentBuild).
    QFuture<QByteArray> inventoryReportPdf(const QList<InventoryEntry> &entries) const;

signals:
    void changed();

private:
    QList<InventoryEntry> entries_;
    bool isLoaded_ = false;
    bool isLoading_ = false;
};
