#pragma once

#include <QString>

class StoreConnection;

// The numbers of a series of documents, one run per day: receipts ("DS-…"), credit notes
// ("CN-…"). The last number given is kept in one row per series and day, raised and read in one
// statement inside the caller's write, so the row stays held until that write ends (locked on a
// server, behind the one writer on a file): two counters never get one number, and a write rolled
// back gives its number back, so none is skipped. Store thread only.
namespace NumberSeries {
inline constexpr char16_t Receipt[] = u"receipt";
inline constexpr char16_t CreditNote[] = u"credit_note";
// The day closes: one run for the shop, under the date ''.
inline constexpr char16_t DayClose[] = u"day_close";

// The next number of `series` on `date` ("yyyy-MM-dd"): 1 for the day's first.
qint64 next(StoreConnection &db, const QString &series, const QString &date);
// The next number of a series that fell behind the documents already standing (rows written
// around it): it takes up after `highestUsed` and goes on from there.
qint64 resume(StoreConnection &db, const QString &series, const QString &date, qint64 highestUsed);
// "DS-20261215-0007": the prefix, the day without dashes and the number in at least four places.
QString documentNumber(const QString &prefix, const QString &date, qint64 number);

// Where a series' documents stand: their table, the column of their number and of their day (the
// program's own names, never outside input).
struct Documents
{
    const char16_t *table;
    const char16_t *numberColumn;
    const char16_t *dateColumn;
};
// The day's next document number of `series`, never one a standing document already has: a
// series behind the day's documents (written around it) takes up after the highest of them.
QString nextDocumentNumber(StoreConnection &db, const QString &series, const QString &prefix, const QString &date,
                           const Documents &documents);
} // namespace NumberSeries
