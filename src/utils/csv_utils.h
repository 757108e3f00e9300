#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One accepted line of an item CSV file: name, description, unit, profit_margin.
struct CsvItemRow
{
    int rowNumber = 0; // among the non-blank lines, the header included
    QString name;
    QString description;
    QString unit;
    double margin = 0.0;
    QString warning; // empty when none
};

// Splits one line at the commas outside double quotes. Quotes are not kept, a doubled quote
// inside quotes gives one, an unclosed quote runs to the end; fields are not trimmed.
QStringList splitCsvLine(const QString &line);

// The rows of a whole file: blank lines ignored, a first line starting with "name" skipped,
// lines of fewer than two fields dropped.
QList<CsvItemRow> parseCsv(const QString &text);

// Files larger than this are refused before they are read whole.
inline constexpr qint64 MaxCsvFileBytes = 10 * 1024 * 1024;

// The text of a file's bytes, or the reason it cannot be imported (empty, binary, not UTF-8).
struct CsvText
{
    QString text;
    QString error;
};
CsvText decodeCsvBytes(const QByteArray &bytes);

// The records of a whole CSV text (RFC 4180): a line break inside double quotes belongs to the
// field, outside it ends the record (CRLF or LF); a leading byte-order mark is skipped. Quoting
// reads as in splitCsvLine. A text ending in a line break gives no empty last record.
QList<QStringList> splitCsvRecords(const QString &text);
