#include "utils/csv_utils.h"

#include "models/item.h"
#include "models/name_rules.h"
#include "models/pricing.h"

#include <QFile>
#include <QHash>
#include <QPromise>
#include <QStringDecoder>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

QStringList splitCsvLine(QStringView line)
{
    QStringList fields;
    if (!line.contains(u'"')) {
        // Nothing quoted: every comma ends a field.
        for (QStringView field : line.split(u','))
            fields.append(field.toString());
        return fields;
    }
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

bool isHeader(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && (line.at(i).isSpace() || line.at(i) == QChar(0xFEFF)))
        ++i;
    return line.mid(i).toString().toLower().startsWith(u"name"_s);
}

// How many kept lines pass between two progress reports.
constexpr qsizetype ProgressEvery = 2048;

// The columns of the optional price and tax fields, by the header's names; -1 when absent.
struct PricingColumns
{
    qsizetype price = -1;
    qsizetype mrp = -1;
    qsizetype hsn = -1;
    qsizetype gst = -1;
};

// Reads the price and tax fields into the row; the reason the row cannot be imported, or nothing.
QString readPricing(const QStringList &fields, const PricingColumns &at, CsvItemRow &row)
{
    auto field = [&](qsizetype i) { return i >= 0 && i < fields.size() ? fields.at(i).trimmed() : QString(); };
    const QString price = field(at.price);
    const QString mrp = field(at.mrp);
    QString gst = field(at.gst);
    row.hsn = field(at.hsn);
    if (!price.isEmpty()) {
        row.pricePaise = paiseFromText(price);
        if (!row.pricePaise || *row.pricePaise <= 0)
            return u"Price \"%1\" is not an amount above 0"_s.arg(price);
    }
    if (!mrp.isEmpty()) {
        row.mrpPaise = paiseFromText(mrp);
        if (!row.mrpPaise || *row.mrpPaise <= 0)
            return u"MRP \"%1\" is not an amount above 0"_s.arg(mrp);
    }
    const QString hsnProblem = hsnError(row.hsn);
    if (!hsnProblem.isEmpty())
        return u"HSN \"%1\": %2"_s.arg(row.hsn, hsnProblem);
    if (gst.endsWith(u'%'))
        gst.chop(1);
    if (!gst.trimmed().isEmpty()) {
        const std::optional<qint64> rate = hundredthsFromText(gst);
        if (!rate || !offeredGstRatesBp().contains(int(*rate)))
            return u"GST \"%1\" is not a rate of 0, 0.25, 3, 5, 18 or 40 %"_s.arg(field(at.gst));
        row.gstRateBp = int(*rate);
    }
    return {};
}

} // namespace

QList<CsvItemRow> parseCsv(QStringView text, const CsvParseProgress &progress)
{
    QList<CsvItemRow> rows;
    const QStringList &units = itemUnits();
    const qsizetype n = text.size();
    qsizetype kept = 0; // non-blank lines so far, the header included
    qsizetype codeField = -1; // read only from a column the header names "code"
    PricingColumns pricing;
    QHash<QString, int> codeRows; // code in lower case -> the row that has it
    // Lines end at CR LF, LF or a lone CR; the text is scanned in place, line by line.
    for (qsizetype start = 0; start <= n;) {
        qsizetype end = start;
        while (end < n && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        const QStringView line = text.mid(start, end - start);
        start = end + (end + 1 < n && text.at(end) == u'\r' && text.at(end + 1) == u'\n' ? 2 : 1);
        if (line.trimmed().isEmpty())
            continue;
        ++kept;
        if (progress && kept % ProgressEvery == 0 && !progress(std::min(start, n), rows.size()))
            return {};
        if (kept == 1 && isHeader(line)) {
            QStringList names = splitCsvLine(line);
            for (QString &name : names)
                name = name.trimmed().toLower();
            codeField = names.indexOf(u"code"_s);
            pricing = {names.indexOf(u"price"_s), names.indexOf(u"mrp"_s), names.indexOf(u"hsn"_s),
                       names.indexOf(u"gst"_s)};
            continue;
        }
        const QStringList fields = splitCsvLine(line);
        if (fields.size() < 2)
            continue;
        CsvItemRow row;
        row.rowNumber = static_cast<int>(kept);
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
        MarginText margin;
        if (fields.size() > 3)
            margin = readProfitMargin(fields.at(3));
        row.margin = margin.margin;
        if (codeField >= 0 && fields.size() > codeField)
            row.code = fields.at(codeField).trimmed();
        const QString pricingError = readPricing(fields, pricing, row);
        const QString codeError = itemCodeError(row.code);
        const int codeRow = row.code.isEmpty() ? 0 : codeRows.value(row.code.toLower());
        if (!row.name.isEmpty() && !row.code.isEmpty() && codeError.isEmpty() && codeRow == 0)
            codeRows.insert(row.code.toLower(), row.rowNumber);
        if (row.name.isEmpty()) {
            row.warning = u"Item name is empty"_s;
            row.skipped = true;
        } else if (row.name.size() > MaxNameLength) {
            row.warning = u"Item name is longer than %1 characters — not imported"_s.arg(MaxNameLength);
            row.skipped = true;
        } else if (!codeError.isEmpty() || codeRow > 0) {
            row.warning = (codeRow > 0 ? u"Code \"%1\" is also on row %2"_s.arg(row.code).arg(codeRow)
                                       : u"Code \"%1\": %2"_s.arg(row.code, codeError))
                + u" — row skipped"_s;
            row.skipped = true;
        } else if (!margin.error.isEmpty()) {
            row.warning = u"Margin \"%1\": %2 — row skipped"_s.arg(fields.at(3).trimmed(), margin.error);
            row.skipped = true;
        } else if (!pricingError.isEmpty()) {
            row.warning = pricingError + u" — row skipped"_s;
            row.skipped = true;
        } else if (unknownUnit)
            row.warning = u"Unknown unit \"%1\" — defaulted to Nos. Valid: %2"_s.arg(unitText, units.join(u", "_s));
        rows.append(std::move(row));
    }
    if (progress)
        progress(n, rows.size());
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

QFuture<CsvFile> readCsvFile(const QString &path)
{
    return QtConcurrent::run([path](QPromise<CsvFile> &promise) {
        promise.setProgressRange(0, CsvReadProgressRange);
        QFile file(path);
        CsvText decoded;
        if (!file.open(QIODevice::ReadOnly)) {
            decoded.error = u"The file could not be read: "_s + file.errorString();
        } else if (file.size() > MaxCsvFileBytes) {
            decoded.error = u"The file is too large to import (more than 10 MB)."_s;
        } else {
            // Read at most one byte past the limit: a device that reports no size still stops there.
            decoded = decodeCsvBytes(file.read(MaxCsvFileBytes + 1));
        }
        if (!decoded.error.isEmpty()) {
            promise.addResult(CsvFile{{}, decoded.error});
            return;
        }
        const auto total = std::max<qsizetype>(decoded.text.size(), 1);
        QList<CsvItemRow> rows = parseCsv(decoded.text, [&promise, total](qsizetype scanned, qsizetype read) {
            promise.setProgressValueAndText(int(scanned * CsvReadProgressRange / total), QString::number(read));
            return !promise.isCanceled();
        });
        if (!promise.isCanceled())
            promise.addResult(CsvFile{std::move(rows), {}});
    });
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
