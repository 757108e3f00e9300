#pragma once

#include <QDateTime>
#include <QString>

// Business dates are "yyyy-MM-dd" texts in the local calendar and compare as text.
QString todayStr();
// The first and last day of the month of `today`.
QString monthStartStr(const QDate &today = QDate::currentDate());
QString monthEndStr(const QDate &today = QDate::currentDate());
// "dd MMM yyyy" of a stored date or timestamp; the input unchanged when it does not parse.
QString formatDate(const QString &text);
// Local time as ISO-8601 without zone: milliseconds always, microseconds only when non-zero.
QString isoTimestamp(const QDateTime &time);
QString nowTimestamp();
