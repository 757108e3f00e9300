#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QAbstractItemModel;

// The value a table model gives for a cell when its list is exported: a number as a double, a
// date as a QDate or its "yyyy-MM-dd" text, anything else as text. A model that does not
// answer this role is exported as it is displayed.
inline constexpr int CsvValueRole = Qt::UserRole + 300;

// An amount of money in a list being exported: written with exactly two decimals, as shown.
struct CsvMoney
{
    double value = 0.0;
};
QVariant csvMoney(double value);

// The rows of a list as plain values, taken on the model's thread and written anywhere.
struct CsvTable
{
    QStringList headers;
    QList<QVariantList> rows;
};

// One cell's text: numbers without grouping and with a dot (money with two decimals), dates
// as yyyy-MM-dd, timestamps as ISO-8601; a text that begins with =, +, -, @, a tab or a carriage return (and is no plain
// number) after a ' so that a spreadsheet does not run it; not yet quoted.
QString csvText(const QVariant &value);
// The text quoted as RFC 4180 asks when it holds a comma, a quote or a line break.
QString csvQuoted(const QString &text);
// One record's line, fields quoted where needed, ended by CRLF.
QString csvRecord(const QStringList &fields);

// The model's rows as they stand (a filtered or sorted proxy gives what it shows), the given
// columns left out; headers from the model's horizontal header.
CsvTable csvTableFromModel(const QAbstractItemModel &model, const QList<int> &skippedColumns = {});

// The whole file: UTF-8 with a byte-order mark, a header record, then one record per row.
QByteArray csvBytes(const CsvTable &table);

struct CsvWriteResult
{
    bool ok = false;
    bool cancelled = false;
    QString error; // why the file could not be written
    qsizetype rows = 0;
};

// Rows made one after the other where the file is written (off the window's thread), for a
// list too long to copy into a CsvTable first. `produce` hands each row to the sink in turn
// and stops when the sink returns false.
struct CsvRows
{
    QStringList headers;
    qsizetype count = 0;
    std::function<void(const std::function<bool(const QVariantList &row)> &sink)> produce;
};

// A table's rows as a source of rows; the table is shared, not copied.
CsvRows csvRowsOf(CsvTable table);

// Writes the file beside its final name and renames it into place only when whole, so a
// failure or a cancel leaves no file under `path` (and an older file there untouched).
// `progress` is told the rows written so far and returns false to cancel.
CsvWriteResult writeCsvFile(const QString &path, const CsvTable &table,
                            const std::function<bool(qsizetype done)> &progress = {});
CsvWriteResult writeCsvFile(const QString &path, const CsvRows &rows,
                            const std::function<bool(qsizetype done)> &progress = {});

Q_DECLARE_METATYPE(CsvMoney)
