/*
 * Turns rows of values into CSV, in memory or in a file. Each cell becomes text by its type in
 * csvText, csvRecord quotes and joins the cells, and the record is encoded as UTF-8. The file
 * writer does not walk a list: it hands a sink to the rows' `produce`, which calls it once per
 * row, and the sink gathers bytes, writes them in chunks and asks between chunks whether to go on.
 * A CsvTable is wrapped as such a source, so both overloads of writeCsvFile share one path.
 */
#include "utils/csv_export.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString numberText(double value)
{
    // NaN and the infinities have no CSV form and give an empty cell.
    if (!std::isfinite(value))
        return {};
    // Fifteen significant digits hide binary noise (0.1 + 0.2 reads 0.3); a number too large or
    // too small for that without an exponent is written in full instead.
    QString text = QString::number(value, 'g', 15);
    // 1e20 first reads "1e+20" and is written out as a one and twenty zeros; 0.00001 reads "1e-05"
    // and becomes "0.000010". Anything that rounds to zero at six decimals ends as "0".
    if (text.contains(u'e'))
        text = QString::number(value, 'f', 6);
    // Zeros are cut only behind a decimal point, otherwise 100 would become 1.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative number such as -0.0000001 is cut down to "-0" above.
    return text == u"-0"_s ? u"0"_s : text;
}

// A text that a spreadsheet would take as a formula (or as the start of one after a tab or a
// carriage return) is written with a leading apostrophe, which shows it as the text it is. A
// plain number given as text (a sign, digits, grouping commas, a decimal part) stays a number:
// no formula is made of those alone.
QString textCell(const QString &text)
{
    // "-1,200.50" matches and stays as it is, while "-5+A1" does not and gets the apostrophe.
    static const QRegularExpression PlainNumber(u"^[+-]?[0-9][0-9,]*(\\.[0-9]+)?$"_s);
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    const bool formulaLike =
        first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
    if (!formulaLike || PlainNumber.match(text).hasMatch())
        return text;
    return u'\'' + text;
}

// Rows written between two progress reports.
constexpr qsizetype ProgressStep = 2000;

} // namespace

QVariant csvMoney(double value)
{
    return QVariant::fromValue(CsvMoney{value});
}

QString csvText(const QVariant &value)
{
    // CsvMoney is tested before the switch because its type id is found at run time and cannot be
    // a case label.
    if (value.typeId() == qMetaTypeId<CsvMoney>()) {
        const double amount = value.value<CsvMoney>().value;
        if (!std::isfinite(amount))
            return {};
        const QString text = QString::number(amount, 'f', 2);
        // An amount such as -0.004 rounds to "-0.00"; the sign is dropped.
        return text == u"-0.00"_s ? u"0.00"_s : text;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QMetaType::QDate:
        return value.toDate().toString(u"yyyy-MM-dd"_s);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    default:
        // Only values that are not numbers, booleans or dates pass through textCell, so a negative
        // double keeps its minus without an apostrophe.
        return textCell(value.toString());
    }
}

QString csvQuoted(const QString &text)
{
    const bool needsQuotes = text.contains(u',') || text.contains(u'"') || text.contains(u'\n')
        || text.contains(u'\r');
    if (!needsQuotes)
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer ones are added, or those would be doubled too: 5"
    // pipe becomes "5"" pipe".
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

QString csvRecord(const QStringList &fields)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u',';
        line += csvQuoted(fields.at(i));
    }
    line += u"\r\n"_s;
    return line;
}

CsvTable csvTableFromModel(const QAbstractItemModel &model, const QList<int> &skippedColumns)
{
    QList<int> columns;
    CsvTable table;
    for (int c = 0; c < model.columnCount(); ++c) {
        if (skippedColumns.contains(c))
            continue;
        // Headers and cells are both taken in the order of this list, which keeps each value under
        // its own header when columns are skipped.
        columns.append(c);
        table.headers.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    const int rowCount = model.rowCount();
    table.rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        QVariantList row;
        row.reserve(columns.size());
        for (int c : columns) {
            const QModelIndex index = model.index(r, c);
            QVariant value = model.data(index, CsvValueRole);
            // Only an invalid QVariant counts as "role not answered". A model can export an empty
            // cell by returning a valid empty value, such as an empty string.
            if (!value.isValid())
                value = model.data(index, Qt::DisplayRole);
            row.append(value);
        }
        table.rows.append(row);
    }
    return table;
}

namespace {

QByteArray recordBytes(const QVariantList &row)
{
    QStringList fields;
    fields.reserve(row.size());
    for (const QVariant &value : row)
        fields.append(csvText(value));
    return csvRecord(fields).toUtf8();
}

const QByteArray Bom("\xEF\xBB\xBF");

} // namespace

QByteArray csvBytes(const CsvTable &table)
{
    QByteArray bytes = Bom + csvRecord(table.headers).toUtf8();
    for (const QVariantList &row : table.rows)
        bytes += recordBytes(row);
    return bytes;
}

CsvWriteResult writeCsvFile(const QString &path, const CsvTable &table,
                            const std::function<bool(qsizetype done)> &progress)
{
    return writeCsvFile(path, csvRowsOf(table), progress);
}

CsvRows csvRowsOf(CsvTable table)
{
    // The headers and the count are taken before the rows are moved into the lambda. The lambda
    // only reads its rows, so `produce` can be run again.
    const QStringList headers = table.headers;
    const qsizetype count = table.rows.size();
    return {headers, count, [rows = std::move(table.rows)](const auto &sink) {
                for (const QVariantList &row : rows)
                    if (!sink(row))
                        return;
            }};
}

CsvWriteResult writeCsvFile(const QString &path, const CsvRows &rows,
                            const std::function<bool(qsizetype done)> &progress)
{
    CsvWriteResult result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    // The first chunk starts with the mark and the header record, so a list without rows still
    // gives a file with its header.
    QByteArray chunk = Bom + csvRecord(rows.headers).toUtf8();
    qsizetype written = 0;
    bool failed = false;
    // The sink refers to local variables here, so `produce` must not keep it or call it after
    // returning.
    if (rows.produce)
        rows.produce([&](const QVariantList &row) {
            chunk += recordBytes(row);
            // With 4500 rows, the sink writes and reports at 2000 and 4000; the last 500 stay in
            // `chunk` and are written after `produce` returns.
            if (++written % ProgressStep != 0)
                return true;
            if (file.write(chunk) != chunk.size()) {
                // Only the flag is set here; the error text is taken from the failing commit
                // below.
                failed = true;
                return false;
            }
            chunk.clear();
            if (progress && !progress(written)) {
                result.cancelled = true;
                return false;
            }
            return true;
        });
    // A cancelled result has neither `ok` nor an error text, which lets the caller tell it from a
    // failure.
    if (result.cancelled) {
        file.cancelWriting();
        return result;
    }
    if (!failed && !chunk.isEmpty() && file.write(chunk) != chunk.size()) {
        result.error = file.errorString();
        file.cancelWriting();
        return result;
    }
    // A failed write above is seen here too: commit refuses and removes the temporary file.
    if (!file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.ok = true;
    result.rows = written;
    return result;
}
