#pragma once

#include "models/business.h"
#include "models/sale_payment.h"
#include "models/sale_return.h"

#include <QByteArray>

#include <optional>

// "Credit Note CN-…": a return on paper, against the receipt it returns, on A4 or on the
// receipt roll. For a Regular GST shop also the taxable value and the tax credited per rate and
// the buyer's GSTIN; "Reprint" under the title of a note printed again after its return. Throws
// PdfError on failure; builds on any thread.
QByteArray creditNotePdf(const SaleReturn &note, const std::optional<Business> &business, ReceiptPaper paper,
                         bool reprint = false);

// "Against invoice DS-20261216-0007 of 16 Dec 2026".
QString againstInvoiceText(const SaleReturn &note);
