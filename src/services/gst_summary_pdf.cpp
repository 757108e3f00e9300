#include "services/gst_summary_pdf.h"

#include "models/gst.h"
#include "services/pdf_layout.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QLocale>

using namespace Qt::StringLiterals;
using namespace PdfLayout;

namespace {

QString money(qint64 paise)
{
    return formatCurrencyPdf(fromPaise(paise));
}

QString rateText(int rateBp)
{
    return rateBp < 0 ? u"Not given"_s : gstRateText(rateBp);
}

qint64 taxOf(const RateSummary &r)
{
    return r.cgstPaise + r.sgstPaise + r.igstPaise;
}

void addHeading(Flow &flow, const Document &doc, const QString &text)
{
    flow.space(10);
    const QFont font = doc.font(10, true);
    const double h = doc.lineHeight(font);
    flow.add(h, [text, font](Document &d, double top) {
        d.drawText(QRectF(d.area().left(), top, d.area().width(), 1e3), Qt::AlignLeft | Qt::AlignTop, text, font,
                   Black);
    });
    flow.keepLastWithNext();
    flow.space(4);
}

void addNote(Flow &flow, const Document &doc, const QString &text)
{
    flow.space(4);
    const QFont font = doc.font(8, false);
    const double h = doc.textHeight(text, font, doc.area().width(), true);
    flow.add(h, [text, font](Document &d, double top) {
        d.drawText(QRectF(d.area().left(), top, d.area().width(), 1e3), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   text, font, DarkGrey);
    });
}

// Rate, taxable value, CGST, SGST, IGST and the tax, one row per rate and a total.
void addRateTable(Flow &flow, const Document &doc, const QList<RateSummary> &rates, const RateSummary &total,
                  const QString &empty)
{
    const double w = doc.area().width();
    QList<TableRow> rows;
    rows.append({{headerCell(u"Rate"_s), headerCell(u"Taxable Value"_s, Qt::AlignRight),
                  headerCell(u"CGST"_s, Qt::AlignRight), headerCell(u"SGST"_s, Qt::AlignRight),
                  headerCell(u"IGST"_s, Qt::AlignRight), headerCell(u"Total Tax"_s, Qt::AlignRight)},
                 LightGrey});
    for (const RateSummary &r : rates)
        rows.append({{Cell{rateText(r.taxRateBp)}, rightCell(money(r.taxablePaise)), rightCell(money(r.cgstPaise)),
                      rightCell(money(r.sgstPaise)), rightCell(money(r.igstPaise)), rightCell(money(taxOf(r)))}});
    if (rates.isEmpty())
        rows.append({{Cell{empty, false, Qt::AlignLeft, Grey}, Cell{}, Cell{}, Cell{}, Cell{}, Cell{}}});
    rows.append({{headerCell(u"TOTAL"_s), rightCell(money(total.taxablePaise), true),
                  rightCell(money(total.cgstPaise), true), rightCell(money(total.sgstPaise), true),
                  rightCell(money(total.igstPaise), true), rightCell(money(taxOf(total)), true)},
                 LighterGrey});
    addTable(flow, doc, {{w * 0.16, w * 0.20, w * 0.16, w * 0.16, w * 0.16, w * 0.16}}, rows);
}

// "- 200.00" for a negative difference: the credit is larger than the tax.
QString signedMoney(qint64 paise)
{
    return paise < 0 ? u"- "_s + money(-paise) : money(paise);
}

} // namespace

QString gstTaxSummaryTitle(const QDate &month)
{
    return u"GST Tax Summary — "_s + QLocale(QLocale::English).toString(month, u"MMMM yyyy"_s);
}

QByteArray gstTaxSummaryPdf(const GstTaxSummary &summary, const std::optional<Business> &business)
{
    Document doc(QPageLayout::Portrait, 24);
    Flow flow;
    addPageHeader(flow, doc, gstTaxSummaryTitle(summary.month), business);
    if (business && !business->gstin.isEmpty())
        addNote(flow, doc, u"GSTIN %1 · %2"_s.arg(business->gstin, gstStateLabel(business->state)));

    const RateSummary output = summary.outputTotal();
    const RateSummary input = summary.inputTotal();
    addHeading(flow, doc, u"Output tax — sales less credit notes"_s);
    addRateTable(flow, doc, summary.output, output, u"No sales charged GST this month"_s);
    addHeading(flow, doc, u"Input tax — purchases"_s);
    addRateTable(flow, doc, summary.input, input, u"No purchases with GST this month"_s);
    addNote(flow, doc,
            u"Input tax is taken as CGST and SGST: a lot does not record its supplier's state. A lot whose GST was "
            "entered as an amount has the rate \"Not given\"."_s);

    const GstSetOff setOff = setOffInputTax(output, input);
    const double w = doc.area().width();
    const auto row = [](const QString &label, qint64 igst, qint64 cgst, qint64 sgst, bool bold = false) {
        return QList<Cell>{bold ? headerCell(label) : Cell{label}, rightCell(signedMoney(igst), bold),
                           rightCell(signedMoney(cgst), bold), rightCell(signedMoney(sgst), bold),
                           rightCell(signedMoney(igst + cgst + sgst), bold)};
    };
    QList<TableRow> rows;
    rows.append({{headerCell(QString()), headerCell(u"IGST"_s, Qt::AlignRight), headerCell(u"CGST"_s, Qt::AlignRight),
                  headerCell(u"SGST"_s, Qt::AlignRight), headerCell(u"Total"_s, Qt::AlignRight)},
                 LightGrey});
    rows.append(TableRow(row(u"Output tax"_s, output.igstPaise, output.cgstPaise, output.sgstPaise)));
    rows.append(TableRow(row(u"Input tax credit"_s, input.igstPaise, input.cgstPaise, input.sgstPaise)));
    rows.append(TableRow(row(u"Difference"_s, output.igstPaise - input.igstPaise, output.cgstPaise - input.cgstPaise,
                             output.sgstPaise - input.sgstPaise)));
    rows.append(
        {row(u"To pay in cash"_s, setOff.igstPayable, setOff.cgstPayable, setOff.sgstPayable, true), LighterGrey});
    rows.append(TableRow(row(u"Credit carried forward"_s, setOff.igstCarried, setOff.cgstCarried, setOff.sgstCarried)));
    addHeading(flow, doc, u"Tax to pay"_s);
    addTable(flow, doc, {{w * 0.28, w * 0.18, w * 0.18, w * 0.18, w * 0.18}}, rows);
    addNote(flow, doc,
            u"Credit is set off in the order of the law: IGST credit against IGST, then CGST, then SGST; CGST "
            "credit against CGST, then IGST; SGST credit against SGST, then IGST."_s);
    addSummaryLine(flow, doc,
                   setOff.payable() > 0 ? u"GST to pay: ₹"_s + money(setOff.payable())
                                        : u"No GST to pay; credit carried forward: ₹"_s + money(setOff.carried()));
    flow.layout(doc);
    return doc.finish();
}
