#pragma once

#include "models/row.h"

#include <optional>

// One row of the stock snapshot. Stock on hand is what can still be sold: purchased less
// damaged, sold, returned to suppliers and what is left in lots past their expiry date.
struct InventoryEntry
{
    qint64 itemId = 0;
    QString itemName;
    QString unit;
    double totalPurchased = 0.0;
    double totalSold = 0.0;
    double totalDamaged = 0.0;
    double totalReturned = 0.0;
    double totalExpired = 0.0; // left in open lots past their expiry date
    double latestPurchasePrice = 0.0;
    std::optional<double> profitMargin;

    double stockOnHand() const { return totalPurchased - totalDamaged - totalSold - totalReturned - totalExpired; }
    // Out of stock: nothing (or less than nothing) on hand.
    bool isLowStock() const { return stockOnHand() <= 0; }
    double stockValue() const { return stockOnHand() * latestPurchasePrice; }

    static InventoryEntry fromMap(const Row &row);
};
