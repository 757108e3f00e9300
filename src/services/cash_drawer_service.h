#pragma once

#include "models/cash_movement.h"

#include <QList>

// Cash put into or taken out of the drawer. Synchronous: runs on the store thread inside
// DatabaseService::run.
class CashDrawerService final
{
public:
    static CashDrawerService &instance();

    // Records one movement, dated today: an amount above zero with a reason; refused on a
    // closed day.
    CashMovement addMovement(CashDirection direction, qint64 amountPaise, const QString &reason, qint64 movedBy);
    // The movements of one day, in the order they were made.
    QList<CashMovement> movementsOn(const QString &date);

private:
    CashDrawerService() = default;
};
