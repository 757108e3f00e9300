#include "models/exchange.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Sums of doubles leave residues; a line within this of all sold is all returned.
constexpr double QuantityTolerance = 1e-9;
} // namespace

ExchangeGiveBack giveBackOf(const ReturnForm &form, const SaleReturnRequest &request)
{
    ExchangeGiveBack g;
    g.request = request;
    g.buyerId = form.buyerId;
    g.buyerName = form.buyerName;
    QHash<qint64, double> asked;
    for (const ReturnLineRequest &line : request.lines)
        asked[line.saleId] += line.quantity;
    bool whole = true;
    qint64 roundOff = 0;
    for (const ReturnableLine &line : form.lines) {
        const double qty = std::min(asked.value(line.sale.id), line.returnableQty());
        if (qty > 0) {
            const qint64 refund = returnedShare(line.sale, line.returnedQty, qty).refundPaise;
            g.lines.append({line.sale.itemName, line.sale.itemUnit, qty, refund});
            g.refundPaise += refund;
        }
        roundOff += line.sale.roundOffPaise.value_or(0);
        whole = whole && line.returnedQty + qty >= line.sale.quantity - QuantityTolerance;
    }
    if (whole)
        g.refundPaise += roundOff;
    return g;
}

QString exchangeAgainstText(const QString &returnNumber)
{
    return u"Exchange against "_s + returnNumber;
}

QString exchangeForText(const QString &transactionId)
{
    return u"Exchange for "_s + transactionId;
}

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
