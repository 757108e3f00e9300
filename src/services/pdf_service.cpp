#include "services/pdf_service.h"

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

Flow buildCopy(const Document &doc, const QList<Sale> &lines, const std::optional<Business> &business,
               const SalePayments &payment, const QString &label)
{
    const Sale first = lines.value(0);
    const double width = doc.area().width();
    Flow flow;

    // A copy too long for its page says on each further page whose copy it is.
    const QFont continuedFont = doc.font(7, false);
    const QString continued = u"%1 — %2 (continued)"_s.arg(label, first.receiptNumber);
    const double continuedH = doc.lineHeight(continuedFont);
    flow.continuation(continuedH + 6, [=](Document &d, double top) {
        d.drawText(QRectF(d.area().left(), top, width, continuedH), Qt::AlignRight | Qt::AlignTop, continued,
                   continuedFont, Grey);
    });

    const QList<StackLine> right{
        {u"RECEIPT"_s, doc.font(11, true), Black, 0, 1.5},
        {first.receiptNumber, doc.font(9, false), Black, 2},
        {u"Date: "_s + formatDate(first.saleDate), doc.font(9, false)},
        {label, doc.font(7, false), Grey, 2},
    };
    addTwoColumns(flow, doc, businessLines(doc, business, 15), right);
    flow.space(8);
    flow.rule(0.8, Grey);

    if (!first.buyerName.isEmpty()) {
        flow.space(4);
        const QFont bold = doc.font(9, true);
        const QFont regular = doc.font(9, false);
        const QString caption = u"Buyer: "_s;
        const double captionWidth = doc.textWidth(caption, bold);
        const double h =
            std::max(doc.lineHeight(bold), doc.textHeight(first.buyerName, regular, width - captionWidth, true));
        flow.add(h, [=](Document &d, double top) {
            const double x = d.area().left();
            d.drawText(QRectF(x, top, captionWidth, h), Qt::AlignLeft | Qt::AlignTop, caption, bold, Black);
            d.drawText(QRectF(x + captionWidth, top, width - captionWidth, h),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, first.buyerName, regular, Black);
        });
    }

    flow.space(4);
    const TableStyle style{{width * 3.5 / 9, width * 1.5 / 9, width * 2 / 9, width * 2 / 9}};
    QList<TableRow> rows{{{headerCell(u"Item"_s), headerCell(u"Qty"_s, Qt::AlignRight),
                           headerCell(u"Rate"_s, Qt::AlignRight), headerCell(u"Amount"_s, Qt::AlignRight)},
                          LightGrey}};
    qint64 totalPaise = 0;
    for (const Sale &s : lines) {
        const qint64 amountPaise = lineAmountPaise(s.quantity, s.salePricePerUnit);
        const double amount = fromPaise(amountPaise);
        totalPaise += amountPaise;
        rows.append({{Cell{s.itemName}, rightCell(quantityWithUnit(s.quantity, s.itemUnit)),
                      rightCell(formatCurrencyPdf(s.salePricePerUnit)), rightCell(formatCurrencyPdf(amount))}});
    }
    addTable(flow, doc, style, rows);

    // The total, the thanks and the signature stay together.
    flow.space(6);
    const QFont totalFont = doc.font(11, true);
    const QString totalText = u"Total: "_s + formatCurrencyPdf(fromPaise(totalPaise));
    const QSizeF totalBox(doc.textWidth(totalText, totalFont) + 20, doc.lineHeight(totalFont) + 8);

    // How it was paid, right under the total; nothing for a sale recorded before payments were.
    const QFont paidFont = doc.font(9, false);
    const QStringList paid = paymentLines(payment, formatCurrencyPdf);
    const double paidH = paid.isEmpty() ? 0 : 4 + paid.size() * doc.lineHeight(paidFont);

    const QFont thanksFont = doc.font(10, false);
    const QString thanks = u"Thank you for your purchase!"_s;
    const double thanksH = doc.textHeight(thanks, thanksFont, width, true);

    const QFont forFont = doc.font(9, true);
    const QFont nameFont = doc.font(8, true);
    const QFont roleFont = doc.font(8, false);
    const QString forText = u"For "_s + businessName(business);
    const QString signatory = business ? business->signatoryName : QString();
    const QString role = u"Authorized Signatory"_s;
    constexpr double LineLength = 120;
    const double signatureW = std::max({doc.textWidth(forText, forFont), LineLength, doc.textWidth(signatory, nameFont),
                                        doc.textWidth(role, roleFont)}) +
                              1;
    const double forH = doc.lineHeight(forFont);
    const double nameH = signatory.isEmpty() ? 0 : doc.lineHeight(nameFont);
    const double roleH = doc.lineHeight(roleFont);
    const double signatureH = forH + 28 + 0.5 + 3 + nameH + roleH;

    flow.add(totalBox.height() + paidH + 14 + thanksH + 20 + signatureH, [=](Document &d, double top) {
        const QRectF box(d.area().right() - totalBox.width(), top, totalBox.width(), totalBox.height());
        d.strokeRect(box, 0.5, Grey, 4);
        d.drawText(box.marginsRemoved(QMarginsF(10, 4, 10, 4)), Qt::AlignCenter, totalText, totalFont, Black);
        double y = box.bottom() + (paid.isEmpty() ? 0 : 4);
        for (const QString &line : paid) {
            const double h = d.lineHeight(paidFont);
            d.drawText(QRectF(d.area().left(), y, width, h), Qt::AlignRight | Qt::AlignTop, line, paidFont, DarkGrey);
            y += h;
        }
        y += 14;

        d.drawText(QRectF(d.area().left(), y, width, thanksH), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   thanks, thanksFont, DarkGrey);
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

QByteArray PdfService::generateReceipt(const QList<Sale> &lines, const std::optional<Business> &business,
                                      const SalePayments &payment) const
{
    Document doc(QPageLayout::Portrait, 24);
    const Flow shop = buildCopy(doc, lines, business, payment, u"SHOP COPY"_s);
    const Flow customer = buildCopy(doc, lines, business, payment, u"CUSTOMER COPY"_s);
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
