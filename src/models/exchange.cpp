#include "models/exchange.h"

qint64 Exchange::saleTotalPaise() const
{
    qint64 total = 0;
    for (const Sale &line : sale)
        total += line.amountPaise() + line.roundOffPaise.value_or(0);
    return total;
}

qint64 Exchange::settledPaise() const
{
    qint64 settled = 0;
    for (const SaleRefund &part : giveBack.refunds)
        if (part.mode == PaymentMode::Exchange)
            settled += part.amountPaise;
    return settled;
}
