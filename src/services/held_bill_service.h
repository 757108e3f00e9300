#pragma once

#include "models/held_bill.h"

#include <QList>

#include <optional>

// Carts parked at the till. Synchronous: runs on the store thread inside DatabaseService::run.
class HeldBillService final
{
public:
    static HeldBillService &instance();

    // Keeps the cart under its name; a bill recalled and held again replaces the one it came
    // from, in the same transaction. Refused without a name or a line.
    HeldBill hold(HeldBill bill, qint64 heldBy, std::optional<qint64> replaces);
    // Every held bill, the oldest first.
    QList<HeldBill> heldBills();
    // A recalled bill that was sold: no longer held.
    void remove(qint64 id);

private:
    HeldBillService() = default;
};
