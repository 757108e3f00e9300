#pragma once

#include "models/purchase.h"

#include <QList>
#include <QString>

// The lots of one item on one date: a row of the consolidated purchases, the same on screen
// and on paper.
struct ConsolidatedRow
{
    QString purchaseDate;
    QString itemName;
    QString unit;
    double purchasedQty = 0.0;
    double remainingQty = 0.0;
    double totalValue = 0.0;
};

// Groups lots by date and item; newest date first, then item name (case-sensitive).
QList<ConsolidatedRow> consolidate(const QList<Purchase> &lots);
// The rows added up, as the "TOTAL" row.
ConsolidatedRow consolidatedTotal(const QList<ConsolidatedRow> &rows);
