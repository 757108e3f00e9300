#include "services/credit_note_pdf.h"

#include "models/exchange.h"

#include "services/pdf_layout.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QMap>

using namespace Qt::StringLiterals;
using namespace PdfLayout;

namespace {

constexpr double PointsPerMm = 72.0 / 25.4;

QString money(qint64 paise)
{
    return formatCurrencyPdf(fromPaise(paise));
}

QString rateText(std::optional<int> bp)
{
    if (!bp)
        return u"No GST"_s;
    return QString::number(*bp / 100.0, 'g', 4) + u" %"_s;
}

QString refundModesText(const SaleReturn &note)
{
    QStringList parts;
    for (const SaleRefund &part : note.refunds)
        parts << (part.mode == PaymentMode::Credit     ? u"Off the buyer's dues"_s
                  : part.mode == PaymentMode::Exchange ? u"Settled by exchange"_s
                                                       : paymentModeLabel(part.mode)) +
                     u' ' +
                     money(part.amountPaise);
    return parts.isEmpty() ? u"Nothing to refund"_s : parts.join(u", "_s);
}

struct RateTotals
{
    qint64 taxable = 0;
    qint64 cgst = 0;
    qint64 sgst = 0;
    qint64 igst = 0;
};

} // namespace

QString againstInvoiceText(const SaleReturn &note)
{
    return u"Against invoice %1 of %2"_s.arg(note.transactionId, formatDate(note.saleDate));
}

QByteArray creditNotePdf(const SaleReturn &note, const std::optional<Business> &business, ReceiptPaper paper,
                         bool reprint)
{
    const bool regular = business && business->gstRegistration == GstRegistration::Regular;
    const double rollMm = receiptPaperWidthMm(paper);
    const bool roll = rollMm > 0;
    const double margin = roll ? 8 : 36;
    // A roll's page is as long as its content: laid out on a tall page first, then cut to size.
    const auto build = [&](Document &doc, Flow &flow) {
        const double width = doc.area().width();
        const QString title = u"Credit Note "_s + note.returnNumber;
        if (roll) {
            QList<StackLine> head = businessLines(doc, business, 11);
            head.append({title, doc.font(10, true), Black, 6});
            if (reprint)
                head.append({u"Reprint"_s, doc.font(10, true), Black, 2});
            flow.add(stackHeight(doc, head, width), [head, width](Document &d, double top) {
                drawStack(d, head, d.area().left(), top, width, Qt::AlignHCenter);
            });
        } else {
            addPageHeader(flow, doc, title, business);
        }
        QList<StackLine> about;
        const double size = roll ? 8 : 9;
        if (reprint && !roll)
            about.append({u"Reprint"_s, doc.font(11, true), Black, 0, 1.5});
        about.append({againstInvoiceText(note), doc.font(size, true)});
        if (!note.exchangeTransactionId.isEmpty())
            about.append({exchangeForText(note.exchangeTransactionId), doc.font(size, true)});
        about.append({u"Date: "_s + formatDate(note.returnDate), doc.font(size, false)});
        if (!note.buyerName.isEmpty())
            about.append({u"Buyer: "_s + note.buyerName, doc.font(size, false)});
        if (regular && !note.buyerGstin.isEmpty())
            about.append({u"Buyer's GSTIN: "_s + note.buyerGstin, doc.font(size, false)});
        if (regular && !business->gstin.isEmpty())
            about.append({u"GSTIN: "_s + business->gstin, doc.font(size, false)});
        about.append({u"Reason: "_s + note.reason, doc.font(size, false)});
        about.append({u"Goods: "_s + returnGoodsLabel(note.goods), doc.font(size, false)});
        flow.space(6);
        flow.add(stackHeight(doc, about, width), [about, width](Document &d, double top) {
            drawStack(d, about, d.area().left(), top, width, Qt::AlignLeft);
        });
        flow.space(6);

        QList<TableRow> rows;
        rows.append(
            {{headerCell(u"Item"_s), headerCell(u"Qty"_s, Qt::AlignRight), headerCell(u"Refund"_s, Qt::AlignRight)},
             LightGrey});
        QMap<int, RateTotals> byRate;
        for (const SaleReturnLine &l : note.lines) {
            rows.append({{Cell{l.itemName}, rightCell(quantityWithUnit(l.quantity, l.itemUnit)),
                          rightCell(money(l.money.refundPaise))}});
            RateTotals &t = byRate[l.taxRateBp.value_or(-1)];
            t.taxable += l.money.taxablePaise;
            t.cgst += l.money.cgstPaise;
            t.sgst += l.money.sgstPaise;
            t.igst += l.money.igstPaise;
        }
        if (note.roundOffPaise != 0)
            rows.append({{Cell{u"Round-off"_s}, Cell{}, rightCell(money(note.roundOffPaise))}});
        rows.append({{headerCell(u"Total refund"_s), Cell{}, rightCell(money(note.refundPaise), true)}, LighterGrey});
        const TableStyle lineStyle{{width * 0.5, width * 0.22, width * 0.28}};
        addTable(flow, doc, lineStyle, rows, true);

        if (regular) {
            flow.space(6);
            QList<TableRow> tax;
            tax.append({{headerCell(u"GST rate"_s), headerCell(u"Taxable value"_s, Qt::AlignRight),
                         headerCell(u"CGST"_s, Qt::AlignRight), headerCell(u"SGST"_s, Qt::AlignRight),
                         headerCell(u"IGST"_s, Qt::AlignRight)},
                        LightGrey});
            for (auto it = byRate.cbegin(); it != byRate.cend(); ++it)
                tax.append({{Cell{rateText(it.key() < 0 ? std::nullopt : std::optional<int>(it.key()))},
                             rightCell(money(it->taxable)), rightCell(money(it->cgst)), rightCell(money(it->sgst)),
                             rightCell(money(it->igst))}});
            const double w = width / 5;
            addTable(flow, doc, TableStyle{{w, w, w, w, w}}, tax, true);
        }
        flow.space(6);
        QList<StackLine> foot;
        foot.append({u"Refund: "_s + refundModesText(note), doc.font(size, true)});
        foot.append({u"Taken back by "_s + (note.returnedByName.isEmpty() ? u"—"_s : note.returnedByName),
                     doc.font(size, false)});
        flow.add(stackHeight(doc, foot, width), [foot, width](Document &d, double top) {
            drawStack(d, foot, d.area().left(), top, width, Qt::AlignLeft);
        });
    };
    if (!roll) {
        Document doc(QPageLayout::Portrait, margin);
        Flow flow;
        build(doc, flow);
        flow.layout(doc);
        return doc.finish();
    }
    const double pageWidth = rollMm * PointsPerMm;
    double height = 0;
    {
        Document probe(QSizeF(pageWidth, 5000), margin);
        Flow flow;
        build(probe, flow);
        height = flow.height();
        probe.finish();
    }
    Document doc(QSizeF(pageWidth, height + 2 * margin + 2), margin);
    Flow flow;
    build(doc, flow);
    flow.layout(doc);
    return doc.finish();
}
