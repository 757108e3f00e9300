#pragma once

#include "models/row.h"

#include <optional>

// One row of the stock snapshot. Stock on hand is what is still in the shop: purchased less
// damaged, sold and returned to suppliers.
struct InventoryEntry
{
    qint64 itemId = 0;
    QString itemName;
    QString unit;
    double totalPurchased = 0.0;
    double totalSold = 0.0;
    double totalDamaged = 0.0;
    double totalReturned = 0.0;
    double latestPurchasePrice = 0.0;
    std::optional<double> profitMargin;

    double stockOnHand() const { return totalPurchased - totalDamaged - totalSold - totalReturned; }
    // Out of stock: nothing (or less than nothing) on hand.
    bool isLowStock() const { return stockOnHand() <= 0; }
    double stockValue() const { return stockOnHand() * latestPurchasePrice; }

    static InventoryEntry fromMap(const Row &row);
};
