#pragma once

#include "models/business.h"
#include "models/buyer.h"
#include "models/pricing.h"
#include "models/sale.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What a transaction's receipt is, by the shop's registration and what its lines were sold at:
// a Regular shop's sale that charged GST is a tax invoice, a Composition shop's sale a bill of
// supply; anything else (a shop not registered, a sale from before prices and tax were kept)
// the plain receipt.
enum class ReceiptKind { Receipt, TaxInvoice, BillOfSupply };

// What a receipt shows besides its lines and the shop: the buyer as the register keeps them (the
// address of an invoice), the MRP of each item sold, per unit in paise, by item id, and the
// return it was exchanged for.
struct ReceiptDetails
{
    std::optional<Buyer> buyer;
    QHash<qint64, qint64> mrpPaise;
    // A receipt printed again after its sale: "Reprint" on the paper, so that a copy never
    // passes for the first.
    bool reprint = false;
    QString exchangeAgainst; // the credit note of the goods given back, when the sale was an exchange
};

// The figures of one transaction's receipt, from its stored lines: the A4 copies and the roll
// both print these.
struct ReceiptFigures
{
    ReceiptKind kind = ReceiptKind::Receipt;
    bool interState = false;      // IGST rather than CGST and SGST
    QString placeOfSupply;        // state code; empty when neither the sale nor the shop has one
    qint64 lineDiscountPaise = 0; // the lines' own discounts
    qint64 billDiscountPaise = 0; // the bill's discount, the sum of the lines' shares
    qint64 linesTotalPaise = 0;   // the sum of the lines' amounts
    qint64 taxablePaise = 0;
    qint64 cgstPaise = 0;
    qint64 sgstPaise = 0;
    qint64 igstPaise = 0;
    qint64 roundOffPaise = 0;
    qint64 totalPaise = 0;     // lines + round-off: what the buyer paid
    qint64 savedPaise = 0;     // below the MRP, over the lines of items that have one
    QList<RateSummary> byRate; // the lines that charged GST, lowest rate first
    bool allInclusive = false; // every line's rate included its GST

    bool hasDiscount() const { return lineDiscountPaise != 0 || billDiscountPaise != 0; }
    qint64 taxPaise() const { return cgstPaise + sgstPaise + igstPaise; }

    static ReceiptFigures of(const QList<Sale> &lines, const std::optional<Business> &business,
                             const ReceiptDetails &details);
};

// The line's price per unit as sold: the stored list rate, or the unrounded rate of an older line.
double receiptRate(const Sale &line);
// quantity × rate before any discount, in paise.
qint64 listAmountOf(const Sale &line);
// The line's amount before its share of the bill's discount: what a receipt without tax shows,
// with the bill's discount taken off under the lines.
qint64 amountBeforeBillDiscount(const Sale &line);
// "−0.40" or "+0.60": a signed figure as the totals write it.
QString signedPaiseText(qint64 paise);
