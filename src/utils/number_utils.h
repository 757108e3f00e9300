#pragma once

#include <QString>

#include <optional>

// Whole numbers without decimals, others with exactly two.
QString formatQty(double x);
// "₹" and "#,##0.00" with groups of three; a minus sign follows the rupee sign.
QString formatCurrency(double x);
// The same number text without the rupee sign, for the PDF font.
QString formatCurrencyPdf(double x);
// A count with "," between groups of three, as money is written: 220689 gives "220,689".
QString formatCount(qint64 n);
// The count and the noun that fits it: "1 line", "2,400 lines".
QString countText(qint64 n, const QString &one, const QString &many);
// What a search of a list found, by the noun of its rows: "No sale matches “x”", "1 sale matches
// “x”", "12 sales match “x”", or "The newest 200 sales that match “x”" when it stopped at `limit`.
QString matchesText(qint64 n, qint64 limit, const QString &text, const QString &one, const QString &many);

// Which numbers a field takes besides positive ones.
enum class NumberRange {
    AboveZero,  // quantities, prices, amounts paid
    ZeroOrMore, // margins, limits, counted cash
    Any,
};

// A number as a person types it: blanks around it ignored, "." as the decimal mark, commas
// between groups of three allowed ("1,250.50"). Empty text, text that is not a number, NaN,
// infinity, a value too large for a double and a value outside the range give nothing.
std::optional<double> readNumber(const QString &text, NumberRange range = NumberRange::ZeroOrMore);

// The unit a shop orders an item in: grams by the kilogram and millilitres by the litre ("lt",
// as the catalog names it); any other unit as it is. A quantity in the item's unit divided by
// `perUnit` is the quantity in this one.
struct OrderUnit
{
    QString unit;
    double perUnit = 1.0;
};
OrderUnit orderUnit(const QString &itemUnit);
// A quantity of an item in its order unit, with "," between groups of three and the unit:
// 86331.67 g gives "86.33 kg", 2500 Nos gives "2,500 Nos".
QString formatOrderQty(double qty, const QString &itemUnit);
