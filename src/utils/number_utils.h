#pragma once

#include <QString>

// Whole numbers without decimals, others with exactly two.
QString formatQty(double x);
// "₹" and "#,##0.00" with groups of three; a minus sign follows the rupee sign.
QString formatCurrency(double x);
// The same number text without the rupee sign, for the PDF font.
QString formatCurrencyPdf(double x);
