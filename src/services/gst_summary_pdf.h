#pragma once

#include "models/business.h"
#include "models/gstr1.h"

#include <QByteArray>

#include <optional>

// The month's tax summary on paper, for the monthly payment: the output tax by rate, the input
// tax by rate, and what is left to pay once the credit is set off.
QString gstTaxSummaryTitle(const QDate &month);
QByteArray gstTaxSummaryPdf(const GstTaxSummary &summary, const std::optional<Business> &business);
