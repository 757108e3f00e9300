#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One accepted line of an item CSV file: name, description, unit, profit_margin and an
// optional code (from a column the header names "code"); a fixed price, MRP, HSN code and GST
// rate from columns the header names "price", "mrp", "hsn" and "gst".
struct CsvItemRow
{
    int rowNumber = 0; // among the non-blank lines, the header included
    QString name;
    QString description;
    QString unit;
    double margin = 0.0;
    QString code;
    std::optional<qint64> pricePaise; // a fixed price; none: priced by margin
    std::optional<qint64> mrpPaise;
    QString hsn;
    int gstRateBp = 0;
    QString warning; // empty when none
    bool skipped = false; // shown with its warning, not imported
};

// Splits one line at the commas outside double quotes. Quotes are not kept, a doubled quote
// inside quotes gives one, an unclosed quote runs to the end; fields are not trimmed.
QStringList splitCsvLine(QStringView line);

// Told how far a parse has come: characters of the text scanned and rows accepted so far.
// Returns false to stop the parse.
using CsvParseProgress = std::function<bool(qsizetype scanned, qsizetype rows)>;

// The rows of a whole file: blank lines ignored, a first line starting with "name" skipped,
// lines of fewer than two fields dropped. A parse stopped through progress gives no rows.
QList<CsvItemRow> parseCsv(QStringView text, const CsvParseProgress &progress = {});

// Files larger than this are refused before they are read whole.
inline constexpr qint64 MaxCsvFileBytes = 10 * 1024 * 1024;

// The text of a file's bytes, or the reason it cannot be imported (empty, binary, not UTF-8).
struct CsvText
{
    QString text;
    QString error;
};
CsvText decodeCsvBytes(const QByteArray &bytes);

// An item CSV file read, decoded and parsed, or the reason it cannot be imported.
struct CsvFile
{
    QList<CsvItemRow> rows;
    QString error;
};

// Reads, decodes and parses one file on a worker thread. The future's progress runs from 0 to
// CsvReadProgressRange over the text scanned, with the rows read so far as its text. Cancelling
// it stops the parse at once; the future then ends without a result.
inline constexpr int CsvReadProgressRange = 1000;
QFuture<CsvFile> readCsvFile(const QString &path);

// The records of a whole CSV text (RFC 4180): a line break inside double quotes belongs to the
// field, outside it ends the record (CRLF or LF); a leading byte-order mark is skipped. Quoting
// reads as in splitCsvLine. A text ending in a line break gives no empty last record.
QList<QStringList> splitCsvRecords(const QString &text);
