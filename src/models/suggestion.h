#pragma once

#include <QString>

#include <optional>

// One line of the suggested purchases: how fast the item sells, what is on hand and wanted,
// and how much to order now.
struct Suggestion
{
    qint64 itemId = 0;
    QString itemName;
    QString unit;
    double dailyRate = 0.0;  // sold per day over the measured days
    double stock = 0.0;      // purchased − damaged − sold − returned
    double openDemand = 0.0; // approved and not yet converted
    double needed = 0.0;     // before rounding
    double quantity = 0.0;   // to order: needed, rounded up to a whole unit for counted units
    double lastPrice = 0.0;  // per unit, of the latest purchase
    int leadDays = 0;
    int coverDays = 0;

    double value() const { return quantity * lastPrice; }
    // Stock ÷ daily rate; none while nothing sells.
    std::optional<double> daysLeft() const;
};

// What goes into one item's suggestion.
struct SuggestionInput
{
    double soldInWindow = 0.0; // sold over the measured days
    int days = 0;              // the measured days, at least 1
    double stock = 0.0;
    double openDemand = 0.0;
    int leadDays = 0;
    int coverDays = 0;
    QString unit;
};

// Units sold whole: the suggestion is rounded up to a whole unit for these.
bool isCountedUnit(const QString &unit);
// Fills the rate, stock, demand, needed and rounded quantity of `s` from `in`.
void computeSuggestion(const SuggestionInput &in, Suggestion &s);
