#pragma once

#include "models/pricing.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The monthly return of outward supplies (GSTR-1) as the offline tool's CSV sheets lay it out,
// made from the stored sale lines that charged GST. Money in paise.

// One sale line as the return reads it.
struct GstSaleLine
{
    QString receiptNumber; // the invoice's number
    QString saleDate;      // "yyyy-MM-dd"
    QString buyerName;
    QString buyerGstin; // empty: an unregistered buyer
    QString placeOfSupply;
    int taxRateBp = 0;
    double quantity = 0.0;
    QString unit;
    QString hsn;
    qint64 taxablePaise = 0;
    qint64 cgstPaise = 0;
    qint64 sgstPaise = 0;
    qint64 igstPaise = 0;
    qint64 amountPaise = 0;
    qint64 roundOffPaise = 0;
};

// One line of a credit note (a buyer's return of goods sold with GST) as the return reads it:
// the note's own number and date, and the invoice it is issued against, of any month.
struct GstNoteLine
{
    QString noteNumber; // "CN-yyyyMMdd-nnnn"
    QString noteDate;   // "yyyy-MM-dd"
    QString invoiceNumber;
    QString invoiceDate;
    qint64 invoiceValuePaise = 0; // the whole invoice, with its round-off: b2cl or b2cs
    QString buyerName;
    QString buyerGstin;    // the invoice's; empty: an unregistered buyer
    QString placeOfSupply; // the invoice's
    int taxRateBp = 0;
    double quantity = 0.0;
    QString unit;
    QString hsn;
    qint64 taxablePaise = 0;
    qint64 cgstPaise = 0;
    qint64 sgstPaise = 0;
    qint64 igstPaise = 0;
    qint64 refundPaise = 0;   // what the line gives back, tax included
    qint64 roundOffPaise = 0; // the bill's round-off given back, on the note's first line
};

// One sheet: the offline tool's headers and the rows as text.
struct Gstr1Sheet
{
    QString name; // the file's name without ".csv"
    QStringList headers;
    QList<QStringList> rows;
};

// Taxable value and tax added over rows, for checking one sheet against another.
struct Gstr1Totals
{
    qint64 taxablePaise = 0;
    qint64 cgstPaise = 0;
    qint64 sgstPaise = 0;
    qint64 igstPaise = 0;
};

struct Gstr1
{
    Gstr1Sheet b2b;
    Gstr1Sheet b2cl;
    Gstr1Sheet b2cs;
    Gstr1Sheet cdnr;
    Gstr1Sheet cdnur;
    Gstr1Sheet hsnB2b;
    Gstr1Sheet hsnB2c;
    Gstr1Sheet doc;
    // What the invoice sheets hold less the credit notes (b2b + b2cl + b2cs − cdnr − cdnur, the
    // notes against small invoices being netted in b2cs) and what the HSN sheets hold, net of
    // the notes too.
    Gstr1Totals invoices;
    Gstr1Totals hsn;

    QList<const Gstr1Sheet *> sheets() const { return {&b2b, &b2cl, &b2cs, &cdnr, &cdnur, &hsnB2b, &hsnB2c, &doc}; }
};

// Invoices to unregistered buyers of another state above this go to b2cl, one by one.
inline constexpr qint64 B2clThresholdPaise = 100000 * 100;

// The return of the lines given (those of one month), for a shop of `shopState`, with the credit
// notes issued in the month: to a registered buyer in cdnr, against a b2cl invoice in cdnur, and
// against any other invoice to an unregistered buyer taken off its b2cs row. The HSN sheets and
// the doc sheet count the notes too.
Gstr1 buildGstr1(const QList<GstSaleLine> &lines, const QList<GstNoteLine> &notes, const QString &shopState);
inline Gstr1 buildGstr1(const QList<GstSaleLine> &lines, const QString &shopState)
{
    return buildGstr1(lines, {}, shopState);
}

// The unit quantity code of the returns for one of the item units ("KGS-KILOGRAMS").
QString uqcOf(const QString &unit);
// The rate as the returns write it: "18", "0.25".
QString returnRateText(int rateBp);
// One sheet as a CSV file: a header line, then the rows; no byte-order mark, which the
// offline tool would read as part of the first header.
QByteArray gstr1CsvBytes(const Gstr1Sheet &sheet);

// The month's GST for the monthly payment: the tax charged on sales and the tax paid on
// purchases (the input tax credit), each by rate, and what is left to pay per tax once the
// credit is set off. Money in paise.
struct GstTaxSummary
{
    QDate month; // its first day
    QList<RateSummary> output;
    // By rate; a lot whose GST was entered as an amount without a rate has the rate -1.
    QList<RateSummary> input;

    RateSummary outputTotal() const;
    RateSummary inputTotal() const;
};

// One tax (IGST, CGST, SGST) after the set-off: the output tax still to pay in cash, and the
// credit left to carry to the next month.
struct GstSetOff
{
    qint64 igstPayable = 0;
    qint64 cgstPayable = 0;
    qint64 sgstPayable = 0;
    qint64 igstCarried = 0;
    qint64 cgstCarried = 0;
    qint64 sgstCarried = 0;

    qint64 payable() const { return igstPayable + cgstPayable + sgstPayable; }
    qint64 carried() const { return igstCarried + cgstCarried + sgstCarried; }
};

// The credit set off against the output tax in the order the law fixes: IGST credit first,
// against IGST, then CGST, then SGST; then CGST credit against CGST, then IGST; then SGST
// credit against SGST, then IGST. CGST credit never pays SGST, nor SGST credit CGST.
GstSetOff setOffInputTax(const RateSummary &output, const RateSummary &input);
