#include "services/suggestion_service.h"

#include "services/database_service.h"
#include "services/inventory_service.h"
#include "services/purchase_service.h"
#include "services/store_connection.h"
#include "utils/number_utils.h"

#include <QHash>


#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Residues of sums of doubles: a need this small is none.
constexpr double Tolerance = 1e-9;
} // namespace

std::optional<double> Suggestion::daysLeft() const
{
    if (!(dailyRate > 0))
        return std::nullopt;
    return std::max(stock, 0.0) / dailyRate;
}

bool isCountedUnit(const QString &unit)
{
    static const QStringList counted{u"nos"_s, u"pcs"_s, u"pack"_s, u"box"_s, u"dozen"_s, u"pair"_s, u"set"_s};
    return counted.contains(unit.trimmed().toLower());
}

void computeSuggestion(const SuggestionInput &in, Suggestion &s)
{
    s.dailyRate = in.days > 0 ? in.soldInWindow / in.days : 0.0;
    s.stock = in.stock;
    s.openDemand = in.openDemand;
    s.leadDays = in.leadDays;
    s.coverDays = in.coverDays;
    s.needed = s.dailyRate * (in.leadDays + in.coverDays) + in.openDemand - in.stock;
    if (!(s.needed > Tolerance)) {
        s.quantity = 0.0;
        return;
    }
    // Whole units for what is counted; otherwise up to the hundredth that is shown.
    s.quantity = isCountedUnit(in.unit) ? std::ceil(s.needed - Tolerance) : std::ceil(s.needed * 100 - Tolerance) / 100;
}

SuggestionService &SuggestionService::instance()
{
    static SuggestionService service;
    return service;
}

QList<Suggestion> SuggestionService::getSuggestions(const QDate &today, const StockSettings &settings)
{
    auto &db = DatabaseService::instance().db();
    const QDate from = today.addDays(1 - RateDays);
    const QString fromText = from.toString(Qt::ISODate), todayText = today.toString(Qt::ISODate);

    // Every read below takes its columns by position: the list covers the whole catalog, so
    // what each item costs beyond the window's sales decides how the tab grows with the shop.

    // Sold per item over the window, read from the covering date index and summed here:
    // grouping in SQL would sort every line of the window first (half the time of the tab).
    QHash<qint64, double> sold;
    db.forEachStep(u"SELECT item_id, quantity FROM sales WHERE sale_date >= ? AND sale_date <= ?"_s,
                   {fromText, todayText},
                   [&sold](const StepRow &q) { sold[q.integer(0)] += q.real(1); });

    // Approved demand not yet converted, per item: read in item order from the index of open
    // demand alone (idx_dem_open_item), never from the whole log.
    QHash<qint64, double> demand;
    db.forEachStep(u"SELECT item_id, SUM(quantity) FROM demand_log WHERE is_approved = 1 AND is_converted = 0 "
                   "GROUP BY item_id"_s,
                   {}, [&demand](const StepRow &q) { demand.insert(q.integer(0), q.real(1)); });

    // What is left in expired lots cannot be sold: the stock that counts is the rest.
    QHash<qint64, double> expired;
    db.forEachStep(InventoryService::expiredTotalsSql(), {todayText},
                   [&expired](const StepRow &q) { expired.insert(q.integer(0), q.real(1)); });

    // Every active item with its kept stock sums, first purchase and latest price.
    static const QString sql =
        u"SELECT i.id, i.name, i.unit, i.lead_days, i.cover_days, "
        "COALESCE(t.quantity, 0.0) - COALESCE(t.loss_qty, 0.0) - COALESCE(t.sold_qty, 0.0) "
        "- COALESCE(t.return_qty, 0.0), "
        "(SELECT MIN(p.purchase_date) FROM purchases p WHERE p.item_id = i.id), "
        "COALESCE((SELECT lp.purchase_price FROM purchases lp WHERE lp.item_id = i.id "
        "ORDER BY lp.purchase_date DESC, lp.id DESC LIMIT 1), 0.0) "
        "FROM items i LEFT JOIN item_stock_sums t ON t.item_id = i.id WHERE i.is_active = 1"_s;
    QList<Suggestion> list;
    db.forEachStep(sql, {}, [&](const StepRow &q) {
        Suggestion s;
        s.itemId = q.integer(0);
        SuggestionInput in;
        in.unit = q.text(2);
        in.stock = q.real(5) - expired.value(s.itemId);
        in.openDemand = demand.value(s.itemId);
        in.leadDays = q.isNull(3) ? settings.leadDays : int(q.integer(3));
        in.coverDays = q.isNull(4) ? settings.coverDays : int(q.integer(4));
        in.days = RateDays;
        in.soldInWindow = sold.value(s.itemId);
        // Bought first within the window: measured from that day, and only its sales since.
        if (!q.isNull(6)) {
            const QDate first = QDate::fromString(q.text(6), Qt::ISODate);
            if (first.isValid() && first > from) {
                in.days = int(std::max<qint64>(MinRateDays, first.daysTo(today) + 1));
                if (in.soldInWindow > 0)
                    in.soldInWindow = db.scalar(u"SELECT COALESCE(SUM(quantity), 0.0) FROM sales WHERE item_id = ? "
                                                "AND sale_date >= ? AND sale_date <= ?"_s,
                                                {s.itemId, first.toString(Qt::ISODate), todayText})
                                          .toDouble();
            }
        }
        computeSuggestion(in, s);
        if (!(s.quantity > 0))
            return;
        s.itemName = q.text(1);
        s.unit = in.unit;
        s.lastPrice = q.real(7);
        list.append(std::move(s));
    });
    std::sort(list.begin(), list.end(), [](const Suggestion &a, const Suggestion &b) {
        if (a.value() != b.value())
            return a.value() > b.value();
        return a.itemName.localeAwareCompare(b.itemName) < 0;
    });
    return list;
}

QList<Purchase> SuggestionService::createPurchases(const QList<ConvertLine> &lines, const QString &purchaseDate,
                                                   qint64 createdBy)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &t) {
        QList<Purchase> lots;
        lots.reserve(lines.size());
        for (const ConvertLine &line : lines) {
            if (!(line.quantity > 0) || !std::isfinite(line.quantity))
                throw StoreError(u"Enter a valid quantity"_s);
            if (!(line.pricePerUnit > 0)) {
                const QString name = t.scalar(u"SELECT name FROM items WHERE id = ?"_s, {line.itemId}).toString();
                throw StoreError(u"%1 has no earlier purchase to take its price from"_s.arg(name));
            }
            lots.append(PurchaseService::instance().addPurchase(createdBy, line.itemId, u"Suggested purchase"_s,
                                                                purchaseDate, Supplier, line.pricePerUnit,
                                                                line.quantity));
        }
        return lots;
    });
}
