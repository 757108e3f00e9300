// The receipt of a roll printer: one copy, one page as long as its content, black on white in
// sizes a thermal head prints clearly.
#include "models/exchange.h"
#include "models/gst.h"
#include "services/pdf_layout.h"
#include "services/pdf_service.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace PdfLayout;

namespace {

constexpr double PointsPerMm = 72.0 / 25.4;

struct RollStyle
{
    double margin;   // the strip a thermal head does not reach
    double nameSize; // the shop's name
    double bodySize;
    double totalSize;
};

RollStyle styleFor(double widthMm)
{
    // 58 mm rolls print about 48 mm wide: everything at 8 points or more, still legible there.
    if (widthMm < 70)
        return {3 * PointsPerMm, 10, 8, 10};
    return {4 * PointsPerMm, 12, 9, 11};
}

void addCentred(Flow &flow, const Document &doc, const QString &text, const QFont &font)
{
    const double width = doc.area().width();
    const double h = doc.textHeight(text, font, width, true);
    flow.add(h, [=](Document &d, double top) {
        d.drawText(QRectF(d.area().left(), top, width, h), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text,
                   font, Black);
    });
}

// A text at the left that wraps, and a value at the right that does not.
void addPair(Flow &flow, const Document &doc, const QString &left, const QString &right, const QFont &leftFont,
             const QFont &rightFont)
{
    constexpr double Gap = 6;
    const double width = doc.area().width();
    const double rightWidth = right.isEmpty() ? 0 : doc.textWidth(right, rightFont) + 1;
    const double leftWidth = std::max(width / 3, width - rightWidth - Gap);
    const double h = std::max(doc.textHeight(left, leftFont, leftWidth, true), doc.lineHeight(rightFont));
    flow.add(h, [=](Document &d, double top) {
        const double x = d.area().left();
        d.drawText(QRectF(x, top, leftWidth, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, left, leftFont,
                   Black);
        if (!right.isEmpty())
            d.drawText(QRectF(x + width - rightWidth, top, rightWidth, h), Qt::AlignRight | Qt::AlignBottom, right,
                       rightFont, Black);
    });
}

void addDashes(Flow &flow)
{
    flow.space(3);
    flow.add(0.6, [](Document &d, double top) {
        constexpr double Dash = 3;
        QList<QLineF> dashes;
        for (double x = d.area().left(); x + Dash <= d.area().right(); x += 2 * Dash)
            dashes.append(QLineF(x, top + 0.3, x + Dash, top + 0.3));
        d.strokeLines(dashes, 0.6, Black);
    });
    flow.space(3);
}

QString receiptTime(const Sale &first)
{
    // The time the sale was written, beside the sale's own date when it was written that day: a
    // sale entered on a later day has no time of sale to give.
    const QString time = first.createdAt.mid(11, 5);
    const QString date = formatDate(first.saleDate);
    const bool sameDay = first.createdAt.left(10) == first.saleDate.left(10);
    return sameDay && time.size() == 5 ? date + u", "_s + time : date;
}

QString paiseText(qint64 paise)
{
    return formatCurrencyPdf(fromPaise(paise));
}

Flow buildRoll(const Document &doc, const QList<Sale> &lines, const std::optional<Business> &business,
               const SalePayments &payment, const ReceiptDetails &details, const RollStyle &style)
{
    const Sale first = lines.value(0);
    const ReceiptFigures figures = ReceiptFigures::of(lines, business, details);
    const bool gst = figures.kind != ReceiptKind::Receipt;
    const bool invoice = figures.kind == ReceiptKind::TaxInvoice;
    const QFont body = doc.font(style.bodySize, false);
    const QFont bold = doc.font(style.bodySize, true);
    Flow flow;

    addCentred(flow, doc, businessName(business), doc.font(style.nameSize, true));
    if (business && !business->address.isEmpty())
        addCentred(flow, doc, business->address, body);
    if (business && !business->phone.isEmpty())
        addCentred(flow, doc, u"Ph: "_s + business->phone, body);
    if (gst && business && !business->gstin.isEmpty())
        addCentred(flow, doc, u"GSTIN: "_s + business->gstin, bold);
    if (gst) {
        flow.space(2);
        addCentred(flow, doc, invoice ? u"Tax Invoice"_s : u"Bill of Supply"_s, doc.font(style.totalSize, true));
        if (!invoice)
            addCentred(flow, doc, u"Composition taxable person, not eligible to collect tax on supplies"_s, body);
    }
    if (details.reprint)
        addCentred(flow, doc, u"Reprint"_s, doc.font(style.totalSize, true));
    addDashes(flow);

    const QString number = invoice ? u"Invoice: "_s : (gst ? u"Bill: "_s : u"Receipt: "_s);
    addPair(flow, doc, number + first.receiptNumber, {}, bold, bold);
    addPair(flow, doc, u"Date: "_s + receiptTime(first), {}, body, body);
    if (!details.exchangeAgainst.isEmpty())
        addPair(flow, doc, exchangeAgainstText(details.exchangeAgainst), {}, bold, bold);
    if (invoice)
        addPair(flow, doc, u"Reverse charge: No"_s, {}, body, body);
    if (!first.soldByName.isEmpty())
        addPair(flow, doc, u"Seller: "_s + first.soldByName, {}, body, body);
    if (!first.buyerName.isEmpty())
        addPair(flow, doc, u"Buyer: "_s + first.buyerName, {}, body, body);
    if (gst) {
        const QString gstin =
            !first.buyerGstin.isEmpty() ? first.buyerGstin : (details.buyer ? details.buyer->gstin : QString());
        if (!gstin.isEmpty())
            addPair(flow, doc, u"Buyer GSTIN: "_s + gstin, {}, body, body);
        if (!figures.placeOfSupply.isEmpty())
            addPair(flow, doc, u"Place of supply: "_s + gstStateLabel(figures.placeOfSupply), {}, body, body);
    }
    addDashes(flow);

    for (const Sale &s : lines) {
        addPair(flow, doc, s.itemName, {}, bold, bold);
        // Without tax the bill's discount comes off under the lines; on a GST document each
        // line's value is after all its discounts, as the tax is worked on it.
        const qint64 discount = gst ? s.lineDiscountPaise() : s.discountPaise.value_or(0);
        const qint64 amount = gst ? s.amountPaise() : amountBeforeBillDiscount(s);
        addPair(flow, doc,
                quantityWithUnit(s.quantity, s.itemUnit) + u" × "_s +
                    formatCurrencyPdf(gst ? receiptRate(s) : s.salePricePerUnit),
                discount ? paiseText(listAmountOf(s)) : paiseText(amount), body, body);
        if (discount)
            addPair(flow, doc, u"Discount"_s, signedPaiseText(-discount), body, body);
        if (gst) {
            QStringList facts;
            if (!s.hsn.isEmpty())
                facts << u"HSN "_s + s.hsn;
            if (invoice && s.taxRateBp)
                facts << u"GST "_s + gstRateText(*s.taxRateBp);
            if (!facts.isEmpty())
                addPair(flow, doc, facts.join(u" · "_s), discount ? paiseText(amount) : QString(), body, body);
            else if (discount)
                addPair(flow, doc, {}, paiseText(amount), body, body);
        } else if (discount) {
            addPair(flow, doc, {}, paiseText(amount), body, body);
        }
        flow.space(2);
    }
    addDashes(flow);

    if (!gst && figures.billDiscountPaise != 0) {
        addPair(flow, doc, u"Subtotal"_s, paiseText(figures.linesTotalPaise + figures.billDiscountPaise), body, body);
        addPair(flow, doc, u"Bill discount"_s, signedPaiseText(-figures.billDiscountPaise), body, body);
    }
    if (gst && figures.billDiscountPaise != 0)
        addPair(flow, doc, u"Bill discount %1 (in the lines)"_s.arg(paiseText(figures.billDiscountPaise)), {}, body,
                body);
    if (invoice) {
        // The tax by rate: CGST and SGST within the state, IGST to another.
        for (const RateSummary &r : figures.byRate) {
            addPair(flow, doc, u"Taxable at "_s + gstRateText(r.taxRateBp), paiseText(r.taxablePaise), body, body);
            if (figures.interState) {
                addPair(flow, doc, u"IGST "_s + gstRateText(r.taxRateBp), paiseText(r.igstPaise), body, body);
            } else {
                addPair(flow, doc, u"CGST "_s + gstRateText(r.taxRateBp / 2), paiseText(r.cgstPaise), body, body);
                addPair(flow, doc, u"SGST "_s + gstRateText(r.taxRateBp - r.taxRateBp / 2), paiseText(r.sgstPaise),
                        body, body);
            }
        }
        addPair(flow, doc, u"Total tax"_s, paiseText(figures.taxPaise()), bold, bold);
    }
    if (figures.roundOffPaise != 0)
        addPair(flow, doc, u"Round off"_s, signedPaiseText(figures.roundOffPaise), body, body);

    const QFont totalFont = doc.font(style.totalSize, true);
    addPair(flow, doc, u"TOTAL"_s, paiseText(figures.totalPaise), totalFont, totalFont);
    if (payment.parts.size() == 1) {
        const SalePayment &only = payment.parts.first();
        addPair(flow, doc, u"Paid by "_s + paymentModeLabel(only.mode), formatCurrencyPdf(only.amount), body, body);
    } else {
        for (const SalePayment &part : payment.parts)
            addPair(flow, doc, paymentModeLabel(part.mode), formatCurrencyPdf(part.amount), body, body);
    }
    if (payment.cashReceived) {
        addPair(flow, doc, u"Cash received"_s, formatCurrencyPdf(*payment.cashReceived), body, body);
        addPair(flow, doc, u"Change"_s, formatCurrencyPdf(payment.change()), bold, bold);
    }

    if (!first.notes.trimmed().isEmpty()) {
        addDashes(flow);
        addPair(flow, doc, u"Note: "_s + first.notes.trimmed(), {}, body, body);
    }
    if (figures.savedPaise > 0) {
        addDashes(flow);
        addCentred(flow, doc, u"You saved ₹"_s + paiseText(figures.savedPaise), bold);
    }
    addDashes(flow);
    addCentred(flow, doc, u"Thank you for your purchase!"_s, body);
    return flow;
}

} // namespace

QByteArray PdfService::generateRollReceipt(const QList<Sale> &lines, const std::optional<Business> &business,
                                           const SalePayments &payment, double widthMm,
                                           const ReceiptDetails &details) const
{
    if (lines.isEmpty())
        throw PdfError(u"A receipt needs at least one line"_s);
    const RollStyle style = styleFor(widthMm);
    const double width = widthMm * PointsPerMm;
    // The page is as long as the content: laid out once to measure, then onto a page of that
    // length (text is measured alike on any page of the writer).
    Flow flow;
    {
        Document measure(QSizeF(width, 1000), style.margin);
        flow = buildRoll(measure, lines, business, payment, details, style);
        measure.finish();
    }
    Document doc(QSizeF(width, std::ceil(flow.height() + 2 * style.margin)), style.margin);
    flow.layout(doc);
    return doc.finish();
}
