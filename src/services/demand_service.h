#pragma once

#include "models/buyer.h"
#include "models/demand_entry.h"
#include "models/demand_lines.h"
#include "models/demand_log.h"
#include "models/list_cursor.h"
#include "models/purchase.h"

#include <QHash>
#include <QList>

#include <optional>

// Buyers' demand: recording, approval, conversion into purchases and the forecast's history.
// Synchronous: runs on the store thread inside DatabaseService::run. The service keeps the
// order of the states itself (a converted entry is not edited, approved or converted again,
// and only approved entries are converted), whoever calls it.
class DemandService final
{
public:
    static DemandService &instance();

    // Every entry, newest demand date first, then highest id first.
    QList<DemandEntry> getDemands();
    // Where a page of the demand log ends: the last entry's demand date and id.
    using LogCursor = ListCursor;
    // The entries of getDemands' order that follow `after` (from the top without one), at most
    // `limit` of them (all when negative), read as columns: pages of the demand log.
    DemandLog readDemandLog(const std::optional<LogCursor> &after, int limit);

    DemandEntry addDemand(std::optional<qint64> buyerId, const QString &demandDate, qint64 itemId,
                          const QString &notes, double quantity, qint64 recordedBy);
    // Refused for a converted entry; approval and conversion columns stay as they were.
    DemandEntry updateDemand(std::optional<qint64> buyerId, const QString &demandDate, qint64 id, qint64 itemId,
                             const QString &notes, double quantity, qint64 recordedBy);
    // Refused for a converted entry.
    DemandEntry approveDemand(qint64 id, qint64 approvedBy);
    void deleteDemand(qint64 id);
    // Refused, writing nothing, unless every entry exists, is approved and is not converted.
    void markAsConverted(const QList<qint64> &ids, qint64 convertedBy);
    // Item id → purchase price of the item's most recently entered lot (highest id).
    QHash<qint64, double> getLastPurchasePrices(const QList<qint64> &itemIds);
    // The item's entries of the last 90 days, oldest demand date first.
    QList<DemandEntry> getDemandHistoryForItem(qint64 itemId);

    // Records every line with one demand date, getting or creating each named buyer, in one
    // transaction: a failure leaves none of the lines and none of the new buyers.
    SavedDemand addDemands(const QList<DemandLine> &lines, const QString &demandDate, qint64 recordedBy);
    // updateDemand with the buyer given by name, got or created in the same transaction.
    SavedDemand updateDemandLine(qint64 id, const DemandLine &line, const QString &demandDate, qint64 recordedBy);

    // Records one open lot per line (supplier and note as a conversion writes them) and marks
    // the entries converted, all in one transaction. Returns the new lots in line order.
    QList<Purchase> convertToPurchases(const QList<ConvertLine> &lines, const QString &supplier,
                                       const QString &purchaseDate, qint64 createdBy, const QList<qint64> &ids);

private:
    DemandService() = default;
    DemandEntry readBack(qint64 id);
    // Throws unless the entry exists and is not converted.
    void requireOpen(qint64 id);
};
