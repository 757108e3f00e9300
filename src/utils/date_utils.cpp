#include "utils/date_utils.h"

#include "models/store_error.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {
const QLocale &englishLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}
} // namespace

QString todayStr()
{
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}

QString businessDateRefusal(const QString &date)
{
    if (date.trimmed().isEmpty())
        return u"Enter the date"_s;
    const QDate day = QDate::fromString(date, Qt::ISODate);
    // ISODate also reads "2026-12-1" and trailing times; a business date is the one text form.
    if (!day.isValid() || day.toString(Qt::ISODate) != date)
        return u"%1 is not a date"_s.arg(date);
    const QDate first(FirstBusinessYear, 1, 1);
    if (day < first)
        return u"%1 is before %2, the earliest date the books take"_s.arg(formatDate(date),
                                                                          formatDate(first.toString(Qt::ISODate)));
    return {};
}

void requireBusinessDate(const QString &date)
{
    if (const QString refusal = businessDateRefusal(date); !refusal.isEmpty())
        throw StoreError::ruleBroken(refusal);
}

QString monthStartStr(const QDate &today)
{
    return QDate(today.year(), today.month(), 1).toString(u"yyyy-MM-dd"_s);
}

QString monthEndStr(const QDate &today)
{
    // Day 0 of the following month is the last day of this one.
    return QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1).toString(u"yyyy-MM-dd"_s);
}

QString formatDate(const QString &text)
{
    QDate date;
    if (text.size() == 10) {
        date = QDate::fromString(text, Qt::ISODate);
    } else if (text.size() > 10) {
        const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (dt.isValid())
            date = dt.date();
        else
            date = QDateTime::fromString(text, Qt::ISODate).date();
    }
    if (!date.isValid())
        return text;
    return englishLocale().toString(date, u"dd MMM yyyy"_s);
}

QString isoTimestamp(const QDateTime &time)
{
    // QDateTime keeps milliseconds only, so the microsecond digits never appear here.
    return time.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

QString nowTimestamp()
{
    return isoTimestamp(QDateTime::currentDateTime());
}
