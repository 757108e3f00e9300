// Buyers' accounts: the register with every buyer's dues, the longest account, and the Dues
// report read and laid out.

#include "bench.h"

#include "services/account_service.h"
#include "services/buyer_service.h"
#include "services/database_service.h"
#include "services/pdf_service.h"

#include <QDate>
#include <QString>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {


// The buyer with the most credit sales: the longest account.
qint64 busiestAccount()
{
    // Looked up once, on the first call, and kept for the rest of the process. That call falls
    // inside the first timed buyer_account run; with seven runs the median is the fourth fastest,
    // so one slower run does not set the figure.
    static const qint64 id = onStore([] {
        return DatabaseService::instance()
            .db()
            .scalar(u"SELECT buyer_id FROM sale_payments WHERE mode = 'credit' GROUP BY buyer_id "
                    "ORDER BY COUNT(*) DESC LIMIT 1"_s)
            .toLongLong();
    });
    return id;
}

// The lambda runs before main, when no store is open yet, so it may only register cases; anything
// that reads the store belongs in a body.
const bool registered = [] {
    addBench({"buyers_with_dues", 100, [] { onStore([] { return BuyerService::instance().getBuyers(); }); }},
             Measure::Waited);
    addBench({"buyer_account", 50,
              [] {
                  // Fetched before the job below is queued, because busiestAccount waits on the
                  // store thread itself.
                  const qint64 id = busiestAccount();
                  onStore([id] { return AccountService::instance().getAccount(id); });
              }},
             Measure::Waited);
    // Times both halves: the read on the store thread, then the layout on the calling thread.
    addBench({"dues_report", 300, [] {
                  const DuesReport report =
                      onStore([] { return AccountService::instance().getDuesReport(QDate::currentDate()); });
                  const QByteArray pdf = PdfService::instance().generateDuesReport(report, std::nullopt);
                  if (!pdf.startsWith("%PDF")) {
                      std::fprintf(stderr, "dues_report: no PDF was made\n");
                      std::exit(1);
                  }
              }});
    return true;
}();

} // namespace
