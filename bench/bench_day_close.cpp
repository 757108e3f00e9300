// The day's close: its figures for one day (what the Close Day dialog waits for), writing a
// close, and the whole list of closes, one row a day of history.

#include "bench.h"

#include "services/database_service.h"
#include "services/day_close_service.h"

#include <QDate>
#include <QString>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {


// The latest day with sales: a full day's figures, after the whole history.
const QString &lastSaleDay()
{
    static const QString day = onStore(
        [] { return DatabaseService::instance().db().scalar(u"SELECT MAX(sale_date) FROM sales"_s).toString(); });
    if (day.isEmpty()) {
        std::fprintf(stderr, "day_close_figures: no sales; is this a generated store?\n");
        std::exit(1);
    }
    return day;
}

const bool registered = [] {
    addBench({"day_close_figures", 100,
              [] {
                  const QString day = lastSaleDay();
                  onStore([day] { return DayCloseService::instance().figures(day); });
              },
              15},
             Measure::Waited);
    // Closing today, taken back after each run.
    addBench({"close_day", 50,
              [] {
                  onStore([] {
                      auto &db = DatabaseService::instance().db();
                      StoreConnection::Transaction outer(db);
                      const QString today = QDate::currentDate().toString(Qt::ISODate);
                      const qint64 user = db.scalar(u"SELECT id FROM users ORDER BY id LIMIT 1"_s).toLongLong();
                      DayCloseService::instance().closeDay(today, 2000.0, 2000.0, user, today);
                  });
              },
              15},
             Measure::Waited);
    addBench({"day_closes_list", 100, [] { onStore([] { return DayCloseService::instance().getCloses(); }); }},
             Measure::Whole);
    return true;
}();

} // namespace
