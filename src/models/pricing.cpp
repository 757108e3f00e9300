#include "models/pricing.h"

#include "utils/money.h"
#include "utils/number_utils.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// numerator / denominator rounded half away from zero; the denominator is positive.
qint64 roundedDivision(qint64 numerator, qint64 denominator)
{
    const qint64 magnitude = numerator < 0 ? -numerator : numerator;
    const qint64 quotient = magnitude / denominator + (2 * (magnitude % denominator) >= denominator ? 1 : 0);
    return numerator < 0 ? -quotient : quotient;
}

constexpr qint64 Hundred = 10000; // 100 % in hundredths of a percent

} // namespace

QString TaxSettings::supplyState() const
{
    return placeOfSupply.isEmpty() ? shopState : placeOfSupply;
}

bool TaxSettings::isInterState() const
{
    return !shopState.isEmpty() && supplyState() != shopState;
}

qint64 Discount::paiseOf(qint64 basePaise) const
{
    switch (kind) {
    case Kind::None:
        return 0;
    case Kind::Percent:
        return roundedDivision(basePaise * value, Hundred);
    case Kind::Amount:
        return value;
    }
    return 0;
}

bool PricedLine::isAboveMrp() const
{
    return mrpPaise && amountPaise > lineAmountPaise(quantity, fromPaise(*mrpPaise));
}

bool PricedLine::isDiscountWithin(qint64 limitBp) const
{
    // discount / list ≤ limit, kept in integers.
    return discountPaise() * Hundred <= listAmountPaise * limitBp;
}

qint64 PricedBill::listTotalPaise() const
{
    return std::accumulate(lines.cbegin(), lines.cend(), qint64(0),
                           [](qint64 sum, const PricedLine &l) { return sum + l.listAmountPaise; });
}

qint64 PricedBill::discountTotalPaise() const
{
    return std::accumulate(lines.cbegin(), lines.cend(), qint64(0),
                           [](qint64 sum, const PricedLine &l) { return sum + l.discountPaise(); });
}

qint64 PricedBill::taxableTotalPaise() const
{
    return std::accumulate(lines.cbegin(), lines.cend(), qint64(0),
                           [](qint64 sum, const PricedLine &l) { return sum + l.taxablePaise; });
}

qint64 PricedBill::taxTotalPaise() const
{
    return std::accumulate(lines.cbegin(), lines.cend(), qint64(0),
                           [](qint64 sum, const PricedLine &l) { return sum + l.taxPaise(); });
}

QList<RateSummary> PricedBill::byRate() const
{
    QList<RateSummary> rates;
    for (const PricedLine &line : lines) {
        if (!line.charged)
            continue;
        auto it = std::find_if(rates.begin(), rates.end(),
                               [&](const RateSummary &r) { return r.taxRateBp == line.taxRateBp; });
        if (it == rates.end()) {
            rates.append({line.taxRateBp, 0, 0, 0, 0});
            it = rates.end() - 1;
        }
        it->taxablePaise += line.taxablePaise;
        it->cgstPaise += line.cgstPaise;
        it->sgstPaise += line.sgstPaise;
        it->igstPaise += line.igstPaise;
    }
    std::sort(rates.begin(), rates.end(),
              [](const RateSummary &a, const RateSummary &b) { return a.taxRateBp < b.taxRateBp; });
    return rates;
}

double listRate(const Item &item, const PurchaseLot &lot)
{
    if (item.priceMode == PriceMode::Fixed && item.fixedPricePaise)
        return fromPaise(*item.fixedPricePaise);
    return lot.purchasePrice * (1 + item.profitMargin / 100);
}

qint64 taxableOfInclusive(qint64 amountPaise, int rateBp)
{
    return roundedDivision(amountPaise * Hundred, Hundred + rateBp);
}

qint64 taxOfExclusive(qint64 taxablePaise, int rateBp)
{
    return roundedDivision(taxablePaise * rateBp, Hundred);
}

qint64 cgstOf(qint64 taxPaise)
{
    return roundedDivision(taxPaise, 2);
}

qint64 roundOffToRupee(qint64 totalPaise)
{
    return roundedDivision(totalPaise, 100) * 100 - totalPaise;
}

PricedLine priceLine(const Item &item, const PurchaseLot &lot, double quantity, const Discount &discount,
                     const TaxSettings &tax, qint64 extraDiscountPaise)
{
    PricedLine line;
    line.quantity = quantity;
    line.rate = listRate(item, lot);
    line.listRatePaise = toPaise(line.rate);
    line.listAmountPaise = lineAmountPaise(quantity, line.rate);
    // A discount never takes a line below nothing (nor applies to a line of nothing).
    const qint64 discountable = std::max(qint64(0), line.listAmountPaise);
    line.lineDiscountPaise = std::clamp(discount.paiseOf(discountable), qint64(0), discountable);
    const qint64 afterLine = line.listAmountPaise - line.lineDiscountPaise;
    line.billDiscountPaise = std::clamp(extraDiscountPaise, qint64(0), std::max(qint64(0), afterLine));
    const qint64 net = afterLine - line.billDiscountPaise;
    line.hsn = item.hsn;
    line.costPaise = lineAmountPaise(quantity, lot.purchasePrice);
    line.mrpPaise = item.mrpPaise;
    line.charged = tax.chargesTax();
    if (!line.charged) {
        line.taxablePaise = net;
        line.amountPaise = net;
        return line;
    }
    // A price by margin is the lot's cost (without the GST the shop takes back as credit) with
    // the margin on top, so the GST is added to it; only a fixed price may include it.
    line.inclusive = item.priceIncludesGst && item.priceMode == PriceMode::Fixed && item.fixedPricePaise;
    line.taxRateBp = item.gstRateBp;
    qint64 taxPaise = 0;
    if (line.inclusive) {
        line.taxablePaise = taxableOfInclusive(net, line.taxRateBp);
        taxPaise = net - line.taxablePaise;
    } else {
        line.taxablePaise = net;
        taxPaise = taxOfExclusive(net, line.taxRateBp);
    }
    if (tax.isInterState()) {
        line.igstPaise = taxPaise;
    } else {
        line.cgstPaise = cgstOf(taxPaise);
        line.sgstPaise = taxPaise - line.cgstPaise;
    }
    line.amountPaise = line.taxablePaise + taxPaise;
    return line;
}

QList<qint64> spreadByLargestRemainder(qint64 totalPaise, const QList<qint64> &weights)
{
    QList<qint64> parts(weights.size(), 0);
    const qint64 sum = std::accumulate(weights.cbegin(), weights.cend(), qint64(0));
    if (sum <= 0 || totalPaise == 0)
        return parts;
    QList<qint64> remainders(weights.size(), 0);
    qint64 given = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        const qint64 share = totalPaise * weights.at(i);
        parts[i] = share / sum;
        remainders[i] = share % sum;
        given += parts.at(i);
    }
    QList<qsizetype> order(weights.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return remainders.at(a) > remainders.at(b); });
    for (qsizetype k = 0; given < totalPaise && k < order.size(); ++k, ++given)
        ++parts[order.at(k)];
    return parts;
}

PricedBill priceBill(const QList<BillLine> &lines, const Discount &billDiscount, const TaxSettings &tax,
                     bool roundToRupee)
{
    PricedBill bill;
    QList<qint64> weights;
    weights.reserve(lines.size());
    for (const BillLine &l : lines) {
        const PricedLine own = priceLine(l.item, l.lot, l.quantity, l.discount, tax);
        weights.append(std::max(qint64(0), own.listAmountPaise - own.lineDiscountPaise));
    }
    const qint64 base = std::accumulate(weights.cbegin(), weights.cend(), qint64(0));
    bill.billDiscountPaise = std::clamp(billDiscount.paiseOf(base), qint64(0), base);
    const QList<qint64> shares = spreadByLargestRemainder(bill.billDiscountPaise, weights);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const BillLine &l = lines.at(i);
        bill.lines.append(priceLine(l.item, l.lot, l.quantity, l.discount, tax, shares.at(i)));
        bill.linesTotalPaise += bill.lines.last().amountPaise;
    }
    bill.roundOffPaise = roundToRupee ? roundOffToRupee(bill.linesTotalPaise) : 0;
    bill.totalPaise = bill.linesTotalPaise + bill.roundOffPaise;
    return bill;
}

QString lineDiscountError(const Discount &discount, qint64 listAmountPaise)
{
    if (discount.isNone())
        return {};
    if (discount.value < 0)
        return u"A discount cannot be negative"_s;
    if (discount.kind == Discount::Kind::Percent && discount.value > Hundred)
        return u"A discount cannot be more than 100 %"_s;
    if (discount.kind == Discount::Kind::Amount && discount.value > listAmountPaise)
        return u"A discount cannot be more than the amount of %1"_s.arg(formatCurrency(fromPaise(listAmountPaise)));
    return {};
}

QString mrpError(const QString &itemName, const PricedLine &line)
{
    if (!line.isAboveMrp() || line.quantity <= 0)
        return {};
    const qint64 unitPaise = toPaise(fromPaise(line.amountPaise) / line.quantity);
    return u"%1: %2 is above its MRP of %3"_s.arg(itemName, formatCurrency(fromPaise(unitPaise)),
                                                  formatCurrency(fromPaise(*line.mrpPaise)));
}

const QList<int> &offeredGstRatesBp()
{
    static const QList<int> rates{0, 25, 300, 500, 1800, 4000};
    return rates;
}

bool isKnownGstRateBp(int rateBp)
{
    return offeredGstRatesBp().contains(rateBp) || rateBp == 1200 || rateBp == 2800;
}

QString gstRateText(int rateBp)
{
    QString number = QString::number(rateBp / 100);
    if (rateBp % 100 != 0) {
        number += u'.' + QString::number(rateBp % 100).rightJustified(2, u'0');
        while (number.endsWith(u'0'))
            number.chop(1);
    }
    return number + u" %"_s;
}

namespace {

// A non-negative decimal with at most two places, as hundredths.
std::optional<qint64> hundredthsOf(QString text)
{
    text = text.trimmed().remove(u',');
    static const QRegularExpression pattern(u"^([0-9]{1,13})(?:\\.([0-9]{0,2}))?$"_s);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString places = m.captured(2).leftJustified(2, u'0');
    return m.captured(1).toLongLong() * 100 + places.toLongLong();
}

} // namespace

std::optional<qint64> paiseFromText(const QString &text)
{
    return hundredthsOf(text);
}

std::optional<qint64> hundredthsFromText(const QString &text)
{
    return hundredthsOf(text);
}

QString paiseText(qint64 paise)
{
    const qint64 magnitude = paise < 0 ? -paise : paise;
    return (paise < 0 ? u"-"_s : QString()) + QString::number(magnitude / 100) + u'.'
        + QString::number(magnitude % 100).rightJustified(2, u'0');
}

QString registrationKey(GstRegistration registration)
{
    switch (registration) {
    case GstRegistration::NotRegistered:
        return u"none"_s;
    case GstRegistration::Regular:
        return u"regular"_s;
    case GstRegistration::Composition:
        return u"composition"_s;
    }
    return u"none"_s;
}

GstRegistration registrationFromKey(const QString &key)
{
    if (key == u"regular")
        return GstRegistration::Regular;
    if (key == u"composition")
        return GstRegistration::Composition;
    return GstRegistration::NotRegistered;
}

QString registrationLabel(GstRegistration registration)
{
    switch (registration) {
    case GstRegistration::NotRegistered:
        return u"Not registered"_s;
    case GstRegistration::Regular:
        return u"Regular"_s;
    case GstRegistration::Composition:
        return u"Composition"_s;
    }
    return u"Not registered"_s;
}
