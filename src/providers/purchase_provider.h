#pragma once

#include "models/demand_lines.h"
#include "models/purchase.h"
#include "models/purchase_return.h"
#include "models/sale.h"
#include "models/stock_settings.h"
#include "models/store_change.h"
#include "models/suggestion.h"
#include "providers/paged_list.h"
#include "providers/providers.h"

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>

// The lots of the purchases section (open or archived, never both) and the return log.
class PurchaseProvider final : public QObject
{
    Q_OBJECT

public:
    explicit PurchaseProvider(QObject *parent = nullptr);

    const QList<Purchase> &purchases() const { return lots_.rows(); }
    const QList<PurchaseReturn> &returns() const { return returns_.rows(); }
    bool showArchived() const { return showArchived_; }
    // As read with the lists (or last saved): marks lots that expire soon.
    const StockSettings &settings() const { return settings_; }
    // Lots recorded since the last load: they stand on top, out of date order, until then.
    const QSet<qint64> &newLots() const { return newLots_; }
    // Both lists have landed whole (PagedList::isLoaded): totals, printing and export wait for it.
    bool isLoaded() const { return lots_.isLoaded() && returns_.isLoaded(); }
    bool isLoading() const { return lots_.isLoading() || returns_.isLoading(); }
    // After the switch between open and archived lots, until the other lots' first screen has
    // been read: the lots held are still the ones shown before.
    bool isSwitching() const { return switching_; }

    static constexpr int FirstScreenRows = Providers::FirstScreenRows;

    // Failures pass to the caller; what was read stays. The first load, and the switch between
    // open and archived lots, show a first screen before the rest.
    QCoro::Task<> load();
    QCoro::Task<> setShowArchived(bool archived);
    QCoro::Task<Purchase> addPurchase(qint64 itemId, QString notes, QString purchaseDate, QString supplier,
                                      double pricePerUnit, double quantity, QString expiryDate = {}, LotGst gst = {});
    // Sets or clears (empty) a lot's expiry date.
    QCoro::Task<> setExpiryDate(qint64 purchaseId, QString expiryDate);
    // What to order now, largest value first (SuggestionService), with the settings used.
    QCoro::Task<std::pair<QList<Suggestion>, StockSettings>> suggestions();
    // The chosen suggestions as lots bought today from "Suggested", in one transaction; lists them.
    QCoro::Task<QList<Purchase>> createSuggestedPurchases(QList<ConvertLine> lines);
    // The suggested purchases as a PDF, built off the window's thread (DocumentBuild).
    QFuture<QByteArray> suggestionsPdf(const QList<Suggestion> &lines) const;
    // The expiry warning period and the ordering days; changing them is for admins.
    QCoro::Task<StockSettings> stockSettings();
    QCoro::Task<> setStockSettings(StockSettings settings);
    QCoro::Task<> addReturn(qint64 itemId, qint64 purchaseId, QString reason, QString returnDate, double returnQty);
    QCoro::Task<> reportLoss(qint64 purchaseId, double damagedQty);
    // Lists open lots that another holder recorded in its own store call (a conversion of
    // demand buys in one transaction with marking the demand).
    void includeLots(const QList<Purchase> &lots);
    // The item's usual shelf life in days (PurchaseService::shelfLifeDays).
    QCoro::Task<std::optional<int>> shelfLifeDays(qint64 itemId);
    // The sale lines drawn from one lot, newest first.
    QCoro::Task<QList<Sale>> salesOfLot(qint64 purchaseId);
    // The purchase summary of the lots listed (open or archived) with the business profile,
    // built off the window's thread with progress and Cancel (DocumentBuild).
    QFuture<QByteArray> purchaseSummaryPdf() const;

signals:
    void changed();

private:
    // A committed write changed lots or returns: the ones held are read again and changed in
    // place, new ones take their place in date order.
    void follow(const StoreChange &change);
    // The read of the latest change followed, once every notice already sent has been taken.
    QFuture<void> followed();
    void takeLots(const QSet<qint64> &ids, const QList<Purchase> &read);
    void takeReturns(const QList<PurchaseReturn> &read);
    // Takes these lots out of the list before they are put on top.
    void dropListed(const QList<Purchase> &lots);

    PagedList<QList<Purchase>> lots_;
    PagedList<QList<PurchaseReturn>> returns_;
    QSet<qint64> newLots_;
    StockSettings settings_;
    bool showArchived_ = false;
    bool switching_ = false;
    // The read of the latest change followed: a write of this holder resolves after it, so
    // that its caller sees the lists as the write left them.
    QFuture<void> following_;
};
