#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

// How a sale was paid. The store keeps the key; the label is what the forms and receipts show.
// Exchange is the part of an exchange's sale paid by the goods given back, and the same part of
// its return's refund: no money moves for it, so no drawer or account counts it.
enum class PaymentMode { Cash, Upi, Card, Credit, Exchange };
inline constexpr std::size_t PaymentModeCount = 5;

QString paymentModeKey(PaymentMode mode);   // "cash", "upi", "card", "credit", "exchange"
QString paymentModeLabel(PaymentMode mode); // "Cash", "UPI", "Card", "Credit", "Exchange"
std::optional<PaymentMode> paymentModeFromKey(const QString &key);

// One part of a transaction's payment.
struct SalePayment
{
    PaymentMode mode = PaymentMode::Cash;
    double amount = 0.0;
};

// All of a transaction's payment: one part per mode used, and for cash the amount handed over
// when the seller entered it. A sale recorded without a payment has no parts and counts as
// paid in cash wherever payments are summed.
struct SalePayments
{
    QList<SalePayment> parts;
    std::optional<double> cashReceived;

    double cashAmount() const;
    // Cash handed back: what was received less the cash part; 0 without a received amount.
    double change() const;
};

// The paper the receipt is printed on (an admin's setting, kept under this key).
enum class ReceiptPaper { A4TwoCopies, Roll80, Roll58 };
inline const QString ReceiptPaperSetting = QStringLiteral("receipt_paper");

QString receiptPaperKey(ReceiptPaper paper); // "a4", "roll80", "roll58"
QString receiptPaperLabel(ReceiptPaper paper);
ReceiptPaper receiptPaperFromKey(const QString &key); // the A4 receipt for anything else
// The width of a roll, in millimetres; 0 for A4.
double receiptPaperWidthMm(ReceiptPaper paper);
