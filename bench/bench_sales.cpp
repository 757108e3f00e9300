// Sales figures: recording a four-line sale (and while the whole log is read), the receipt number, what the till reads when it
// opens, the sales log's first screen and its jumps to the end and to a date, the whole log as
// print and export read it, and the memory of the program with the log shown.

#include "bench.h"

#include "providers/catalog_provider.h"
#include "providers/providers.h"
#include "providers/sale_provider.h"
#include "sections/sales/sale_cart_model.h"
#include "sections/sales/sale_form_dialog.h"
#include "sections/sales/sales_log_view.h"
#include "sections/sales/sales_section.h"
#include "services/database_service.h"
#include "services/inventory_service.h"
#include "services/sale_service.h"

#include <QApplication>
#include <QCoroTask>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

// Reaches the service's private receipt numbering for timing.
struct SaleBench
{
    static QString receiptNumber(const QString &date) { return SaleService::instance().generateReceiptNumber(date); }
};

namespace {

struct SaleSetup
{
    QList<SaleLineItem> lines;
    qint64 seller = 0;
    QString busiestDate;
};

// Four open lots with stock of different items (the latest delivered of the store as made, not
// those that other figures bought by converting demand, dated back and piling up on a few
// items), a seller, and the date with most sales.
const SaleSetup &saleSetup()
{
    static const SaleSetup setup = onStore([] {
        StoreConnection &db = DatabaseService::instance().db();
        SaleSetup s;
        s.seller = db.scalar(u"SELECT id FROM users ORDER BY id LIMIT 1"_s).toLongLong();
        s.busiestDate =
            db.scalar(u"SELECT sale_date FROM sales GROUP BY sale_date ORDER BY COUNT(*) DESC LIMIT 1"_s).toString();
        // The generator closed that day and the days after it: on this throw-away copy of the
        // store those closes are taken away (past the trigger that keeps closes), so that the day
        // takes sales as an open one.
        db.executeNative(db.engine() == StoreEngine::Postgres
                             ? u"DROP TRIGGER IF EXISTS day_closes_kept_delete ON day_closes"_s
                             : u"DROP TRIGGER IF EXISTS day_closes_kept_delete"_s);
        db.rawDelete(u"DELETE FROM day_closes WHERE close_date >= ?"_s, {s.busiestDate});
        // Each item's latest such lot, by a window both engines run.
        const Rows lots = db.rawQuery(
            u"SELECT id, item_id, purchase_price, profit_margin FROM (SELECT p.id, p.item_id, p.purchase_price, "
            "i.profit_margin, p.purchase_date, ROW_NUMBER() OVER (PARTITION BY p.item_id ORDER BY p.purchase_date "
            "DESC, p.id DESC) AS latest FROM purchases p JOIN items i ON i.id = p.item_id WHERE p.is_archived = 0 "
            "AND p.quantity - p.loss_qty - COALESCE((SELECT SUM(x.quantity) FROM sales x WHERE x.purchase_id = "
            "p.id), 0) > 1) AS lots_open WHERE latest = 1 ORDER BY purchase_date DESC, id DESC LIMIT 4"_s);
        // The sale is written with tax: on this copy the shop is a Regular one that rounds its
        // bills, and the items carry their GST.
        db.rawUpdate(u"UPDATE business SET gst_registration = 'regular', gstin = '29AABCU9603R1ZM', state = '29', "
                     "round_to_rupee = 1 WHERE id = 1"_s);
        for (const Row &r : lots) {
            const double price = r.toReal(u"purchase_price"_s);
            const double margin = r.toReal(u"profit_margin"_s);
            db.rawUpdate(u"UPDATE items SET gst_rate_bp = CASE WHEN gst_rate_bp = 0 THEN 1800 ELSE gst_rate_bp END "
                         "WHERE id = ?"_s,
                         {r.toInt(u"item_id"_s)});
            const Item item = Item::fromMap(db.query(u"items"_s, u"id = ?"_s, {r.toInt(u"item_id"_s)}).first());
            PurchaseLot lot;
            lot.purchasePrice = price;
            s.lines.append({r.toInt(u"item_id"_s), r.toInt(u"id"_s), 0.5, listRate(item, lot), price, margin,
                            s.lines.isEmpty() ? Discount::percent(200) : Discount{}});
        }
        return s;
    });
    if (setup.lines.size() < 4 || setup.seller == 0) {
        std::fprintf(stderr, "add_sale_4_lines: not enough open lots; is this a generated store?\n");
        std::exit(1);
    }
    return setup;
}

// Loads the days and the first screen of the log into a holder.
void loadLog(SaleProvider &provider)
{
    QCoro::waitFor(provider.load());
    if (provider.transactionCount() == 0 || !provider.transactionAt(0)) {
        std::fprintf(stderr, "sales log: no transactions; is this a generated store?\n");
        std::exit(1);
    }
}

// Asks for a screen of rows from `row` and waits until they are read.
void showRows(SaleProvider &provider, int row)
{
    const int last = std::min(provider.transactionCount() - 1, row + 20);
    row = std::max(0, last - 20);
    QEventLoop loop;
    bool failed = false;
    QObject::connect(&provider, &SaleProvider::loadFailed, &loop, [&](const QString &message) {
        std::fprintf(stderr, "sales log: %s\n", qPrintable(message));
        failed = true;
        loop.quit();
    });
    QObject::connect(&provider, &SaleProvider::rowsChanged, &loop, [&] {
        if (provider.transactionAt(row) && provider.transactionAt(last))
            loop.quit();
    });
    provider.requestRows(row, last);
    if (!provider.transactionAt(row) || !provider.transactionAt(last))
        loop.exec();
    if (failed)
        std::exit(1);
}

// A holder with the first screen read, made afresh before each run of a jump.
std::unique_ptr<SaleProvider> &shownLog()
{
    static std::unique_ptr<SaleProvider> provider;
    return provider;
}

void freshLog()
{
    shownLog() = std::make_unique<SaleProvider>();
    loadLog(*shownLog());
}

// A day in the middle of the history.
QString middleDate(const SaleProvider &provider)
{
    const QDate oldest = QDate::fromString(provider.oldestDate(), u"yyyy-MM-dd"_s);
    const QDate newest = QDate::fromString(provider.newestDate(), u"yyyy-MM-dd"_s);
    return oldest.addDays(oldest.daysTo(newest) / 2).toString(u"yyyy-MM-dd"_s);
}

double peakMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The units in the till's cart.
qsizetype cartQuantity(const SaleFormDialog &form)
{
    double units = 0;
    for (const CartLine &line : form.cart()->lines())
        units += line.quantity();
    return qsizetype(units);
}

// A code on an item with an open lot that has stock for every run, set once in the store.
const QString &scanCode()
{
    static const QString code = onStore([] {
        StoreConnection &db = DatabaseService::instance().db();
        const QVariant item =
            db.scalar(u"SELECT p.item_id FROM purchases p WHERE p.is_archived = 0 AND p.quantity - p.loss_qty - "
                      "COALESCE((SELECT SUM(x.quantity) FROM sales x WHERE x.purchase_id = p.id), 0) > 50 "
                      "ORDER BY p.id DESC LIMIT 1"_s);
        if (item.isNull())
            return QString();
        const QString code = u"BENCH-SCAN"_s;
        db.rawUpdate(u"UPDATE items SET code = NULL WHERE code = ?"_s, {code});
        db.rawUpdate(u"UPDATE items SET code = ? WHERE id = ?"_s, {code, item});
        return code;
    });
    return code;
}

// One four-line sale on the store thread, inside an outer transaction that is rolled back: every
// run sells from the same stock.
void sellFourLines()
{
    const SaleSetup &s = saleSetup();
    onStore([&s] {
        StoreConnection::Transaction outer(DatabaseService::instance().db());
        SaleService::instance().addSaleTransaction(std::nullopt, {}, s.lines, {}, s.busiestDate, s.seller, {}, false,
                                                   Discount::percent(100));
    });
}

double logReadLengthMs = 0;

// The longest a four-line sale waits while the whole log is read as Print and Export read it
// (on the reads' connection), sales written one after another for the read's length; the
// read's own length is kept beside it.
double saleWaitDuringLogRead()
{
    SaleProvider provider;
    loadLog(provider);
    const QList<SaleLogDay> days = provider.daysBetween({}, {});
    sellFourLines();
    std::atomic<bool> done = false;
    QElapsedTimer reading;
    reading.start();
    std::thread read([&days, &done] {
        SaleProvider::readLog(days, [](const QList<SaleTransaction> &) { return true; });
        done = true;
    });
    double longest = 0;
    int sales = 0;
    while (!done) {
        QElapsedTimer waited;
        waited.start();
        sellFourLines();
        longest = std::max(longest, waited.nsecsElapsed() / 1e6);
        ++sales;
    }
    read.join();
    logReadLengthMs = reading.nsecsElapsed() / 1e6;
    if (sales < 2) {
        std::fprintf(stderr, "sale_during_sales_log_read: the read ended before a sale was written\n");
        std::exit(1);
    }
    return longest;
}

std::unique_ptr<SaleFormDialog> &scanForm()
{
    static std::unique_ptr<SaleFormDialog> form;
    return form;
}

const bool registered = [] {
    // The sale is written inside an outer transaction that is rolled back: every run sells
    // from the same stock.
    addBench({"add_sale_4_lines", 2, sellFourLines, 15}, Measure::Waited);
    // Not the read's length: the read runs beside the store thread. Printed beside it.
    BenchCase saleDuringRead{"sale_during_sales_log_read", 20, {}, 3};
    saleDuringRead.figure = saleWaitDuringLogRead;
    saleDuringRead.teardown = [] {
        std::printf("sales_log_read_beside_sales-%s %.1f - ok cpu=- whole\n",
                    qPrintable(QCoreApplication::arguments().value(2)), logReadLengthMs);
    };
    saleDuringRead.measure = Measure::Waited;
    addBench(saleDuringRead);
    addBench({"receipt_number", 1,
              [] {
                  const QString date = saleSetup().busiestDate;
                  onStore([date] { return SaleBench::receiptNumber(date); });
              },
              15},
             Measure::Waited);
    // A code scanned into the till to its line in the cart, on a form already open.
    addBench({"scan_to_line", 30,
              [] {
                  SaleFormDialog *form = scanForm().get();
                  const qsizetype before = cartQuantity(*form);
                  auto scanning = form->scanCode(scanCode());
                  while (!scanning.isReady() || cartQuantity(*form) == before)
                      QApplication::processEvents(QEventLoop::AllEvents, 5);
              },
              15,
              [] {
                  if (scanForm())
                      return;
                  if (scanCode().isEmpty()) {
                      std::fprintf(stderr, "scan_to_line: no lot with stock\n");
                      std::exit(1);
                  }
                  QCoro::waitFor(Providers::catalog().load());
                  scanForm() = std::make_unique<SaleFormDialog>(nullptr);
                  scanForm()->show();
              },
              [] { scanForm().reset(); }},
             Measure::Waited);
    addBench({"sale_form_items_with_stock", 50,
              [] { onStore([] { return InventoryService::instance().getItemIdsWithStock(); }); }},
             Measure::Waited);
    addBench({"sales_log_first_screen", 10,
              [] {
                  SaleProvider provider;
                  loadLog(provider);
              }},
             Measure::Waited);
    addBench({"sales_log_jump_to_end", 10, [] { showRows(*shownLog(), shownLog()->transactionCount() - 1); }, 7,
              freshLog, [] { shownLog().reset(); }},
             Measure::Waited);
    addBench({"sales_log_jump_to_date", 10,
              [] {
                  SaleProvider &log = *shownLog();
                  showRows(log, log.rowOfDate(middleDate(log)));
              },
              7, freshLog, [] { shownLog().reset(); }},
             Measure::Waited);
    // Every transaction as Print and Export CSV read it, a few days at a time.
    addBench({"sales_log_read_all", 1500,
              [] {
                  SaleProvider provider;
                  loadLog(provider);
                  qsizetype read = 0;
                  SaleProvider::readLog(provider.daysBetween({}, {}), [&read](const QList<SaleTransaction> &step) {
                      read += step.size();
                      return true;
                  });
                  if (read == 0)
                      std::exit(1);
              },
              3});
    // The yardstick of the whole read: the same columns of every sale line read by one
    // statement, straight along the table, every column taken and nothing built.
    addBench(
        {"sales_log_read_sql", 0,
         [] {
             const qint64 sum = onStore([] {
                 qint64 bytes = 0;
                 DatabaseService::instance().db().forEachStep(
                     u"SELECT id, item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
                     "sale_date, receipt_number, transaction_id, notes, sold_by, purchase_id, buyer_id FROM sales"_s,
                     {}, [&bytes](const StepRow &q) {
                         bytes += q.integer(0) + q.integer(1) + qint64(q.real(2) + q.real(3) + q.real(4) + q.real(5));
                         bytes += q.bytes(6).size() + q.bytes(7).size() + q.bytes(8).size() + q.bytes(9).size();
                         bytes += q.integer(10) + q.integer(11) + q.integer(12);
                     });
                 return bytes;
             });
             if (sum == 0)
                 std::exit(1);
         },
         3});
    // The sales section opened afresh until its first cards are painted: the holder's days and
    // first screen, and the list taking every row of the log.
    addBench({"sales_section_shown", 100,
              [] {
                  Providers::reset();
                  QWidget window;
                  window.resize(1200, 800);
                  auto *section = new SalesSection(&window);
                  section->resize(window.size());
                  window.show();
                  QElapsedTimer limit;
                  limit.start();
                  QTimer wake; // wakes the wait now and then to look at the time limit
                  wake.start(100);
                  while (section->model()->rowCount() == 0 || !section->model()->isRead(0)) {
                      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                      if (limit.elapsed() > 60000) {
                          std::fprintf(stderr, "sales_section_shown: the log never showed\n");
                          std::exit(1);
                      }
                  }
                  section->view()->viewport()->repaint();
              },
              5},
             Measure::Waited);
    // Megabytes, not milliseconds: the process's peak with the sales section shown, scrolled
    // to the end of the log and back to a day in the middle. Run alone, in a process of its own.
    BenchCase memory{"sales_log_peak_mb", 60, [] {}, 1};
    memory.figure = [] {
        // Kept to the end of the process and never destroyed: a widget must not outlive the
        // application object, which a static one would.
        static QWidget *const shown = new QWidget;
        QWidget &window = *shown;
        window.resize(1200, 800);
        auto *section = new SalesSection(&window);
        section->resize(window.size());
        window.show();
        SaleProvider &log = Providers::sale();
        while (!log.isLoaded())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto settle = [] {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 300)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
        };
        settle();
        section->view()->scrollToBottom();
        settle();
        const QModelIndex middle = section->model()->index(log.rowOfDate(middleDate(log)));
        section->view()->scrollTo(middle, QAbstractItemView::PositionAtTop);
        settle();
        return peakMegabytes();
    };
    memory.alone = true;
    addBench(memory);
    return true;
}();

} // namespace
