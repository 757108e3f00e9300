#pragma once

#include "models/row.h"

#include <optional>

struct Buyer
{
    qint64 id = 0;
    QString name;
    QString address;
    QString phone;
    QString createdAt;
    // Sales on credit beyond this need an admin's word; none: no limit.
    std::optional<double> creditLimit;
    // What the buyer owes: credit sales less payments received, in paise (read with the
    // register; 0 where a read leaves it out).
    qint64 duesPaise = 0;
    QString gstin; // empty for a buyer not registered
    QString state; // two-digit state code; empty when not known

    static Buyer fromMap(const Row &row);
    friend bool operator==(const Buyer &, const Buyer &) = default;
};

// A buyer's GST registration as the buyer form gives it.
struct BuyerGst
{
    QString gstin; // empty: not registered
    QString state; // two-digit code; taken from the GSTIN when there is one
};
