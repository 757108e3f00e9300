#pragma once

#include "models/gstr1.h"

#include <QDate>
#include <QStringList>

#include <functional>

// The GST returns made from the stored sale lines. Synchronous: runs on the store thread.
class GstReturnService final
{
public:
    static GstReturnService &instance();

    // The lines of the month (of `month`'s date) that charged GST, in invoice order.
    QList<GstSaleLine> saleLines(const QDate &month);
    // The lines of the credit notes dated in the month that credit GST, whatever the month of
    // their invoice, in note order.
    QList<GstNoteLine> noteLines(const QDate &month);
    // GSTR-1 of the month, for the shop's state as stored.
    Gstr1 gstr1(const QDate &month);
    // Told after each step of a write (reading the month, then each file); false stops it.
    using Progress = std::function<bool(int done, int steps)>;
    // Writes the month's GSTR-1 sheets into `folder` (made when missing) as b2b.csv, b2cl.csv,
    // b2cs.csv, cdnr.csv, cdnur.csv, hsn_b2b.csv, hsn_b2c.csv and doc.csv, and gives their paths. Fails with
    // StoreError, saying why, when the shop is not a regular GST registration, a file cannot
    // be written or the progress stopped it (the files written by then stay).
    QStringList writeGstr1(const QDate &month, const QString &folder, const Progress &progress = {});

    // The tax on the month's sales by rate less the tax credited by the month's credit notes, as
    // the GSTR-1 sheets add it up.
    QList<RateSummary> outputTaxByRate(const QDate &month);
    // The GST paid on the lots bought in the month, by rate: each lot's value is its quantity at
    // its price without GST, rounded to paise, and its tax the amount entered or else that value
    // at its rate; goods returned to the supplier in the month take their share off. A lot does
    // not keep its supplier's state, so the tax is taken as CGST and SGST, as from a supplier of
    // the shop's own state.
    QList<RateSummary> inputTaxByRate(const QDate &month);
    // Both, for the monthly payment. Fails as writeGstr1 does for a shop that is not regular.
    GstTaxSummary taxSummary(const QDate &month);

private:
    GstReturnService() = default;
};
