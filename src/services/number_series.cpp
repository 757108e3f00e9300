#include "services/number_series.h"

#include "models/store_error.h"
#include "services/store_connection.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace NumberSeries {

qint64 next(StoreConnection &db, const QString &series, const QString &date)
{
    // The table is named in the update: unqualified, a server would take last_number as
    // ambiguous with the row proposed.
    const Rows rows =
        db.rawQuery(u"INSERT INTO number_series (series, date, last_number) VALUES (?, ?, 1) "
                    "ON CONFLICT (series, date) DO UPDATE SET last_number = number_series.last_number + 1 "
                    "RETURNING last_number"_s,
                    {series, date});
    if (rows.isEmpty())
        throw StoreError(u"No number was given for %1 of %2"_s.arg(series, date));
    return rows.first().toInt(u"last_number"_s);
}

qint64 resume(StoreConnection &db, const QString &series, const QString &date, qint64 highestUsed)
{
    const qint64 number = std::max(next(db, series, date), highestUsed + 1);
    db.rawUpdate(u"UPDATE number_series SET last_number = ? WHERE series = ? AND date = ?"_s, {number, series, date});
    return number;
}

QString documentNumber(const QString &prefix, const QString &date, qint64 number)
{
    return prefix + u'-' + QString(date).remove(u'-') + u'-' + u"%1"_s.arg(number, 4, 10, QLatin1Char('0'));
}

QString nextDocumentNumber(StoreConnection &db, const QString &series, const QString &prefix, const QString &date,
                           const Documents &documents)
{
    const QString table = QString::fromUtf16(documents.table);
    const QString column = QString::fromUtf16(documents.numberColumn);
    QString number = documentNumber(prefix, date, next(db, series, date));
    const QString takenSql = u"SELECT 1 FROM "_s + table + u" WHERE "_s + column + u" = ? LIMIT 1"_s;
    const auto taken = [&] { return db.scalar(takenSql, {number}).isValid(); };
    if (taken()) {
        const qint64 highest =
            db.scalar(u"SELECT MAX(CAST(substr(%1, 13) AS INTEGER)) FROM %2 WHERE %3 = ? AND %1 LIKE ?"_s.arg(
                          column, table, QString::fromUtf16(documents.dateColumn)),
                      {date, QString(documentNumber(prefix, date, 0).chopped(4) + u'%')})
                .toLongLong();
        number = documentNumber(prefix, date, resume(db, series, date, highest));
        while (taken())
            number = documentNumber(prefix, date, next(db, series, date));
    }
    return number;
}

} // namespace NumberSeries
