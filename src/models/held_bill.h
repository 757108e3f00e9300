#pragma once

#include "models/pricing.h"

#include <QList>
#include <QString>

#include <optional>

// One line of a held bill as the till had it: the item and lot by id, the quantity as typed and
// the line's own discount. Prices are not kept: a recalled bill is priced as things stand then.
struct HeldLine
{
    qint64 itemId = 0;
    qint64 lotId = 0;
    QString itemName; // as held, to name a line that cannot come back
    QString quantityText;
    Discount discount;
};

// A cart parked at the till under a name, to be recalled later. Not a sale: nothing counts it.
struct HeldBill
{
    qint64 id = 0;
    QString name;
    std::optional<qint64> buyerId;
    Discount billDiscount;
    QList<HeldLine> lines;
    qint64 heldBy = 0;
    QString heldAt;
};
