#include "models/sale_payment.h"

#include "utils/money.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QString paymentModeKey(PaymentMode mode)
{
    switch (mode) {
    case PaymentMode::Cash:
        return u"cash"_s;
    case PaymentMode::Upi:
        return u"upi"_s;
    case PaymentMode::Card:
        return u"card"_s;
    case PaymentMode::Credit:
        return u"credit"_s;
    }
    return u"cash"_s;
}

QString paymentModeLabel(PaymentMode mode)
{
    switch (mode) {
    case PaymentMode::Cash:
        return u"Cash"_s;
    case PaymentMode::Upi:
        return u"UPI"_s;
    case PaymentMode::Card:
        return u"Card"_s;
    case PaymentMode::Credit:
        return u"Credit"_s;
    }
    return u"Cash"_s;
}

std::optional<PaymentMode> paymentModeFromKey(const QString &key)
{
    for (PaymentMode mode : {PaymentMode::Cash, PaymentMode::Upi, PaymentMode::Card, PaymentMode::Credit})
        if (paymentModeKey(mode) == key)
            return mode;
    return std::nullopt;
}

double SalePayments::cashAmount() const
{
    qint64 paise = 0;
    for (const SalePayment &p : parts)
        if (p.mode == PaymentMode::Cash)
            paise += toPaise(p.amount);
    return fromPaise(paise);
}

double SalePayments::change() const
{
    if (!cashReceived)
        return 0.0;
    return fromPaise(std::max<qint64>(0, toPaise(*cashReceived) - toPaise(cashAmount())));
}

QString receiptPaperKey(ReceiptPaper paper)
{
    switch (paper) {
    case ReceiptPaper::A4TwoCopies:
        return u"a4"_s;
    case ReceiptPaper::Roll80:
        return u"roll80"_s;
    case ReceiptPaper::Roll58:
        return u"roll58"_s;
    }
    return u"a4"_s;
}

QString receiptPaperLabel(ReceiptPaper paper)
{
    switch (paper) {
    case ReceiptPaper::A4TwoCopies:
        return u"A4, two copies"_s;
    case ReceiptPaper::Roll80:
        return u"80 mm roll"_s;
    case ReceiptPaper::Roll58:
        return u"58 mm roll"_s;
    }
    return u"A4, two copies"_s;
}

ReceiptPaper receiptPaperFromKey(const QString &key)
{
    for (ReceiptPaper paper : {ReceiptPaper::Roll80, ReceiptPaper::Roll58})
        if (receiptPaperKey(paper) == key)
            return paper;
    return ReceiptPaper::A4TwoCopies;
}

double receiptPaperWidthMm(ReceiptPaper paper)
{
    switch (paper) {
    case ReceiptPaper::Roll80:
        return 80.0;
    case ReceiptPaper::Roll58:
        return 58.0;
    case ReceiptPaper::A4TwoCopies:
        break;
    }
    return 0.0;
}
