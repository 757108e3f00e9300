#pragma once

#include "models/business.h"
#include "models/sale_return.h"
#include "services/pdf_service.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// "RETURNS — December 2026": the returns given, newest first, one row each with the credit note,
// when it was written, the receipt, the buyer, what came back, the refund and how it was paid,
// the reason and who took the goods back; the count and the total refunded last. `period` names
// the days; empty for every return. Throws PdfError; builds on any thread.
QByteArray returnsListPdf(const QList<ReturnLogEntry> &entries, const std::optional<Business> &business,
                          const QString &period, const PdfProgress &progress = {});
