#pragma once

#include "models/held_bill.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

// Carts parked at the till. The holder stamps the signed-in user on a bill it holds.
class HeldBillProvider final : public QObject
{
    Q_OBJECT

public:
    explicit HeldBillProvider(QObject *parent = nullptr);

    // Keeps the cart; `replaces` is the held bill it was recalled from, held no longer.
    QCoro::Task<HeldBill> hold(HeldBill bill, std::optional<qint64> replaces);
    QCoro::Task<QList<HeldBill>> heldBills();
    QCoro::Task<> remove(qint64 id);
};
