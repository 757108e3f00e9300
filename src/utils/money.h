#pragma once

#include <QString>
#include <QtGlobal>

// A transaction's money has one rule: each line's amount is rounded to paise once, half away
// from zero, and the total is the sum of those rounded lines. The till, the log, the receipts,
// the closes, the dues and the payment checks all take their figures from here.
//
// Old money columns keep rupees in doubles and are read through the same rounding; new money
// columns are whole paise.

// Rupees to whole paise, half away from zero as the decimal figure reads: 2.675 is 268 paise
// although its double lies a hair below 2.675.
qint64 toPaise(double rupees);
double fromPaise(qint64 paise);
// One line's amount: quantity × rate, rounded to paise once.
qint64 lineAmountPaise(double quantity, double rate);

// The largest sum of money one figure can be (a limit, a payment, a count, a price), in
// rupees: far past a shop's, and its paise still add up exactly in a double.
inline constexpr double MaxMoneyFigure = 1e12;

// Whether a figure may be zero.
enum class MoneyFigure { ZeroOrMore, AboveZero };

// Why `rupees` cannot be the figure named `what` ("The credit limit"), or nothing:
// "The credit limit must be a number" (NaN, infinity), "... is too large", "... cannot be less than
// zero", "... must be more than zero".
QString moneyFigureError(double rupees, const QString &what, MoneyFigure rule);
// The same rules as SQL expressions over columns or expressions in rupees, giving the very
// paise of toPaise() and lineAmountPaise(), so that a sum in SQL agrees with one in C++.
QString paiseSql(const QString &rupees);
QString linePaiseSql(const QString &quantity, const QString &rate);
