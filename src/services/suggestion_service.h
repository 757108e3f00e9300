#pragma once

#include "models/demand_lines.h"
#include "models/purchase.h"
#include "models/stock_settings.h"
#include "models/suggestion.h"

#include <QDate>
#include <QList>

// Suggested purchases: for every active item, the quantity to order now from its sales over
// the last 90 days, the lead and cover days, open demand and the stock on hand that can be sold. Synchronous: runs on
// the store thread inside DatabaseService::run.
class SuggestionService final
{
public:
    static SuggestionService &instance();

    static constexpr int RateDays = 90;
    // An item first bought within the window has its rate measured from that day, but over no
    // fewer days than this: a few busy first days would otherwise order weeks of stock.
    static constexpr int MinRateDays = 14;

    // Items whose needed quantity is above zero, largest value first, then by name.
    QList<Suggestion> getSuggestions(const QDate &today, const StockSettings &settings);

    // The chosen lines as lots of one date from the supplier "Suggested", in one transaction:
    // all or none. A line without a positive quantity and price is refused with StoreError.
    QList<Purchase> createPurchases(const QList<ConvertLine> &lines, const QString &purchaseDate, qint64 createdBy);

    static inline const QString Supplier = QStringLiteral("Suggested");

private:
    SuggestionService() = default;
};
