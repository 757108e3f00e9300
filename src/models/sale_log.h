#pragma once

#include "models/sale.h"
#include "models/sale_payment.h"
#include "utils/money.h"
#include "utils/text_key.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Item names and units by id ({name, unit}). A read of the log shares one map among all its
// transactions (implicitly shared, so a name added later leaves the copies held as they are).
using SaleLogItems = QHash<qint64, std::pair<QString, QString>>;

// One line of a transaction in the sales log: ids and numbers only, its item's name and unit
// in its transaction's map. A log of hundreds of thousands of lines stays small and quick to
// make and to let go.
struct SaleLogLine
{
    qint64 id = 0;
    qint64 itemId = 0;
    qint64 purchaseId = 0; // 0 when the line names no lot
    double quantity = 0.0;
    double salePricePerUnit = 0.0;
    double purchasePriceRef = 0.0;
    double marginUsed = 0.0;
    // As the line was sold, in paise; none on lines sold before prices and tax were kept.
    std::optional<qint64> storedAmountPaise;
    std::optional<qint64> taxablePaise;
    qint64 discountPaise = 0;     // the line's own discount
    qint64 billDiscountPaise = 0; // its share of the bill's
    qint64 roundOffPaise = 0;     // the bill's round-off, on one line of the bill

    // What the line charged: the stored amount, or on an older line quantity × rate rounded
    // to paise once, as every figure of a transaction takes it.
    qint64 amountPaise() const { return storedAmountPaise.value_or(lineAmountPaise(quantity, salePricePerUnit)); }
    double amount() const { return fromPaise(amountPaise()); }
    // The value of supply without GST: what the shop earns of the line.
    qint64 taxableValuePaise() const { return taxablePaise.value_or(amountPaise()); }
    double profit() const { return fromPaise(taxableValuePaise()) - quantity * purchasePriceRef; }
};

// One return of a transaction as the log lists it under the card: its number, its day and how
// much came back of each unit ({quantity, unit}, in the order first returned).
struct SaleLogReturn
{
    QString returnNumber;
    QString returnDate;
    QList<std::pair<double, QString>> quantities;
    QString exchangeTransactionId; // the sale it was exchanged for, if any
    // Listed under the new sale of an exchange rather than under the sale it returns.
    bool exchangeSale = false;
};

// "Returned 2 Nos on 18 Dec, CN-20261218-0001"; quantities in two units joined by " + ";
// ", exchanged for DS-…" after an exchange's return, and "Exchange against CN-…" under its sale.
QString returnedLine(const SaleLogReturn &r);

// One sale transaction: the lines sharing a receipt number, with what they share kept once.
struct SaleTransaction
{
    QString key; // the transaction id, or the receipt number where there is none
    QString receiptNumber;
    QString saleDate;
    QString soldAt; // "HH:mm" when the sale was recorded; empty when not read
    QString buyerName;
    QString notes;
    QString soldByName;
    qint64 soldBy = 0;
    std::optional<qint64> buyerId;
    QList<SaleLogLine> lines;
    SaleLogItems items;    // the names of the lines' items, at least
    qint64 totalPaise = 0; // the sum of the lines' amounts and the round-off: what was paid
    qint64 roundOffPaise = 0;
    qint64 lineDiscountPaise = 0; // the lines' own discounts
    qint64 billDiscountPaise = 0; // the bill's discount, the sum of its shares
    double total = 0.0;           // the same in rupees
    double profit = 0.0;
    // How it was paid; no parts for a sale recorded before payments were kept.
    SalePayments payment;
    // Its returns, oldest first.
    QList<SaleLogReturn> returns;

    // Adds a line of this transaction in the order sold (by row id) and keeps the sums.
    void addLine(const SaleLogLine &line);
    QString itemName(const SaleLogLine &line) const { return items.value(line.itemId).first; }
    QString itemUnit(const SaleLogLine &line) const { return items.value(line.itemId).second; }
    // The lines as Sale records, in the order sold (for receipts and reports).
    QList<Sale> toSales() const;
    // How it was paid, as a card says it: "Cash", "Cash + UPI"; empty when not kept.
    QString paymentModes() const;
    // True when this transaction stands before `other` in the log: newer sale date first, and
    // on one date the one whose first line has the higher row id.
    bool comesBefore(const SaleTransaction &other) const;
};

// One day of the sales log: how many transactions and sale lines the day holds.
struct SaleLogDay
{
    QString date;
    int transactions = 0;
    qsizetype lines = 0;
};

// "Paid by UPI 1,250.00", or a line per mode of a split ("Cash 500.00", "UPI 926.50"); then
// "Cash received …" and "Change …" when cash was handed over. Money as `money` writes it.
// Nothing for a transaction without a stored payment.
QStringList paymentLines(const SalePayments &payment, QString (*money)(double));
// The lines on one line, between dots, money with the rupee sign.
QString paymentSummary(const SalePayments &payment);

// Groups sale lines by transaction in the order met (a line's first key opens a transaction),
// then orders the transactions as the log shows them.
QList<SaleTransaction> groupByTransaction(const QList<Sale> &sales);

// Names by id, read once per load of the log by whoever reads its lines.
struct SaleLogNames
{
    bool loaded = false;
    SaleLogItems items;
    QHash<qint64, QString> users;
    QHash<qint64, QString> buyers;
};
