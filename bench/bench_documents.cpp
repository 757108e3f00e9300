// Building documents: the receipt of a sale, the stock report of a full catalog, the sales log
// of the store's latest month as the sales section would print it, and the consolidated summary
// of every archived lot as the purchases section prints it, with how long the window could not
// answer meanwhile.

#include "bench.h"

#include "providers/purchase_provider.h"
#include "services/database_service.h"
#include "services/pdf_service.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QString>
#include <QTimer>

#include <algorithm>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

Business business()
{
    Business b;
    b.name = u"Green Grocers"_s;
    b.address = u"12 Market Road, Pune"_s;
    b.phone = u"98200 12345"_s;
    b.signatoryName = u"Meera Rao"_s;
    return b;
}

void check(const QByteArray &pdf, const char *name)
{
    if (!pdf.startsWith("%PDF")) {
        std::fprintf(stderr, "%s: no PDF was made\n", name);
        std::exit(1);
    }
}

QList<Sale> receiptLines()
{
    QList<Sale> lines;
    for (int i = 1; i <= 4; ++i) {
        Sale s;
        s.receiptNumber = u"DS-20250304-0012"_s;
        s.transactionId = s.receiptNumber;
        s.saleDate = u"2025-03-04"_s;
        s.itemName = u"Item %1"_s.arg(i);
        s.itemUnit = i % 2 ? u"kg"_s : u"Nos"_s;
        s.quantity = i * 1.25;
        s.salePricePerUnit = 40 + i;
        s.buyerName = u"Asha Traders"_s;
        lines.append(s);
    }
    return lines;
}

QList<InventoryEntry> stockRows()
{
    QList<InventoryEntry> rows;
    for (int i = 0; i < 800; ++i) {
        InventoryEntry e;
        e.itemId = i + 1;
        e.itemName = u"Catalog item %1"_s.arg(i + 1, 3, 10, QChar(u'0'));
        e.unit = u"kg"_s;
        e.totalPurchased = 100 + i % 37;
        e.totalSold = 60 + i % 53; // some out of stock, some below zero
        e.latestPurchasePrice = 20 + i % 90;
        rows.append(e);
    }
    return rows;
}

// The sale lines of the latest month that has sales, with their names, read once.
const QList<Sale> &monthOfSales()
{
    static const QList<Sale> lines = [] {
        return DatabaseService::instance()
            .run([] {
                StoreConnection &db = DatabaseService::instance().db();
                const QString last = db.scalar(u"SELECT MAX(sale_date) FROM sales"_s).toString();
                const QString month = last.left(7);
                const Rows rows = db.rawQuery(
                    u"SELECT s.*, i.name AS item_name, i.unit AS item_unit, u.display_name AS sold_by_name, "
                    "b.name AS buyer_name FROM sales s JOIN items i ON i.id = s.item_id "
                    "JOIN users u ON u.id = s.sold_by LEFT JOIN buyers b ON b.id = s.buyer_id "
                    "WHERE s.sale_date BETWEEN ? AND ? ORDER BY s.sale_date DESC, s.id DESC"_s,
                    QVariantList{QString(month + u"-01"_s), QString(month + u"-31"_s)});
                QList<Sale> sales;
                sales.reserve(rows.size());
                for (const Row &row : rows)
                    sales.append(Sale::fromMap(row));
                std::fprintf(stderr, "sales_log_month: %lld lines of %s\n", static_cast<long long>(sales.size()),
                             qPrintable(month));
                return sales;
            })
            .result();
    }();
    return lines;
}

// The purchases holder listing the archived lots, as the purchases section shows them.
PurchaseProvider &archivedHolder()
{
    static PurchaseProvider *const provider = [] {
        auto *p = new PurchaseProvider;
        QCoro::waitFor(p->setShowArchived(true));
        return p;
    }();
    return *provider;
}

// The longest time the window's thread could not answer during any archived summary built.
double summaryStallMs = -1;

// Print of the archived lots as the purchases section starts it: the profile is read on the
// store thread and the pages laid out on a worker while this thread turns its event loop.
void buildArchivedSummary()
{
    QEventLoop loop;
    QFutureWatcher<QByteArray> watcher;
    QObject::connect(&watcher, &QFutureWatcher<QByteArray>::finished, &loop, &QEventLoop::quit);
    QElapsedTimer sinceTurn;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        summaryStallMs = std::max(summaryStallMs, sinceTurn.nsecsElapsed() / 1e6 - 5);
        sinceTurn.restart();
    });
    sinceTurn.start();
    tick.start();
    watcher.setFuture(archivedHolder().purchaseSummaryPdf());
    loop.exec();
    if (watcher.future().resultCount() == 0) {
        std::fprintf(stderr, "purchase_summary_archived: no document was made\n");
        std::exit(1);
    }
    check(watcher.result(), "purchase summary");
}

const bool receipt = addBench({"receipt_4_lines", 100, [] {
                                   static const QList<Sale> lines = receiptLines();
                                   check(PdfService::instance().generateReceipt(lines, business()), "receipt");
                               }}, Measure::Waited);

const bool inventory =
    addBench({"inventory_report_800", 500, [] {
                  static const QList<InventoryEntry> rows = stockRows();
                  check(PdfService::instance().generateInventoryReport(rows, business()), "inventory report");
              }});

// Reading the month is not timed: only the document.
const bool salesLog =
    addBench({"sales_log_month", 300,
              [] { check(PdfService::instance().generateSalesLogReport(groupByTransaction(monthOfSales()), business()), "sales log"); }, 5,
              [] { monthOfSales(); }});

// Reading the lots is not timed. No budget: it grows with the history, and the window answers
// meanwhile (the figure below) with progress and Cancel.
const bool archivedSummary = [] {
    addBench({"purchase_summary_archived", 0, buildArchivedSummary, 3, [] { archivedHolder(); }});
    BenchCase stall{"purchase_summary_archived_window_stall", 50, {}, 1};
    stall.figure = [] {
        if (summaryStallMs < 0)
            buildArchivedSummary();
        return std::max(0.0, summaryStallMs);
    };
    addBench(stall);
    return true;
}();

} // namespace
