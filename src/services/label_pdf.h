#pragma once

#include "models/label.h"
#include "services/pdf_service.h"

#include <QByteArray>
#include <QList>
#include <QRectF>

// Labels laid out on their paper: name, price, MRP, unit, the barcode drawn by zint with its
// digits under it, and the use-by date. Never reads the store; may run on any thread.
namespace LabelPdf {

// The labels in order from `firstPosition` (0-based place on the first page, for a sheet
// already partly used) onwards, the bars of each barcode whole dots of a `dpi` printer.
// Throws PdfError, or PdfCancelled when `progress` answers false.
QByteArray build(const QList<LabelRecord> &labels, const LabelLayout &layout, int firstPosition, int dpi,
                 const PdfProgress &progress = {});

// The rectangle of the label at `position` of a page, in points from the page's top left.
QRectF labelRect(const LabelLayout &layout, int position);

// The barcode symbology a code is drawn in: "EAN-13", "UPC-A" or "Code 128".
QString symbologyOf(const QString &code);

} // namespace LabelPdf
