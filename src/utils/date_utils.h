#pragma once

#include <QDateTime>
#include <QString>

// Business dates are "yyyy-MM-dd" texts in the local calendar and compare as text.
QString todayStr();
// The first day a business date may name; the books hold nothing older.
inline constexpr int FirstBusinessYear = 2000;
// Why `date` cannot be written as a business date (a sale's, a payment's, a purchase's, a
// close's...), or empty when it can: it is given, a real "yyyy-MM-dd" day, and not before
// 01 Jan 2000. Whether the day is still open is the day close's to say.
QString businessDateRefusal(const QString &date);
// Throws StoreError::ruleBroken with the refusal above; every service writing a business date
// calls it inside its transaction.
void requireBusinessDate(const QString &date);
// The first and last day of the month of `today`.
QString monthStartStr(const QDate &today = QDate::currentDate());
QString monthEndStr(const QDate &today = QDate::currentDate());
// "dd MMM yyyy" of a stored date or timestamp; the input unchanged when it does not parse.
QString formatDate(const QString &text);
// Local time as ISO-8601 without zone: milliseconds always, microseconds only when non-zero.
QString isoTimestamp(const QDateTime &time);
QString nowTimestamp();
