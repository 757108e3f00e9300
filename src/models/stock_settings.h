#pragma once

// The shop's settings for expiring stock and for ordering, in days.
struct StockSettings
{
    int expiryWarningDays = 30; // lots expiring within this many days are marked
    int leadDays = 7;           // from ordering to the stock on the shelf
    int coverDays = 14;         // how long an order should last once it arrives

    bool operator==(const StockSettings &) const = default;
};
