/*
 * Merges purchase lots into one row per date and item, puts the latest date first, and adds the
 * rows up into a total line.
 */
#include "models/purchase_groups.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

QList<ConsolidatedRow> consolidate(const QList<Purchase> &lots)
{
    QList<ConsolidatedRow> rows;
    QHash<QString, qsizetype> byKey;
    for (const Purchase &lot : lots) {
        const QString key = lot.purchaseDate + u'|' + QString::number(lot.itemId);
        auto it = byKey.constFind(key);
        if (it == byKey.cend()) {
            // The hash keeps positions rather than references, which an append to rows could
            // invalidate.
            it = byKey.insert(key, rows.size());
            rows.append({lot.purchaseDate, lot.itemName, lot.itemUnit, 0.0, 0.0, 0.0});
        }
        ConsolidatedRow &row = rows[*it];
        row.purchasedQty += lot.quantity;
        row.remainingQty += lot.remainingQty();
        // Values everything bought, not what remains: 10 bought at 5.00 with 4 left adds 50.00.
        row.totalValue += lot.quantity * lot.purchasePrice;
    }
    // Sorting must follow the grouping, since it makes the positions in byKey stale. Dates compare
    // as text.
    std::stable_sort(rows.begin(), rows.end(), [](const ConsolidatedRow &a, const ConsolidatedRow &b) {
        if (a.purchaseDate != b.purchaseDate)
            return a.purchaseDate > b.purchaseDate;
        return a.itemName < b.itemName;
    });
    return rows;
}

ConsolidatedRow consolidatedTotal(const QList<ConsolidatedRow> &rows)
{
    ConsolidatedRow total{u"TOTAL"_s, {}, {}, 0.0, 0.0, 0.0};
    for (const ConsolidatedRow &row : rows) {
        total.purchasedQty += row.purchasedQty;
        total.remainingQty += row.remainingQty;
        total.totalValue += row.totalValue;
    }
    return total;
}
