#pragma once

#include "models/gstr1.h"

#include <QDate>
#include <QStringList>

// The GST returns made from the stored sale lines. Synchronous: runs on the store thread.
class GstReturnService final
{
public:
    static GstReturnService &instance();

    // The lines of the month (of `month`'s date) that charged GST, in invoice order.
    QList<GstSaleLine> saleLines(const QDate &month);
    // GSTR-1 of the month, for the shop's state as stored.
    Gstr1 gstr1(const QDate &month);
    // Writes the month's GSTR-1 sheets into `folder` (made when missing) as b2b.csv, b2cl.csv,
    // b2cs.csv, hsn_b2b.csv, hsn_b2c.csv and doc.csv, and gives their paths. Fails with
    // StoreError, saying why, when the shop is not a regular GST registration or a file cannot
    // be written.
    QStringList writeGstr1(const QDate &month, const QString &folder);

private:
    GstReturnService() = default;
};
