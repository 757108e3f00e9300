// Returns at the counter: a receipt found by its number, the return form's data for it, and a
// return written, on a receipt of a week before the store's last day (the same age on every span).

#include "bench.h"

#include "services/database_service.h"
#include "services/return_service.h"
#include "services/sale_service.h"

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

struct ReturnSetup
{
    QString transactionId;          // a bill of three lines or more, with no return yet
    qint64 returnedBy = 0;          // the store's first super admin: no days limit
    QList<ReturnLineRequest> lines; // its first line whole and half of its second
};

const ReturnSetup &returnSetup()
{
    static const ReturnSetup setup = onStore([] {
        auto &db = DatabaseService::instance().db();
        ReturnSetup s;
        // The first bill of three lines or more sold a week before the last day that was not
        // taken back yet.
        s.transactionId =
            db.scalar(u"SELECT transaction_id FROM sales WHERE sale_date = date((SELECT MAX(sale_date) FROM sales), "
                      "'-7 days') AND transaction_id NOT IN (SELECT transaction_id FROM sale_returns) "
                      "GROUP BY transaction_id HAVING COUNT(*) >= 3 ORDER BY MIN(id) LIMIT 1"_s)
                .toString();
        s.returnedBy = db.scalar(u"SELECT MIN(id) FROM users WHERE role = 'super_admin'"_s).toLongLong();
        db.forEachRow(u"SELECT id, quantity FROM sales WHERE transaction_id = ? ORDER BY id LIMIT 2"_s,
                      {s.transactionId}, [&](const Row &row) {
                          const double quantity = row.toReal(u"quantity"_s);
                          s.lines.append({row.toInt(u"id"_s), s.lines.isEmpty() ? quantity : quantity / 2});
                      });
        return s;
    });
    if (setup.transactionId.isEmpty() || setup.returnedBy == 0 || setup.lines.size() != 2) {
        std::fprintf(stderr, "returns: no bill of three lines a week back; is this a generated store?\n");
        std::exit(1);
    }
    return setup;
}

const bool registered = [] {
    // The Sales section's search with a whole receipt number typed or scanned.
    addBench({"return_find_receipt", 10,
              [] {
                  const QString number = returnSetup().transactionId;
                  const QList<SaleTransaction> found =
                      onStore([number] { return SaleService::instance().searchSalesLog(number, 200); });
                  if (found.size() != 1) {
                      std::fprintf(stderr, "returns: %lld receipts found for %s\n",
                                   static_cast<long long>(found.size()), qPrintable(number));
                      std::exit(1);
                  }
              },
              15},
             Measure::Waited);
    addBench({"return_form_data", 20,
              [] {
                  const QString number = returnSetup().transactionId;
                  const ReturnForm form = onStore([number] { return ReturnService::instance().returnForm(number); });
                  if (form.lines.size() < 3) {
                      std::fprintf(stderr, "returns: the form of %s has %lld lines\n", qPrintable(number),
                                   static_cast<long long>(form.lines.size()));
                      std::exit(1);
                  }
              },
              15},
             Measure::Waited);
    // Two of its lines, one whole and half of the other, back to stock, the refund the way it was
    // paid; written inside an outer transaction that is rolled back, so every run returns the
    // same bill.
    addBench({"add_return_2_lines", 3,
              [] {
                  const ReturnSetup &s = returnSetup();
                  onStore([&s] {
                      auto &db = DatabaseService::instance().db();
                      StoreConnection::Transaction outer(db);
                      SaleReturnRequest request;
                      request.transactionId = s.transactionId;
                      request.lines = s.lines;
                      request.reason = u"Changed mind"_s;
                      request.returnedBy = s.returnedBy;
                      ReturnService::instance().addReturn(request);
                  });
              },
              15},
             Measure::Waited);
    return true;
}();

} // namespace
