// Stock figures: the purchases section's lists, the stock snapshot, the sale form's lot
// query and a 10,000-line catalog import.

#include "bench.h"

#include "providers/inventory_provider.h"
#include "providers/purchase_provider.h"

#include "services/catalog_service.h"
#include "services/database_service.h"
#include "services/inventory_service.h"
#include "services/purchase_service.h"
#include "services/suggestion_service.h"
#include "utils/csv_utils.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {


template <typename T>
void expectRows(const char *name, const T &rows)
{
    if (rows.isEmpty()) {
        std::fprintf(stderr, "%s: no rows; is this a generated store?\n", name);
        std::exit(1);
    }
}

// The item with the most open lots: the sale form's worst case.
qint64 busiestItem()
{
    static const qint64 id = onStore([] {
        return DatabaseService::instance()
            .db()
            .scalar(u"SELECT item_id FROM purchases WHERE is_archived = 0 GROUP BY item_id "
                    "ORDER BY COUNT(*) DESC LIMIT 1"_s)
            .toLongLong();
    });
    return id;
}

// The newest open lot of that item.
qint64 busiestLot()
{
    static const qint64 id = onStore([item = busiestItem()] {
        return DatabaseService::instance()
            .db()
            .scalar(u"SELECT id FROM purchases WHERE is_archived = 0 AND item_id = ? "
                    "ORDER BY purchase_date DESC, id DESC LIMIT 1"_s,
                    {item})
            .toLongLong();
    });
    return id;
}

QString importText()
{
    static const QString text = [] {
        QString csv = u"name,description,unit,profit_margin\n"_s;
        const QStringList &units = itemUnits();
        for (int i = 0; i < 10000; ++i)
            csv += u"\"Bench import item %1\",Imported for timing,%2,%3\r\n"_s.arg(i, 5, 10, QChar(u'0'))
                       .arg(units.at(i % units.size()))
                       .arg(i % 40);
        return csv;
    }();
    return text;
}

const bool registered = [] {
    // The purchases section: what is shown first (the newest lots and returns), then the whole
    // lists, which grow with the shop's history and stream in after it.
    addBench({"open_lots_first_screen", 100, [] {
                  expectRows("open_lots_first_screen", onStore([] {
                                 return PurchaseService::instance().getPurchases(false, PurchaseProvider::FirstScreenRows);
                             }));
              }}, Measure::Waited);
    addBench({"open_lots", 100, [] { expectRows("open_lots", onStore([] { return PurchaseService::instance().getPurchases(false); })); }});
    addBench({"archived_lots_first_screen", 100, [] {
                  expectRows("archived_lots_first_screen", onStore([] {
                                 return PurchaseService::instance().getPurchases(true, PurchaseProvider::FirstScreenRows);
                             }));
              }}, Measure::Waited);
    addBench({"archived_lots", 500, [] { expectRows("archived_lots", onStore([] { return PurchaseService::instance().getPurchases(true); })); }});
    addBench({"return_log_first_screen", 100, [] {
                  onStore([] { return PurchaseService::instance().getReturns(PurchaseProvider::FirstScreenRows); });
              }}, Measure::Waited);
    addBench({"return_log", 100, [] { onStore([] { return PurchaseService::instance().getReturns(); }); }});
    // The inventory section's list (one row per item, first screen then all) and the sale
    // form's items and lots.
    addBench({"stock_snapshot_first_screen", 100, [] {
                  expectRows("stock_snapshot_first_screen", onStore([] {
                                 return InventoryService::instance().getStockSnapshot(InventoryProvider::FirstScreenRows);
                             }));
              }}, Measure::Waited);
    addBench({"stock_snapshot", 100, [] { expectRows("stock_snapshot", onStore([] { return InventoryService::instance().getStockSnapshot(); })); }});
    addBench({"items_with_stock", 100, [] { onStore([] { return InventoryService::instance().getItemIdsWithStock(); }); }},
             Measure::Waited);
    // The Suggested tab of the purchases section: every active item's rate, stock and demand,
    // read and sorted at once; its first screen is the same read, shown as soon as it is in.
    addBench({"suggested_purchases_first_screen", 100, [] {
                  onStore([] {
                      const StockSettings settings = PurchaseService::instance().stockSettings();
                      return SuggestionService::instance().getSuggestions(QDate::currentDate(), settings);
                  });
              }}, Measure::Waited);
    addBench({"suggested_purchases", 300, [] {
                  expectRows("suggested_purchases", onStore([] {
                                 return SuggestionService::instance().getSuggestions(QDate::currentDate(),
                                                                                     StockSettings{});
                             }));
              }});
    addBench({"lots_of_item", 5, [] {
                  const qint64 id = busiestItem();
                  onStore([id] { return PurchaseService::instance().getLotsWithRemainingForItem(id); });
              }}, Measure::Waited);
    // Writes: damage and a return on the busiest item's newest open lot, each in an outer
    // transaction that is rolled back, so the store is the same for every run.
    addBench({"record_damage", 50, [] {
                  const qint64 lot = busiestLot();
                  onStore([lot] {
                      StoreConnection::Transaction restore(DatabaseService::instance().db());
                      PurchaseService::instance().reportLoss(lot, 0.001);
                      return true;
                  });
              }}, Measure::Waited);
    addBench({"record_return", 50, [] {
                  const qint64 lot = busiestLot();
                  const qint64 item = busiestItem();
                  onStore([lot, item] {
                      StoreConnection::Transaction restore(DatabaseService::instance().db());
                      PurchaseService::instance().addReturn(item, lot, u"Bench"_s, u"2030-01-01"_s, 1, 0.001);
                      return true;
                  });
              }}, Measure::Waited);
    // Parsing and importing a 10,000-line file; the import runs inside an outer transaction
    // that is rolled back, so the store is the same for every run.
    addBench({"csv_import_10k", 2000, [] {
                  const QList<CsvItemRow> rows = parseCsv(importText());
                  QList<NewItem> items;
                  items.reserve(rows.size());
                  for (const CsvItemRow &r : rows)
                      items.append({r.name, r.description, r.unit, r.margin, r.code});
                  const ImportResult result = onStore([items] {
                      auto &db = DatabaseService::instance().db();
                      StoreConnection::Transaction restore(db);
                      return CatalogService::instance().importItems(items);
                  });
                  if (result.added != 10000) {
                      std::fprintf(stderr, "csv_import_10k: %d added, %d skipped\n", result.added, result.skipped);
                      std::exit(1);
                  }
              }, 5});
    return true;
}();

} // namespace
