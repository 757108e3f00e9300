#pragma once

#include "models/buyer.h"
#include "models/demand_entry.h"

#include <QList>
#include <QString>

// One line bought when demand is converted into purchases.
struct ConvertLine
{
    qint64 itemId = 0;
    double quantity = 0.0;
    double pricePerUnit = 0.0;
};

// One line of the demand form: the buyer by name (empty: no buyer), registered when missing.
struct DemandLine
{
    qint64 itemId = 0;
    double quantity = 0.0;
    QString buyerName;
    QString notes;
};

// What a form's save wrote: the entries as read back and the buyers it named.
struct SavedDemand
{
    QList<DemandEntry> entries;
    QList<Buyer> buyers;
};
