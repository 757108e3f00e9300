// Demand figures: the demand section's first screen and whole log, the consolidated grid,
// "Save All" of a full form, a conversion of fifty entries and the consolidated demand PDF.

#include "bench.h"

#include "providers/demand_provider.h"
#include "providers/providers.h"
#include "sections/demand/consolidated_demand_view.h"
#include "sections/demand/demand_models.h"
#include "sections/demand/demand_section.h"
#include "services/business_service.h"
#include "services/database_service.h"
#include "services/demand_service.h"
#include "services/pdf_service.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {


std::vector<double> &demandPdfRuns()
{
    static std::vector<double> runs;
    return runs;
}

int &demandPdfPages()
{
    static int pages = 0;
    return pages;
}

// The page objects of a PDF ("/Type /Page", not the page tree's "/Type /Pages").
int pageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(u"/Type\\s*/Page(?!s)"_s);
    int count = 0;
    auto it = page.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

void fail(const char *name, const char *why)
{
    std::fprintf(stderr, "%s: %s\n", name, why);
    std::exit(1);
}

// Sleeps on the event loop until `done` holds, as the window waits for the store: a waiting
// loop that spins would take a core from the store thread. Fails after a minute.
template <typename F>
void waitUntil(const char *name, F done)
{
    QElapsedTimer limit;
    limit.start();
    QTimer wake; // wakes the wait now and then to look at the time limit
    wake.start(100);
    while (!done()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (limit.elapsed() > 60000)
            fail(name, "timed out");
    }
}

// Processes events without sleeping until `done` holds, so that the gaps between its turns are
// the window's stalls; fails after a minute.
template <typename F>
void spinUntil(const char *name, F done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (limit.elapsed() > 60000)
            fail(name, "timed out");
    }
}

const QList<DemandEntry> &allEntries()
{
    static const QList<DemandEntry> entries = onStore([] { return DemandService::instance().getDemands(); });
    return entries;
}

// The whole log as the demand section holds it.
const DemandLog &allLog()
{
    static const DemandLog log = onStore([] { return DemandService::instance().readDemandLog(std::nullopt, -1); });
    return log;
}

// The ids of 50 open entries, approved untimed so that each run converts fresh demand.
QList<qint64> &toConvert()
{
    static QList<qint64> ids;
    return ids;
}

void approveFifty()
{
    toConvert() = onStore([] {
        auto &db = DatabaseService::instance().db();
        const Rows rows = db.rawQuery(u"SELECT id FROM demand_log WHERE is_converted = 0 ORDER BY id DESC LIMIT 50"_s);
        QList<qint64> ids;
        for (const Row &row : rows) {
            ids.append(row.toInt(u"id"_s));
            db.rawUpdate(u"UPDATE demand_log SET is_approved = 1, approved_by = 1, approved_at = 't' WHERE id = ?"_s,
                         {ids.last()});
        }
        return ids;
    });
    if (toConvert().size() < 50)
        fail("demand_convert_50", "fewer than 50 open entries");
}

int saveRound = 0;

const bool registered = [] {
    // Section created on a fresh holder to the first rows in its log table.
    addBench({"demand_first_screen", 300, [] {
                  Providers::reset();
                  auto section = std::make_unique<DemandSection>();
                  section->resize(1100, 760);
                  section->show();
                  waitUntil("demand_first_screen", [&] { return section->logModel()->rowCount() > 0; });
              }, 7, [] {
                  // The rest of the previous run's load finishes untimed.
                  waitUntil("demand_first_screen", [] { return !Providers::demand().isLoading(); });
              }}, Measure::Waited);
    // The whole log in the holder.
    addBench({"demand_all_loaded", 500, [] {
                  Providers::reset();
                  auto &provider = Providers::demand();
                  // Waited for below by its effect on the holder.
                  [[maybe_unused]] auto loading = provider.load();
                  waitUntil("demand_all_loaded", [&] { return provider.isLoaded(); });
                  if (provider.demands().size() != allEntries().size())
                      fail("demand_all_loaded", "not every entry was loaded");
              }});
    // The longest time the window could not answer while the section loads the whole log.
    addBench({"demand_section_longest_stall", 50, {}, 3, {}, {}, [] {
                  Providers::reset();
                  auto section = std::make_unique<DemandSection>();
                  section->resize(1100, 760);
                  section->show();
                  qint64 longest = 0;
                  QElapsedTimer gap;
                  gap.start();
                  spinUntil("demand_section_longest_stall", [&] {
                      longest = std::max(longest, gap.restart());
                      return Providers::demand().isLoaded();
                  });
                  return double(longest);
              }});
    addBench({"demand_grid_built", 100, [] {
                  ConsolidatedDemandView view;
                  view.resize(1100, 700);
                  view.setLog(allLog());
                  if (view.grid().entryIds.isEmpty())
                      fail("demand_grid_built", "no open demand");
              }});
    addBench({"demand_save_all_20", 50, [] {
                  ++saveRound;
                  QList<DemandLine> lines;
                  const qint64 item = allEntries().first().itemId;
                  for (int i = 0; i < 20; ++i)
                      lines.append({item + i % 5, 2.5, i % 4 == 0 ? u"BENCH BUYER %1-%2"_s.arg(saveRound).arg(i)
                                                                  : allEntries().at(i).buyerName,
                                    u"bench"_s});
                  auto task = Providers::demand().addDemands(lines, u"2026-01-01"_s);
                  const QList<DemandEntry> saved = QCoro::waitFor(std::move(task));
                  if (saved.size() != 20)
                      fail("demand_save_all_20", "not every line was saved");
              }}, Measure::Waited);
    addBench({"demand_convert_50", 100, [] {
                  QList<ConvertLine> lines;
                  for (int i = 0; i < 10; ++i)
                      lines.append({allEntries().at(i).itemId, 5, 12.5});
                  auto task = Providers::demand().convertToPurchases(lines, u"All Buyers"_s, u"2026-01-01"_s,
                                                                     toConvert());
                  QCoro::waitFor(std::move(task));
              }, 7, approveFifty}, Measure::Waited);
    // The consolidated demand PDF grows with the open demand, page by page: its size and time
    // per page are printed beside it.
    addBench({"demand_pdf", 1000, [] {
                  const QList<DemandEntry> open = DemandGrid::openDemand(allLog());
                  QElapsedTimer timer;
                  timer.start();
                  const QByteArray pdf = onStore([open] {
                      return PdfService::instance().generateConsolidatedDemandReport(
                          open, BusinessService::instance().getBusiness());
                  });
                  if (pdf.isEmpty())
                      fail("demand_pdf", "no document");
                  demandPdfRuns().push_back(timer.nsecsElapsed() / 1e6);
                  demandPdfPages() = pageCount(pdf);
              }});
    addBench({"demand_pdf_pages", 0, {}, 1, {}, {}, [] { return double(demandPdfPages()); }});
    addBench({"demand_pdf_ms_per_page", 0, {}, 1, {}, {}, [] {
                  std::vector<double> runs = demandPdfRuns();
                  if (runs.empty() || demandPdfPages() == 0)
                      return 0.0;
                  std::sort(runs.begin(), runs.end());
                  return runs[runs.size() / 2] / demandPdfPages();
              }});
    return true;
}();

} // namespace
