#include "models/sale_log.h"

#include "models/exchange.h"

#include "utils/number_utils.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

void SaleTransaction::addLine(const SaleLogLine &line)
{
    // Kept in the order sold (row id), however they arrive: the log is read newest first, and
    // a receipt lists its lines as they were sold.
    if (lines.isEmpty() || lines.constLast().id < line.id) {
        lines.append(line);
    } else {
        auto at = lines.end();
        while (at != lines.begin() && std::prev(at)->id > line.id)
            --at;
        lines.insert(at, line);
    }
    totalPaise += line.amountPaise() + line.roundOffPaise;
    total = fromPaise(totalPaise);
    roundOffPaise += line.roundOffPaise;
    lineDiscountPaise += line.discountPaise;
    billDiscountPaise += line.billDiscountPaise;
    profit += line.profit();
}

QList<Sale> SaleTransaction::toSales() const
{
    QList<Sale> sales;
    sales.reserve(lines.size());
    for (const SaleLogLine &l : lines) {
        Sale s;
        s.id = l.id;
        s.itemId = l.itemId;
        const auto &[name, unit] = items.value(l.itemId);
        s.itemName = name;
        s.itemUnit = unit;
        s.quantity = l.quantity;
        s.salePricePerUnit = l.salePricePerUnit;
        s.purchasePriceRef = l.purchasePriceRef;
        s.marginUsed = l.marginUsed;
        s.storedAmountPaise = l.storedAmountPaise;
        s.taxablePaise = l.taxablePaise;
        if (l.storedAmountPaise) {
            s.discountPaise = l.discountPaise;
            s.billDiscountPaise = l.billDiscountPaise;
            s.roundOffPaise = l.roundOffPaise;
        }
        s.saleDate = saleDate;
        s.receiptNumber = receiptNumber;
        s.transactionId = key;
        s.notes = notes;
        s.soldBy = soldBy;
        s.soldByName = soldByName;
        if (l.purchaseId > 0)
            s.purchaseId = l.purchaseId;
        s.buyerId = buyerId;
        s.buyerName = buyerName;
        sales.append(s);
    }
    return sales;
}

bool SaleTransaction::comesBefore(const SaleTransaction &other) const
{
    if (saleDate != other.saleDate)
        return saleDate > other.saleDate;
    const qint64 mine = lines.isEmpty() ? 0 : lines.first().id;
    const qint64 theirs = other.lines.isEmpty() ? 0 : other.lines.first().id;
    return mine > theirs;
}

namespace {
const QString &transactionKey(const Sale &s)
{
    return s.transactionId.isEmpty() ? s.receiptNumber : s.transactionId;
}

SaleLogLine logLine(const Sale &s)
{
    SaleLogLine l;
    l.id = s.id;
    l.itemId = s.itemId;
    l.purchaseId = s.purchaseId.value_or(0);
    l.quantity = s.quantity;
    l.salePricePerUnit = s.salePricePerUnit;
    l.purchasePriceRef = s.purchasePriceRef;
    l.marginUsed = s.marginUsed;
    l.storedAmountPaise = s.storedAmountPaise;
    l.taxablePaise = s.taxablePaise;
    l.discountPaise = s.discountPaise.value_or(0);
    l.billDiscountPaise = s.billDiscountPaise.value_or(0);
    l.roundOffPaise = s.roundOffPaise.value_or(0);
    return l;
}

SaleTransaction openTransaction(const Sale &s, const QString &key)
{
    SaleTransaction t;
    t.key = key;
    t.receiptNumber = s.receiptNumber == key ? key : s.receiptNumber;
    t.saleDate = s.saleDate;
    // A stored timestamp ("yyyy-MM-ddTHH:mm:ss") or only its time as the log reads it.
    t.soldAt = s.createdAt.size() > 5 ? s.createdAt.mid(11, 5) : s.createdAt;
    t.buyerName = s.buyerName;
    t.notes = s.notes;
    t.soldByName = s.soldByName;
    t.soldBy = s.soldBy;
    t.buyerId = s.buyerId;
    return t;
}
} // namespace

QList<SaleTransaction> groupByTransaction(const QList<Sale> &sales)
{
    QList<SaleTransaction> txns;
    QHash<QString, qsizetype> byKey;
    for (const Sale &s : sales) {
        const QString key = transactionKey(s);
        auto it = byKey.constFind(key);
        if (it == byKey.cend()) {
            it = byKey.insert(key, txns.size());
            txns.append(openTransaction(s, key));
        }
        SaleTransaction &t = txns[it.value()];
        t.addLine(logLine(s));
        t.items.insert(s.itemId, {s.itemName, s.itemUnit});
    }
    std::stable_sort(txns.begin(), txns.end(),
                     [](const SaleTransaction &a, const SaleTransaction &b) { return a.comesBefore(b); });
    return txns;
}

QString SaleTransaction::paymentModes() const
{
    QStringList modes;
    for (const SalePayment &part : payment.parts)
        if (const QString label = paymentModeLabel(part.mode); !modes.contains(label))
            modes << label;
    return modes.join(u" + "_s);
}

QStringList paymentLines(const SalePayments &payment, QString (*money)(double))
{
    QStringList lines;
    if (payment.parts.size() == 1)
        lines << u"Paid by %1 %2"_s.arg(paymentModeLabel(payment.parts.first().mode),
                                        money(payment.parts.first().amount));
    else
        for (const SalePayment &part : payment.parts)
            lines << u"%1 %2"_s.arg(paymentModeLabel(part.mode), money(part.amount));
    if (payment.cashReceived)
        lines << u"Cash received %1"_s.arg(money(*payment.cashReceived)) << u"Change %1"_s.arg(money(payment.change()));
    return lines;
}

QString returnedLine(const SaleLogReturn &r)
{
    if (r.exchangeSale)
        return exchangeAgainstText(r.returnNumber);
    QStringList quantities;
    for (const auto &[quantity, unit] : r.quantities)
        quantities << (unit.isEmpty() ? formatQty(quantity) : formatQty(quantity) + u' ' + unit);
    const QDate day = QDate::fromString(r.returnDate, Qt::ISODate);
    const QString line = u"Returned %1 on %2, %3"_s.arg(
        quantities.join(u" + "_s), day.isValid() ? day.toString(u"dd MMM"_s) : r.returnDate, r.returnNumber);
    return r.exchangeTransactionId.isEmpty() ? line : line + u", exchanged for "_s + r.exchangeTransactionId;
}

QString paymentSummary(const SalePayments &payment)
{
    return paymentLines(payment, formatCurrency).join(u" · "_s);
}
