// GST figures: the GSTR-1 files of the last whole month written as CSV, and that month's tax
// summary (its sums and the PDF).

#include "bench.h"

#include "services/business_service.h"
#include "services/database_service.h"
#include "services/gst_return_service.h"
#include "services/gst_summary_pdf.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The month before the store's last day: the one a shop files in the days after.
QDate lastWholeMonth()
{
    static const QDate month = [] {
        const QDate last = QDate::fromString(
            onStore([] {
                return DatabaseService::instance().db().scalar(u"SELECT MAX(sale_date) FROM sales"_s).toString();
            }),
            Qt::ISODate);
        if (!last.isValid()) {
            std::fprintf(stderr, "gst: no sales; is this a generated store?\n");
            std::exit(1);
        }
        return QDate(last.year(), last.month(), 1).addMonths(-1);
    }();
    return month;
}

const bool gstr1Export =
    addBench({"gstr1_export_month", 500, [] {
                  static QTemporaryDir dir;
                  const QDate month = lastWholeMonth();
                  const QStringList files = onStore(
                      [month] { return GstReturnService::instance().writeGstr1(month, dir.filePath(u"gstr1"_s)); });
                  if (files.size() != 8) {
                      std::fprintf(stderr, "gst: %lld GSTR-1 files written\n", static_cast<long long>(files.size()));
                      std::exit(1);
                  }
              }});

const bool taxSummary = addBench({"gst_tax_summary_pdf", 0, [] {
                                      const QDate month = lastWholeMonth();
                                      const auto [summary, business] = onStore([month] {
                                          return std::pair{GstReturnService::instance().taxSummary(month),
                                                           BusinessService::instance().getBusiness()};
                                      });
                                      if (summary.output.isEmpty() || gstTaxSummaryPdf(summary, business).isEmpty()) {
                                          std::fprintf(stderr, "gst: the tax summary of the month is empty\n");
                                          std::exit(1);
                                      }
                                  }});

} // namespace
