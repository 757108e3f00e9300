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

} // namespace NumberSeries
