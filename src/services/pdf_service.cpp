#include "services/pdf_service.h"

#include "models/exchange.h"

#include "models/gst.h"
#include "services/pdf_layout.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

PdfError::PdfError(const QString &message) : message_(message), utf8_(message.toUtf8())
{
}

PdfCancelled::PdfCancelled() : PdfError(u"The document was cancelled"_s)
{
}

namespace {

using namespace PdfLayout;

// ---- Receipt ----------------------------------------------------------------------------

struct TotalRow
{
    QString label;
    QString value;
};

// A copy too long for its page says on each further page whose copy it is.
void addContinued(Flow &flow, const Document &doc, const QString &label, const QString &receiptNumber)
{
    const double width = doc.area().width();
    const QFont continuedFont = doc.font(7, false);
    const QString continued = u"%1 — %2 (continued)"_s.arg(label, receiptNumber);
    const double continuedH = doc.lineHeight(continuedFont);
    flow.continuation(continuedH + 6, [=](Document &d, double top) {
        d.drawText(QRectF(d.area().left(), top, width, continuedH), Qt::AlignRight | Qt::AlignTop, continued,
                   continuedFont, Grey);
    });
}

// "Buyer: " and the name, wrapping beside the caption.
void addBuyerName(Flow &flow, const Document &doc, const QString &name)
{
    const double width = doc.area().width();
    const QFont bold = doc.font(9, true);
    const QFont regular = doc.font(9, false);
    const QString caption = u"Buyer: "_s;
    const double captionWidth = doc.textWidth(caption, bold);
    const double h = std::max(doc.lineHeight(bold), doc.textHeight(name, regular, width - captionWidth, true));
    flow.add(h, [=](Document &d, double top) {
        const double x = d.area().left();
        d.drawText(QRectF(x, top, captionWidth, h), Qt::AlignLeft | Qt::AlignTop, caption, bold, Black);
        d.drawText(QRectF(x + captionWidth, top, width - captionWidth, h),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name, regular, Black);
    });
}

// A grey note across the width, wrapped.
void addNote(Flow &flow, const Document &doc, const QString &text)
{
    const double width = doc.area().width();
    const QFont font = doc.font(8, false);
    const double h = doc.textHeight(text, font, width, true);
    flow.add(h, [=](Document &d, double top) {
        d.drawText(QRectF(d.area().left(), top, width, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text,
                   font, DarkGrey);
    });
}

// The foot of a copy, kept together on one page: the figures that lead to the total, the total,
// how it was paid, the amount in words, the saving, the thanks and the signature.
void addCopyFoot(Flow &flow, const Document &doc, const std::optional<Business> &business,
                 const SalePayments &payment, const ReceiptFigures &figures, const QList<TotalRow> &totals,
                 const QString &words, const QString &role)
{
    const double width = doc.area().width();
    flow.space(6);
    const QFont rowFont = doc.font(9, false);
    const double rowH = doc.lineHeight(rowFont) + 2;
    const double totalsH = totals.size() * rowH + (totals.isEmpty() ? 0 : 4);
    double labelsW = 0;
    double valuesW = 0;
    for (const TotalRow &row : totals) {
        labelsW = std::max(labelsW, doc.textWidth(row.label, rowFont));
        valuesW = std::max(valuesW, doc.textWidth(row.value, rowFont));
    }

    const QFont totalFont = doc.font(11, true);
    const QString totalText = u"Total: "_s + formatCurrencyPdf(fromPaise(figures.totalPaise));
    const QSizeF totalBox(doc.textWidth(totalText, totalFont) + 20, doc.lineHeight(totalFont) + 8);
    // The rows end under the box's figure.
    const double valuesRight = width - 10;
    const double valuesLeft = std::min(valuesRight - valuesW, width - totalBox.width() + 10);
    const double labelsLeft = valuesLeft - 16 - labelsW;

    // How it was paid, right under the total; nothing for a sale recorded before payments were.
    const QFont paidFont = doc.font(9, false);
    const QStringList paid = paymentLines(payment, formatCurrencyPdf);
    const double paidH = paid.isEmpty() ? 0 : 4 + paid.size() * doc.lineHeight(paidFont);

    const QFont wordsFont = doc.font(9, false);
    const QFont wordsCaptionFont = doc.font(9, true);
    const QString wordsCaption = u"Amount in words: "_s;
    const double wordsCaptionW = doc.textWidth(wordsCaption, wordsCaptionFont);
    const double wordsH =
        words.isEmpty() ? 0 : 10 + doc.textHeight(words, wordsFont, width - wordsCaptionW, true);

    const QFont savedFont = doc.font(10, true);
    const QString saved =
        figures.savedPaise > 0 ? u"You saved ₹"_s + formatCurrencyPdf(fromPaise(figures.savedPaise)) : QString();
    const double savedH = saved.isEmpty() ? 0 : doc.lineHeight(savedFont) + 4;

    const QFont thanksFont = doc.font(10, false);
    const QString thanks = u"Thank you for your purchase!"_s;
    const double thanksH = doc.textHeight(thanks, thanksFont, width, true);

    const QFont forFont = doc.font(9, true);
    const QFont nameFont = doc.font(8, true);
    const QFont roleFont = doc.font(8, false);
    const QString forText = u"For "_s + businessName(business);
    const QString signatory = business ? business->signatoryName : QString();
    constexpr double LineLength = 120;
    const double signatureW = std::max({doc.textWidth(forText, forFont), LineLength, doc.textWidth(signatory, nameFont),
                                        doc.textWidth(role, roleFont)}) +
                              1;
    const double forH = doc.lineHeight(forFont);
    const double nameH = signatory.isEmpty() ? 0 : doc.lineHeight(nameFont);
    const double roleH = doc.lineHeight(roleFont);
    const double signatureH = forH + 28 + 0.5 + 3 + nameH + roleH;

    const double height =
        totalsH + totalBox.height() + paidH + wordsH + 14 + savedH + thanksH + 20 + signatureH;
    flow.add(height, [=](Document &d, double top) {
        const double left = d.area().left();
        double y = top;
        for (const TotalRow &row : totals) {
            d.drawText(QRectF(left + labelsLeft, y, labelsW + 1, rowH), Qt::AlignLeft | Qt::AlignVCenter, row.label,
                       rowFont, DarkGrey);
            d.drawText(QRectF(left + valuesLeft, y, valuesRight - valuesLeft, rowH), Qt::AlignRight | Qt::AlignVCenter,
                       row.value, rowFont, Black);
            y += rowH;
        }
        if (!totals.isEmpty())
            y += 4;
        const QRectF box(d.area().right() - totalBox.width(), y, totalBox.width(), totalBox.height());
        d.strokeRect(box, 0.5, Grey, 4);
        d.drawText(box.marginsRemoved(QMarginsF(10, 4, 10, 4)), Qt::AlignCenter, totalText, totalFont, Black);
        y = box.bottom() + (paid.isEmpty() ? 0 : 4);
        for (const QString &line : paid) {
            const double h = d.lineHeight(paidFont);
            d.drawText(QRectF(left, y, width, h), Qt::AlignRight | Qt::AlignTop, line, paidFont, DarkGrey);
            y += h;
        }
        if (!words.isEmpty()) {
            y += 10;
            const double h = wordsH - 10;
            d.drawText(QRectF(left, y, wordsCaptionW, h), Qt::AlignLeft | Qt::AlignTop, wordsCaption,
                       wordsCaptionFont, Black);
            d.drawText(QRectF(left + wordsCaptionW, y, width - wordsCaptionW, h),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, words, wordsFont, Black);
            y += h;
        }
        y += 14;
        if (!saved.isEmpty()) {
            d.drawText(QRectF(left, y, width, savedH), Qt::AlignHCenter | Qt::AlignTop, saved, savedFont, DarkGreen);
            y += savedH;
        }

        d.drawText(QRectF(left, y, width, thanksH), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, thanks,
                   thanksFont, DarkGrey);
        y += thanksH + 20;

        // The signature lines are centred on each other, the block at the right edge.
        const double x = d.area().right() - signatureW;
        d.drawText(QRectF(x, y, signatureW, forH), Qt::AlignHCenter | Qt::AlignTop, forText, forFont, Black);
        y += forH + 28;
        d.fillRect(QRectF(x + (signatureW - LineLength) / 2, y, LineLength, 0.5), Grey);
        y += 0.5 + 3;
        if (!signatory.isEmpty()) {
            d.drawText(QRectF(x, y, signatureW, nameH), Qt::AlignHCenter | Qt::AlignTop, signatory, nameFont, Black);
            y += nameH;
        }
        d.drawText(QRectF(x, y, signatureW, roleH), Qt::AlignHCenter | Qt::AlignTop, role, roleFont, Grey);
    });
}

// Under the copy's label of a receipt printed again.
StackLine reprintLine(const Document &doc)
{
    return {u"Reprint"_s, doc.font(11, true), Black, 3, 1.5};
}

QString paiseCell(qint64 paise)
{
    return formatCurrencyPdf(fromPaise(paise));
}

// The receipt of a shop that is not registered (or of a sale from before tax was kept): a line's
// own discount beside it, the bill's under the lines.
Flow buildReceiptCopy(const Document &doc, const QList<Sale> &lines, const std::optional<Business> &business,
                      const SalePayments &payment, const ReceiptDetails &details, const ReceiptFigures &figures,
                      const QString &label)
{
    const Sale first = lines.value(0);
    const double width = doc.area().width();
    Flow flow;
    addContinued(flow, doc, label, first.receiptNumber);

    QList<StackLine> right{
        {u"RECEIPT"_s, doc.font(11, true), Black, 0, 1.5},
        {first.receiptNumber, doc.font(9, false), Black, 2},
        {u"Date: "_s + formatDate(first.saleDate), doc.font(9, false)},
    };
    if (details.reprint)
        right.append(reprintLine(doc));
    if (!details.exchangeAgainst.isEmpty())
        right.append({exchangeAgainstText(details.exchangeAgainst), doc.font(9, true)});
    right.append({label, doc.font(7, false), Grey, 2});
    addTwoColumns(flow, doc, businessLines(doc, business, 15), right);
    flow.space(8);
    flow.rule(0.8, Grey);

    if (!first.buyerName.isEmpty()) {
        flow.space(4);
        addBuyerName(flow, doc, first.buyerName);
    }

    flow.space(4);
    const bool discounted = figures.lineDiscountPaise != 0;
    const TableStyle style{discounted ? QList<double>{width * 3 / 9, width * 1.5 / 9, width * 1.5 / 9,
                                                      width * 1.5 / 9, width * 1.5 / 9}
                                      : QList<double>{width * 3.5 / 9, width * 1.5 / 9, width * 2 / 9, width * 2 / 9}};
    QList<Cell> header{headerCell(u"Item"_s), headerCell(u"Qty"_s, Qt::AlignRight), headerCell(u"Rate"_s, Qt::AlignRight)};
    if (discounted)
        header.append(headerCell(u"Discount"_s, Qt::AlignRight));
    header.append(headerCell(u"Amount"_s, Qt::AlignRight));
    QList<TableRow> rows{{header, LightGrey}};
    for (const Sale &s : lines) {
        QList<Cell> cells{Cell{s.itemName}, rightCell(quantityWithUnit(s.quantity, s.itemUnit)),
                          rightCell(formatCurrencyPdf(s.salePricePerUnit))};
        if (discounted)
            cells.append(rightCell(s.discountPaise.value_or(0) ? paiseCell(*s.discountPaise) : u"—"_s));
        cells.append(rightCell(paiseCell(amountBeforeBillDiscount(s))));
        rows.append(TableRow(cells));
    }
    addTable(flow, doc, style, rows);

    QList<TotalRow> totals;
    if (figures.billDiscountPaise != 0) {
        totals.append({u"Subtotal"_s, paiseCell(figures.linesTotalPaise + figures.billDiscountPaise)});
        totals.append({u"Bill discount"_s, signedPaiseText(-figures.billDiscountPaise)});
    }
    if (figures.roundOffPaise != 0)
        totals.append({u"Round off"_s, signedPaiseText(figures.roundOffPaise)});
    addCopyFoot(flow, doc, business, payment, figures, totals, {}, u"Authorized Signatory"_s);
    return flow;
}

// A Regular shop's tax invoice, or a Composition shop's bill of supply: the shop's and the
// buyer's GST identities, each line's HSN, discount and value, and for an invoice each line's
// tax and the tax by rate.
Flow buildGstCopy(const Document &doc, const QList<Sale> &lines, const std::optional<Business> &business,
                  const SalePayments &payment, const ReceiptDetails &details, const ReceiptFigures &figures,
                  const QString &label)
{
    const bool invoice = figures.kind == ReceiptKind::TaxInvoice;
    const Sale first = lines.value(0);
    const double width = doc.area().width();
    Flow flow;
    addContinued(flow, doc, label, first.receiptNumber);

    QList<StackLine> shop = businessLines(doc, business, 15);
    if (business && !business->gstin.isEmpty())
        shop.append({u"GSTIN: "_s + business->gstin, doc.font(9, true), Black, 2});
    QList<StackLine> right{
        {invoice ? u"Tax Invoice"_s : u"Bill of Supply"_s, doc.font(13, true)},
        {(invoice ? u"Invoice No: "_s : u"Bill No: "_s) + first.receiptNumber, doc.font(9, false), Black, 2},
        {u"Date: "_s + formatDate(first.saleDate), doc.font(9, false)},
    };
    if (!details.exchangeAgainst.isEmpty())
        right.append({exchangeAgainstText(details.exchangeAgainst), doc.font(9, true)});
    // An invoice says whether the buyer pays the tax instead; a shop's counter sale never does.
    if (invoice)
        right.append({u"Reverse charge: No"_s, doc.font(9, false)});
    right.append({label, doc.font(7, true), DarkGrey, 3, 0.6});
    if (details.reprint)
        right.append(reprintLine(doc));
    addTwoColumns(flow, doc, shop, right);
    flow.space(8);
    flow.rule(0.8, Grey);
    if (!invoice) {
        flow.space(4);
        const QFont font = doc.font(9, true);
        const QString text = u"Composition taxable person, not eligible to collect tax on supplies"_s;
        const double h = doc.textHeight(text, font, width, true);
        flow.add(h, [=](Document &d, double top) {
            d.drawText(QRectF(d.area().left(), top, width, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text,
                       font, Black);
        });
    }

    // The recipient at the left, the place of supply at the right.
    const QFont caption = doc.font(8, false);
    QList<StackLine> buyer;
    if (!first.buyerName.isEmpty()) {
        buyer.append({u"Bill to"_s, caption, DarkGrey});
        buyer.append({first.buyerName, doc.font(9, true)});
        if (details.buyer && !details.buyer->address.isEmpty())
            buyer.append({details.buyer->address, doc.font(9, false)});
        const QString gstin =
            !first.buyerGstin.isEmpty() ? first.buyerGstin : (details.buyer ? details.buyer->gstin : QString());
        if (!gstin.isEmpty())
            buyer.append({u"GSTIN: "_s + gstin, doc.font(9, false)});
    }
    QList<StackLine> supply;
    if (!figures.placeOfSupply.isEmpty()) {
        supply.append({u"Place of supply"_s, caption, DarkGrey});
        supply.append({gstStateLabel(figures.placeOfSupply), doc.font(9, false)});
    }
    if (!buyer.isEmpty() || !supply.isEmpty()) {
        flow.space(6);
        addTwoColumns(flow, doc, buyer, supply);
    }

    flow.space(8);
    // Columns that fit A4 at 9 points: the names wrap, the figures do not.
    QList<double> widths;
    QList<Cell> header{headerCell(u"#"_s, Qt::AlignRight), headerCell(u"Item"_s), headerCell(u"HSN"_s),
                       headerCell(u"Qty"_s, Qt::AlignRight), headerCell(u"Rate"_s, Qt::AlignRight),
                       headerCell(u"Discount"_s, Qt::AlignRight)};
    if (invoice) {
        widths = {18, 0, 44, 46, 52, 54, 74, 36, 50, 62};
        header << headerCell(u"Taxable value"_s, Qt::AlignRight) << headerCell(u"GST"_s, Qt::AlignRight)
               << headerCell(u"Tax"_s, Qt::AlignRight);
    } else {
        widths = {20, 0, 56, 60, 64, 64, 72};
    }
    header << headerCell(u"Amount"_s, Qt::AlignRight);
    double fixed = 0;
    for (double w : widths)
        fixed += w;
    widths[1] = width - fixed;
    QList<TableRow> rows{{header, LightGrey}};
    int number = 0;
    for (const Sale &s : lines) {
        QList<Cell> cells{rightCell(QString::number(++number)), Cell{s.itemName},
                          Cell{s.hsn, false, Qt::AlignLeft, Black, 9, {5, 4, 5, 4}, false},
                          rightCell(quantityWithUnit(s.quantity, s.itemUnit)),
                          rightCell(formatCurrencyPdf(receiptRate(s))),
                          rightCell(s.lineDiscountPaise() ? paiseCell(s.lineDiscountPaise()) : u"—"_s)};
        if (invoice)
            cells << rightCell(paiseCell(s.taxableValuePaise()))
                  << rightCell(s.taxRateBp ? gstRateText(*s.taxRateBp) : u"—"_s) << rightCell(paiseCell(s.taxPaise()));
        cells << rightCell(paiseCell(s.amountPaise()));
        rows.append(TableRow(cells));
    }
    QList<Cell> total{Cell{}, Cell{u"Total"_s, true}, Cell{}, Cell{}, Cell{}, rightCell(paiseCell(figures.lineDiscountPaise + figures.billDiscountPaise), true)};
    if (invoice)
        total << rightCell(paiseCell(figures.taxablePaise), true) << Cell{} << rightCell(paiseCell(figures.taxPaise()), true);
    total << rightCell(paiseCell(figures.linesTotalPaise), true);
    rows.append({total, LighterGrey});
    addTable(flow, doc, TableStyle{widths}, rows);

    QStringList notes;
    if (figures.allInclusive)
        notes << u"Rates include GST."_s;
    if (figures.billDiscountPaise != 0)
        notes << u"Discounts include the bill discount of %1 (line discounts %2), shared over the lines by their amounts."_s
                     .arg(paiseCell(figures.billDiscountPaise), paiseCell(figures.lineDiscountPaise));
    if (!notes.isEmpty()) {
        flow.space(3);
        addNote(flow, doc, notes.join(u' '));
    }

    QList<TotalRow> totals;
    if (invoice) {
        // The tax by rate: CGST and SGST within the state, IGST to another, never both.
        flow.space(8);
        QList<double> summaryWidths;
        QList<Cell> summaryHeader{headerCell(u"GST rate"_s), headerCell(u"Taxable value"_s, Qt::AlignRight)};
        if (figures.interState) {
            summaryWidths = {80, 130, 70, 130, 0};
            summaryHeader << headerCell(u"IGST rate"_s, Qt::AlignRight) << headerCell(u"IGST"_s, Qt::AlignRight);
        } else {
            summaryWidths = {70, 110, 60, 90, 60, 90, 0};
            summaryHeader << headerCell(u"CGST rate"_s, Qt::AlignRight) << headerCell(u"CGST"_s, Qt::AlignRight)
                          << headerCell(u"SGST rate"_s, Qt::AlignRight) << headerCell(u"SGST"_s, Qt::AlignRight);
        }
        summaryHeader << headerCell(u"Total tax"_s, Qt::AlignRight);
        double used = 0;
        for (double w : summaryWidths)
            used += w;
        summaryWidths.last() = width - used;
        QList<TableRow> summary{{summaryHeader, LightGrey}};
        for (const RateSummary &r : figures.byRate) {
            QList<Cell> cells{Cell{gstRateText(r.taxRateBp)}, rightCell(paiseCell(r.taxablePaise))};
            if (figures.interState)
                cells << rightCell(gstRateText(r.taxRateBp)) << rightCell(paiseCell(r.igstPaise));
            else
                cells << rightCell(gstRateText(r.taxRateBp / 2)) << rightCell(paiseCell(r.cgstPaise))
                      << rightCell(gstRateText(r.taxRateBp - r.taxRateBp / 2)) << rightCell(paiseCell(r.sgstPaise));
            cells << rightCell(paiseCell(r.cgstPaise + r.sgstPaise + r.igstPaise));
            summary.append(TableRow(cells));
        }
        QList<Cell> sum{Cell{u"Total"_s, true}, rightCell(paiseCell(figures.taxablePaise), true)};
        if (figures.interState)
            sum << Cell{} << rightCell(paiseCell(figures.igstPaise), true);
        else
            sum << Cell{} << rightCell(paiseCell(figures.cgstPaise), true) << Cell{}
                << rightCell(paiseCell(figures.sgstPaise), true);
        sum << rightCell(paiseCell(figures.taxPaise()), true);
        summary.append({sum, LighterGrey});
        addTable(flow, doc, TableStyle{summaryWidths}, summary);

        totals.append({u"Taxable value"_s, paiseCell(figures.taxablePaise)});
        if (figures.interState) {
            totals.append({u"IGST"_s, paiseCell(figures.igstPaise)});
        } else {
            totals.append({u"CGST"_s, paiseCell(figures.cgstPaise)});
            totals.append({u"SGST"_s, paiseCell(figures.sgstPaise)});
        }
    }
    if (figures.roundOffPaise != 0)
        totals.append({u"Round off"_s, signedPaiseText(figures.roundOffPaise)});
    addCopyFoot(flow, doc, business, payment, figures, totals, amountInWords(figures.totalPaise),
                u"Authorised signatory"_s);
    return flow;
}

// Across the full width: 80 segments 1 point high, white and light grey in turn.
void addCutLine(Flow &flow)
{
    flow.add(1, [](Document &d, double top) {
        const double segment = d.area().width() / 80;
        for (int i = 0; i < 80; ++i)
            d.fillRect(QRectF(d.area().left() + i * segment, top, segment, 1), i % 2 == 0 ? White : LightGrey);
    });
}

} // namespace

PdfService &PdfService::instance()
{
    static PdfService service;
    return service;
}

QString PdfService::fontFamily()
{
    static const QString family = [] {
        QString name;
        for (const QString &face : {u"Regular"_s, u"Bold"_s}) {
            const int id = QFontDatabase::addApplicationFont(u":/fonts/NotoSans-"_s + face + u".ttf"_s);
            if (id < 0)
                return QString();
            name = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        return name;
    }();
    if (family.isEmpty())
        throw PdfError(u"The Noto Sans fonts of the documents could not be loaded"_s);
    return family;
}

QString PdfService::symbolFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(u":/fonts/NotoSansMath-Regular.ttf"_s);
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    if (family.isEmpty())
        throw PdfError(u"The Noto Sans Math font of the documents could not be loaded"_s);
    return family;
}

QByteArray PdfService::generateReceipt(const QList<Sale> &lines, const std::optional<Business> &business,
                                      const SalePayments &payment, const ReceiptDetails &details) const
{
    Document doc(QPageLayout::Portrait, 24);
    const ReceiptFigures figures = ReceiptFigures::of(lines, business, details);
    const auto copy = [&](const QString &label) {
        return figures.kind == ReceiptKind::Receipt ? buildReceiptCopy(doc, lines, business, payment, details, figures, label)
                                                    : buildGstCopy(doc, lines, business, payment, details, figures, label);
    };
    // An invoice's original goes to the buyer; the shop keeps the duplicate.
    const bool gst = figures.kind != ReceiptKind::Receipt;
    const Flow shop = copy(gst ? u"ORIGINAL FOR RECIPIENT"_s : u"SHOP COPY"_s);
    const Flow customer = copy(gst ? u"DUPLICATE FOR SUPPLIER"_s : u"CUSTOMER COPY"_s);
    Flow page;
    page.append(shop);
    if (shop.height() + 14 + 1 + 14 + customer.height() <= doc.area().height()) {
        page.space(14);
        addCutLine(page);
        page.space(14);
    } else {
        // Too many lines for both copies on one page: each copy continues over pages of its
        // own, so that neither loses a line.
        page.pageBreak();
    }
    page.append(customer);
    page.layout(doc);
    return doc.finish();
}
