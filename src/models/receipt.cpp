#include "models/receipt.h"

#include "utils/money.h"
#include "utils/number_utils.h"

#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

double receiptRate(const Sale &line)
{
    return line.listRatePaise ? fromPaise(*line.listRatePaise) : line.salePricePerUnit;
}

qint64 listAmountOf(const Sale &line)
{
    // The rule's own list amount is quantity × the unrounded rate, which the line still keeps.
    return lineAmountPaise(line.quantity, line.salePricePerUnit);
}

qint64 amountBeforeBillDiscount(const Sale &line)
{
    return line.amountPaise() + line.billDiscountPaise.value_or(0);
}

QString signedPaiseText(qint64 paise)
{
    const QString digits = formatCurrencyPdf(fromPaise(paise < 0 ? -paise : paise));
    if (paise == 0)
        return digits;
    return (paise < 0 ? u"−"_s : u"+"_s) + digits;
}

ReceiptFigures ReceiptFigures::of(const QList<Sale> &lines, const std::optional<Business> &business,
                                  const ReceiptDetails &details)
{
    ReceiptFigures f;
    const GstRegistration registration = business ? business->gstRegistration : GstRegistration::NotRegistered;
    const bool charged =
        std::any_of(lines.cbegin(), lines.cend(), [](const Sale &s) { return s.taxRateBp.has_value(); });
    const bool priced =
        std::any_of(lines.cbegin(), lines.cend(), [](const Sale &s) { return s.storedAmountPaise.has_value(); });
    if (registration == GstRegistration::Regular && charged)
        f.kind = ReceiptKind::TaxInvoice;
    else if (registration == GstRegistration::Composition && priced)
        f.kind = ReceiptKind::BillOfSupply;

    QMap<int, RateSummary> rates;
    bool inclusive = true;
    bool taxed = false;
    for (const Sale &s : lines) {
        f.lineDiscountPaise += s.discountPaise.value_or(0);
        f.billDiscountPaise += s.billDiscountPaise.value_or(0);
        f.linesTotalPaise += s.amountPaise();
        f.taxablePaise += s.taxableValuePaise();
        f.cgstPaise += s.cgstPaise.value_or(0);
        f.sgstPaise += s.sgstPaise.value_or(0);
        f.igstPaise += s.igstPaise.value_or(0);
        f.roundOffPaise += s.roundOffPaise.value_or(0);
        if (f.placeOfSupply.isEmpty())
            f.placeOfSupply = s.placeOfSupply;
        if (s.taxRateBp) {
            RateSummary &r = rates[*s.taxRateBp];
            r.taxRateBp = *s.taxRateBp;
            r.taxablePaise += s.taxableValuePaise();
            r.cgstPaise += s.cgstPaise.value_or(0);
            r.sgstPaise += s.sgstPaise.value_or(0);
            r.igstPaise += s.igstPaise.value_or(0);
        }
        // A rate that included the GST leaves the amount at the list amount less the discounts; a
        // line that carries no tax says nothing either way.
        if (s.taxPaise() != 0) {
            taxed = true;
            inclusive = inclusive && listAmountOf(s) - s.lineDiscountPaise() == s.amountPaise();
        }
        if (const auto mrp = details.mrpPaise.constFind(s.itemId); mrp != details.mrpPaise.cend())
            f.savedPaise += std::max<qint64>(0, lineAmountPaise(s.quantity, fromPaise(*mrp)) - s.amountPaise());
    }
    f.byRate = rates.values();
    f.allInclusive = inclusive && taxed && f.kind == ReceiptKind::TaxInvoice;
    f.totalPaise = f.linesTotalPaise + f.roundOffPaise;
    if (f.placeOfSupply.isEmpty() && details.buyer)
        f.placeOfSupply = details.buyer->state;
    const QString shopState = business ? business->state : QString();
    if (f.placeOfSupply.isEmpty())
        f.placeOfSupply = shopState;
    f.interState =
        f.igstPaise != 0 || (f.cgstPaise + f.sgstPaise == 0 && !shopState.isEmpty() && f.placeOfSupply != shopState);
    return f;
}
