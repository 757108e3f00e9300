#include "models/gstr1.h"

#include "models/gst.h"
#include "models/pricing.h"
#include "utils/csv_export.h"

#include <QHash>
#include <QLocale>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

QString money(qint64 paise)
{
    return paiseText(paise);
}

QString quantityText(double q)
{
    // A quantity sold and returned in full nets to a residue of the sums, never "-0.000".
    return QString::number(std::abs(q) < 5e-4 ? 0.0 : q, 'f', 3);
}

QString invoiceDate(const QString &saleDate)
{
    return QLocale::c().toString(QDate::fromString(saleDate.left(10), Qt::ISODate), u"dd-MMM-yyyy"_s);
}

struct RatePart
{
    qint64 taxable = 0;
    qint64 cgst = 0;
    qint64 sgst = 0;
    qint64 igst = 0;
};

// One invoice: its lines' taxable value and tax by rate.
struct Invoice
{
    QString number;
    QString date;
    QString buyerName;
    QString buyerGstin;
    QString placeOfSupply;
    qint64 valuePaise = 0;
    std::map<int, RatePart> byRate;
};

// One credit note: its lines' taxable value and tax by rate, and the invoice it is against.
struct Note
{
    QString number;
    QString date;
    QString buyerName;
    QString buyerGstin;
    QString placeOfSupply;
    qint64 invoiceValuePaise = 0;
    qint64 valuePaise = 0;
    std::map<int, RatePart> byRate;
};

struct HsnPart
{
    double quantity = 0.0;
    qint64 value = 0;
    RatePart tax;
};

// Adds `part` to a sum, or takes it off with a sign of -1.
void add(Gstr1Totals &totals, const RatePart &part, int sign = 1)
{
    totals.taxablePaise += sign * part.taxable;
    totals.cgstPaise += sign * part.cgst;
    totals.sgstPaise += sign * part.sgst;
    totals.igstPaise += sign * part.igst;
}

void add(RatePart &sum, const RatePart &part, int sign = 1)
{
    sum.taxable += sign * part.taxable;
    sum.cgst += sign * part.cgst;
    sum.sgst += sign * part.sgst;
    sum.igst += sign * part.igst;
}

const QStringList HsnHeaders{u"HSN"_s,
                             u"Description"_s,
                             u"UQC"_s,
                             u"Total Quantity"_s,
                             u"Total Value"_s,
                             u"Rate"_s,
                             u"Taxable Value"_s,
                             u"Integrated Tax Amount"_s,
                             u"Central Tax Amount"_s,
                             u"State/UT Tax Amount"_s,
                             u"Cess Amount"_s};

} // namespace

QString uqcOf(const QString &unit)
{
    static const QHash<QString, QString> codes{
        {u"Nos"_s, u"NOS-NUMBERS"_s}, {u"kg"_s, u"KGS-KILOGRAMS"_s}, {u"lt"_s, u"LTR-LITRES"_s},
        {u"g"_s, u"GMS-GRAMMES"_s},   {u"ml"_s, u"MLT-MILILITRE"_s}, {u"pack"_s, u"PAC-PACKS"_s},
        {u"box"_s, u"BOX-BOX"_s},     {u"dozen"_s, u"DOZ-DOZENS"_s}, {u"pair"_s, u"PRS-PAIRS"_s},
        {u"set"_s, u"SET-SETS"_s},
    };
    return codes.value(unit, u"OTH-OTHERS"_s);
}

QString returnRateText(int rateBp)
{
    QString text = gstRateText(rateBp);
    text.chop(2); // " %"
    return text;
}

Gstr1 buildGstr1(const QList<GstSaleLine> &lines, const QList<GstNoteLine> &notes, const QString &shopState)
{
    // Invoices in the order of their numbers; the HSN summary by code, unit and rate.
    QMap<QString, Invoice> invoices;
    std::map<std::tuple<QString, QString, int>, HsnPart> hsnB2b;
    std::map<std::tuple<QString, QString, int>, HsnPart> hsnB2c;
    for (const GstSaleLine &l : lines) {
        Invoice &inv = invoices[l.receiptNumber];
        if (inv.number.isEmpty()) {
            inv.number = l.receiptNumber;
            inv.date = l.saleDate;
            inv.buyerName = l.buyerName;
            inv.buyerGstin = l.buyerGstin;
            inv.placeOfSupply = l.placeOfSupply.isEmpty() ? shopState : l.placeOfSupply;
        }
        inv.valuePaise += l.amountPaise + l.roundOffPaise;
        const RatePart tax{l.taxablePaise, l.cgstPaise, l.sgstPaise, l.igstPaise};
        add(inv.byRate[l.taxRateBp], tax);
        HsnPart &h = (l.buyerGstin.isEmpty() ? hsnB2c : hsnB2b)[{l.hsn, uqcOf(l.unit), l.taxRateBp}];
        h.quantity += l.quantity;
        h.value += l.amountPaise;
        add(h.tax, tax);
    }

    // The notes in the order of their numbers; each takes its lines off the HSN summary of the
    // invoice's kind (B2B by the invoice's buyer GSTIN).
    QMap<QString, Note> notesByNumber;
    for (const GstNoteLine &l : notes) {
        Note &note = notesByNumber[l.noteNumber];
        if (note.number.isEmpty()) {
            note.number = l.noteNumber;
            note.date = l.noteDate;
            note.buyerName = l.buyerName;
            note.buyerGstin = l.buyerGstin;
            note.placeOfSupply = l.placeOfSupply.isEmpty() ? shopState : l.placeOfSupply;
            note.invoiceValuePaise = l.invoiceValuePaise;
        }
        note.valuePaise += l.refundPaise + l.roundOffPaise;
        const RatePart tax{l.taxablePaise, l.cgstPaise, l.sgstPaise, l.igstPaise};
        add(note.byRate[l.taxRateBp], tax);
        HsnPart &h = (l.buyerGstin.isEmpty() ? hsnB2c : hsnB2b)[{l.hsn, uqcOf(l.unit), l.taxRateBp}];
        h.quantity -= l.quantity;
        h.value -= l.refundPaise;
        add(h.tax, tax, -1);
    }

    Gstr1 r;
    r.b2b = {u"b2b"_s,
             {u"GSTIN/UIN of Recipient"_s, u"Receiver Name"_s, u"Invoice Number"_s, u"Invoice date"_s,
              u"Invoice Value"_s, u"Place Of Supply"_s, u"Reverse Charge"_s, u"Applicable % of Tax Rate"_s,
              u"Invoice Type"_s, u"E-Commerce GSTIN"_s, u"Rate"_s, u"Taxable Value"_s, u"Cess Amount"_s},
             {}};
    r.b2cl = {u"b2cl"_s,
              {u"Invoice Number"_s, u"Invoice date"_s, u"Invoice Value"_s, u"Place Of Supply"_s,
               u"Applicable % of Tax Rate"_s, u"Rate"_s, u"Taxable Value"_s, u"Cess Amount"_s, u"E-Commerce GSTIN"_s},
              {}};
    r.b2cs = {u"b2cs"_s,
              {u"Type"_s, u"Place Of Supply"_s, u"Applicable % of Tax Rate"_s, u"Rate"_s, u"Taxable Value"_s,
               u"Cess Amount"_s, u"E-Commerce GSTIN"_s},
              {}};
    r.cdnr = {u"cdnr"_s,
              {u"GSTIN/UIN of Recipient"_s, u"Receiver Name"_s, u"Note Number"_s, u"Note Date"_s, u"Note Type"_s,
               u"Place Of Supply"_s, u"Reverse Charge"_s, u"Note Supply Type"_s, u"Note Value"_s,
               u"Applicable % of Tax Rate"_s, u"Rate"_s, u"Taxable Value"_s, u"Cess Amount"_s},
              {}};
    r.cdnur = {u"cdnur"_s,
               {u"UR Type"_s, u"Note Number"_s, u"Note Date"_s, u"Note Type"_s, u"Place Of Supply"_s, u"Note Value"_s,
                u"Applicable % of Tax Rate"_s, u"Rate"_s, u"Taxable Value"_s, u"Cess Amount"_s},
               {}};
    r.hsnB2b = {u"hsn_b2b"_s, HsnHeaders, {}};
    r.hsnB2c = {u"hsn_b2c"_s, HsnHeaders, {}};
    r.doc = {
        u"doc"_s, {u"Nature of Document"_s, u"Sr. No. From"_s, u"Sr. No. To"_s, u"Total Number"_s, u"Cancelled"_s}, {}};

    std::map<std::pair<QString, int>, RatePart> smallByState;
    for (const Invoice &inv : invoices) {
        const QString pos = gstStateReturnText(inv.placeOfSupply);
        const bool interState = inv.placeOfSupply != shopState;
        for (const auto &[rate, part] : inv.byRate) {
            add(r.invoices, part);
            if (!inv.buyerGstin.isEmpty()) {
                r.b2b.rows.append({inv.buyerGstin, inv.buyerName, inv.number, invoiceDate(inv.date),
                                   money(inv.valuePaise), pos, u"N"_s, QString(), u"Regular B2B"_s, QString(),
                                   returnRateText(rate), money(part.taxable), QString()});
            } else if (interState && inv.valuePaise > B2clThresholdPaise) {
                r.b2cl.rows.append({inv.number, invoiceDate(inv.date), money(inv.valuePaise), pos, QString(),
                                    returnRateText(rate), money(part.taxable), QString(), QString()});
            } else {
                RatePart &sum = smallByState[{inv.placeOfSupply, rate}];
                sum.taxable += part.taxable;
            }
        }
    }
    // A note to a registered buyer goes to cdnr; to an unregistered one, to cdnur when its
    // invoice went to b2cl (by the invoice's value, not the note's), else off the b2cs row of
    // its place of supply and rate, which may then be below zero.
    for (const Note &note : notesByNumber) {
        const QString pos = gstStateReturnText(note.placeOfSupply);
        const bool interState = note.placeOfSupply != shopState;
        for (const auto &[rate, part] : note.byRate) {
            add(r.invoices, part, -1);
            if (!note.buyerGstin.isEmpty()) {
                r.cdnr.rows.append({note.buyerGstin, note.buyerName, note.number, invoiceDate(note.date), u"C"_s, pos,
                                    u"N"_s, u"Regular B2B"_s, money(note.valuePaise), QString(), returnRateText(rate),
                                    money(part.taxable), QString()});
            } else if (interState && note.invoiceValuePaise > B2clThresholdPaise) {
                r.cdnur.rows.append({u"B2CL"_s, note.number, invoiceDate(note.date), u"C"_s, pos,
                                     money(note.valuePaise), QString(), returnRateText(rate), money(part.taxable),
                                     QString()});
            } else {
                smallByState[{note.placeOfSupply, rate}].taxable -= part.taxable;
            }
        }
    }
    for (const auto &[key, part] : smallByState)
        r.b2cs.rows.append({u"OE"_s, gstStateReturnText(key.first), QString(), returnRateText(key.second),
                            money(part.taxable), QString(), QString()});
    for (auto [sheet, parts] : {std::pair{&r.hsnB2b, &hsnB2b}, std::pair{&r.hsnB2c, &hsnB2c}})
        for (const auto &[key, h] : *parts) {
            add(r.hsn, h.tax);
            sheet->rows.append({std::get<0>(key), QString(), std::get<1>(key), quantityText(h.quantity), money(h.value),
                                returnRateText(std::get<2>(key)), money(h.tax.taxable), money(h.tax.igst),
                                money(h.tax.cgst), money(h.tax.sgst), QString()});
        }
    if (!invoices.isEmpty())
        r.doc.rows.append({u"Invoices for outward supply"_s, invoices.firstKey(), invoices.lastKey(),
                           QString::number(invoices.size()), u"0"_s});
    if (!notesByNumber.isEmpty())
        r.doc.rows.append({u"Credit Note"_s, notesByNumber.firstKey(), notesByNumber.lastKey(),
                           QString::number(notesByNumber.size()), u"0"_s});
    return r;
}

QByteArray gstr1CsvBytes(const Gstr1Sheet &sheet)
{
    QString text = csvRecord(sheet.headers);
    for (const QStringList &row : sheet.rows)
        text += csvRecord(row);
    return text.toUtf8();
}

namespace {

RateSummary totalOf(const QList<RateSummary> &rates)
{
    RateSummary total;
    for (const RateSummary &r : rates) {
        total.taxablePaise += r.taxablePaise;
        total.cgstPaise += r.cgstPaise;
        total.sgstPaise += r.sgstPaise;
        total.igstPaise += r.igstPaise;
    }
    return total;
}

// Takes what it can of `credit` against `due`.
void setOff(qint64 &credit, qint64 &due)
{
    const qint64 used = std::min(credit, due);
    credit -= used;
    due -= used;
}

} // namespace

RateSummary GstTaxSummary::outputTotal() const
{
    return totalOf(output);
}

RateSummary GstTaxSummary::inputTotal() const
{
    return totalOf(input);
}

GstSetOff setOffInputTax(const RateSummary &output, const RateSummary &input)
{
    qint64 igst = output.igstPaise, cgst = output.cgstPaise, sgst = output.sgstPaise;
    qint64 igstCredit = input.igstPaise, cgstCredit = input.cgstPaise, sgstCredit = input.sgstPaise;
    setOff(igstCredit, igst);
    setOff(igstCredit, cgst);
    setOff(igstCredit, sgst);
    setOff(cgstCredit, cgst);
    setOff(cgstCredit, igst);
    setOff(sgstCredit, sgst);
    setOff(sgstCredit, igst);
    return {igst, cgst, sgst, igstCredit, cgstCredit, sgstCredit};
}
