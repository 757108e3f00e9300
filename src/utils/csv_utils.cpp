#include "utils/csv_utils.h"

#include "models/item.h"

#include <QStringDecoder>

#include <cmath>

using namespace Qt::StringLiterals;

QStringList splitCsvLine(const QString &line)
{
    QStringList fields;
    QString field;
    bool inQuotes = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            if (!inQuotes) {
                inQuotes = true;
            } else if (i + 1 < n && line.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else {
                inQuotes = false;
            }
        } else if (c == u',' && !inQuotes) {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

namespace {

bool isHeader(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && (line.at(i).isSpace() || line.at(i) == QChar(0xFEFF)))
        ++i;
    return line.mid(i).toLower().startsWith(u"name"_s);
}

double readMargin(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "nan" and "inf" read as numbers but cannot be stored as one.
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace

QList<CsvItemRow> parseCsv(const QString &text)
{
    QString normalized = text;
    normalized.replace(u"\r\n"_s, u"\n"_s);
    normalized.replace(u'\r', u'\n');
    QStringList lines;
    for (const QString &line : normalized.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }

    QList<CsvItemRow> rows;
    const QStringList &units = itemUnits();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == 0 && isHeader(lines.at(0)))
            continue;
        const QStringList fields = splitCsvLine(lines.at(i));
        if (fields.size() < 2)
            continue;
        CsvItemRow row;
        row.rowNumber = static_cast<int>(i + 1);
        row.name = fields.at(0).trimmed();
        row.description = fields.at(1).trimmed();
        row.unit = u"Nos"_s;
        bool unknownUnit = false;
        QString unitText;
        if (fields.size() > 2) {
            unitText = fields.at(2).trimmed();
            if (units.contains(unitText))
                row.unit = unitText;
            else
                unknownUnit = true;
        }
        if (fields.size() > 3)
            row.margin = readMargin(fields.at(3).trimmed());
        if (row.name.isEmpty())
            row.warning = u"Item name is empty"_s;
        else if (unknownUnit)
            row.warning = u"Unknown unit \"%1\" — defaulted to Nos. Valid: %2"_s.arg(unitText, units.join(u", "_s));
        rows.append(row);
    }
    return rows;
}

CsvText decodeCsvBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {{}, u"The file is empty."_s};
    if (bytes.size() > MaxCsvFileBytes)
        return {{}, u"The file is too large to import (more than 10 MB)."_s};
    if (bytes.contains('\0'))
        return {{}, u"The file is not a text file."_s};
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return {{}, u"The file is not UTF-8 text. Save it as CSV (UTF-8) and pick it again."_s};
    return {text, {}};
}

QList<QStringList> splitCsvRecords(const QString &text)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool inQuotes = false;
    bool pending = false; // something of the current record has been read
    qsizetype i = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    const qsizetype n = text.size();
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            pending = true;
            if (!inQuotes) {
                inQuotes = true;
            } else if (i + 1 < n && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else {
                inQuotes = false;
            }
        } else if (inQuotes) {
            field += c;
        } else if (c == u',') {
            pending = true;
            fields.append(field);
            field.clear();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            fields.append(field);
            records.append(fields);
            fields.clear();
            field.clear();
            pending = false;
        } else {
            pending = true;
            field += c;
        }
    }
    if (pending) {
        fields.append(field);
        records.append(fields);
    }
    return records;
}
