#include "models/sale_payment.h"

#include "utils/money.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

template <typename E>
struct Named
{
    E value;
    QString key;
    QString label;
};

const QList<Named<PaymentMode>> &modes()
{
    static const QList<Named<PaymentMode>> list{{PaymentMode::Cash, u"cash"_s, u"Cash"_s},
                                                {PaymentMode::Upi, u"upi"_s, u"UPI"_s},
                                                {PaymentMode::Card, u"card"_s, u"Card"_s},
                                                {PaymentMode::Credit, u"credit"_s, u"Credit"_s},
                                                {PaymentMode::Exchange, u"exchange"_s, u"Exchange"_s}};
    return list;
}

const QList<Named<ReceiptPaper>> &papers()
{
    static const QList<Named<ReceiptPaper>> list{{ReceiptPaper::A4TwoCopies, u"a4"_s, u"A4, two copies"_s},
                                                 {ReceiptPaper::Roll80, u"roll80"_s, u"80 mm roll"_s},
                                                 {ReceiptPaper::Roll58, u"roll58"_s, u"58 mm roll"_s}};
    return list;
}

template <typename E>
const Named<E> &named(const QList<Named<E>> &list, E value)
{
    const auto found = std::find_if(list.cbegin(), list.cend(), [value](const Named<E> &n) { return n.value == value; });
    return found == list.cend() ? list.first() : *found;
}

template <typename E>
std::optional<E> fromKey(const QList<Named<E>> &list, const QString &key)
{
    for (const Named<E> &n : list)
        if (n.key == key)
            return n.value;
    return std::nullopt;
}

} // namespace

QString paymentModeKey(PaymentMode mode)
{
    return named(modes(), mode).key;
}

QString paymentModeLabel(PaymentMode mode)
{
    return named(modes(), mode).label;
}

std::optional<PaymentMode> paymentModeFromKey(const QString &key)
{
    return fromKey(modes(), key);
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
    return named(papers(), paper).key;
}

QString receiptPaperLabel(ReceiptPaper paper)
{
    return named(papers(), paper).label;
}

ReceiptPaper receiptPaperFromKey(const QString &key)
{
    return fromKey(papers(), key).value_or(ReceiptPaper::A4TwoCopies);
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
