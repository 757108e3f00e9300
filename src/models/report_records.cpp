#include "models/report_records.h"

#include <QDate>

#include <algorithm>

using namespace Qt::StringLiterals;

double DemandVsSaleRow::shortfall() const
{
    return std::max(0.0, demandedQty - soldQty);
}

DemandVsSaleRow DemandVsSaleRow::fromMap(const Row &r)
{
    DemandVsSaleRow d;
    d.buyerName = r.toText(u"buyer_name"_s);
    d.itemName = r.toText(u"item_name"_s);
    d.unit = r.toText(u"unit"_s);
    d.demandedQty = r.toReal(u"demanded_qty"_s);
    d.soldQty = r.toReal(u"sold_qty"_s);
    return d;
}

qint64 revenuePaise(bool chargesGst, qint64 amountPaise, qint64 taxablePaise)
{
    return chargesGst ? taxablePaise : amountPaise;
}

namespace {

const QString DateText = QStringLiteral("yyyy-MM-dd");

// The first day of the week or month that holds `day`.
QDate periodStart(QDate day, ChartPeriod period)
{
    if (period == ChartPeriod::Month)
        return QDate(day.year(), day.month(), 1);
    return day.addDays(1 - day.dayOfWeek());
}

QDate nextPeriod(QDate start, ChartPeriod period)
{
    return period == ChartPeriod::Month ? start.addMonths(1) : start.addDays(7);
}

} // namespace

ChartPeriod chartPeriodFor(const QString &from, const QString &to)
{
    const QDate first = QDate::fromString(from, DateText);
    const QDate last = QDate::fromString(to, DateText);
    if (!first.isValid() || !last.isValid())
        return ChartPeriod::Day;
    const qint64 span = first.daysTo(last) + 1;
    if (span <= 62)
        return ChartPeriod::Day;
    return span <= 371 ? ChartPeriod::Week : ChartPeriod::Month;
}

QList<ChartBar> chartBars(const QList<DailyStat> &days, ChartPeriod period, const QString &from, const QString &to)
{
    QList<ChartBar> bars;
    if (period == ChartPeriod::Day) {
        bars.reserve(days.size());
        for (const DailyStat &d : days)
            bars.append({d.date, d.date, d.revenue, d.cost});
        return bars;
    }
    const QDate first = QDate::fromString(from, DateText);
    const QDate last = QDate::fromString(to, DateText);
    if (!first.isValid() || !last.isValid() || last < first)
        return bars;
    for (QDate start = periodStart(first, period); start <= last; start = nextPeriod(start, period)) {
        const QDate end = nextPeriod(start, period).addDays(-1);
        bars.append({std::max(start, first).toString(DateText), std::min(end, last).toString(DateText), 0.0, 0.0});
    }
    // The days come oldest first, as the bars do.
    qsizetype bar = 0;
    for (const DailyStat &d : days) {
        while (bar < bars.size() && bars.at(bar).last < d.date)
            ++bar;
        if (bar == bars.size())
            break;
        if (d.date < bars.at(bar).first)
            continue;
        bars[bar].revenue += d.revenue;
        bars[bar].cost += d.cost;
    }
    return bars;
}
