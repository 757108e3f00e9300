#pragma once

#include <QSet>

#include "models/list_cursor.h"
#include "models/purchase.h"
#include "models/purchase_return.h"
#include "models/stock_settings.h"
#include "services/store_connection.h"

#include <QList>

#include <optional>

// Purchase lots, their returns and damage, and the archiving of used-up lots. Synchronous:
// runs on the store thread inside DatabaseService::run.
class PurchaseService final
{
public:
    static PurchaseService &instance();

    // Open or archived lots, newest purchase date first, then latest recorded; at most `limit`,
    // those after `after` (its key the purchase date) when given.
    QList<Purchase> getPurchases(bool archived, int limit = NoLimit, const std::optional<ListCursor> &after = {});
    // The lots with these ids, open or archived, in the order of the lists; ids no longer
    // stored are left out.
    QList<Purchase> getPurchasesByIds(const QSet<qint64> &ids);
    // The returns with these ids, as above.
    QList<PurchaseReturn> getReturnsByIds(const QSet<qint64> &ids);
    // Every return, newest return date first, then latest recorded; paged as above.
    QList<PurchaseReturn> getReturns(int limit = NoLimit, const std::optional<ListCursor> &after = {});
    // The expiry date ("yyyy-MM-dd", empty for none) may not be before the purchase date. The
    // price is without GST; the GST paid on the lot is recorded only by a shop registered as
    // Regular (the one that may set it off against the GST it collects), at a known rate.
    Purchase addPurchase(qint64 createdBy, qint64 itemId, const QString &notes, const QString &purchaseDate,
                         const QString &supplier, double pricePerUnit, double quantity, const QString &expiryDate = {},
                         const LotGst &gst = {});
    // The input tax of a month ("yyyy-MM") by rate, the lowest first and lots without a rate
    // last: for the month's tax summary.
    QList<InputTaxRow> inputTaxByRate(const QString &month);
    // Sets or clears (empty) a lot's expiry date; not before its purchase date.
    void setExpiryDate(qint64 purchaseId, const QString &expiryDate);
    // The return and the archive check are written together or not at all. A quantity that is
    // not positive or exceeds what is left of the lot is refused with StoreError.
    void addReturn(qint64 itemId, qint64 purchaseId, const QString &reason, const QString &returnDate,
                   qint64 returnedBy, double returnQty);
    // Adds to the lot's damaged quantity, with the archive check in the same transaction.
    // A lot that no longer exists is left alone; a quantity that is not positive or exceeds
    // what is left is refused with StoreError.
    void reportLoss(qint64 purchaseId, double damagedQty);
    // Archives the lot once quantity − sold − damaged − returned is 0 or less.
    bool maybeAutoArchive(qint64 purchaseId);
    // The item's open lots with stock left, the first to expire first; lots without an expiry
    // date after them, oldest first.
    QList<PurchaseLot> getLotsWithRemainingForItem(qint64 itemId);
    // The item's usual shelf life: the days from purchase to expiry of its latest lot that has
    // an expiry date, or nothing when none has.
    std::optional<int> shelfLifeDays(qint64 itemId);

    // Open lots with stock left whose expiry date is on or before `until` ("yyyy-MM-dd"), the
    // first to expire first.
    QList<Purchase> getExpiringLots(const QString &until);
    // The expiry warning period and the ordering days, defaults where never set.
    StockSettings stockSettings();
    // Each value from 0 to 3650 days; others are refused with StoreError.
    void setStockSettings(const StockSettings &settings);

private:
    PurchaseService() = default;
};
