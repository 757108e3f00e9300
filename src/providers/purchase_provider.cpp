#include "providers/purchase_provider.h"

#include "providers/auth_provider.h"
#include "providers/document_build.h"
#include "providers/reload_whole.h"
#include "services/database_service.h"
#include "services/pdf_service.h"
#include "services/purchase_service.h"
#include "services/sale_service.h"
#include "services/suggestion_service.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QHash>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
struct Followed
{
    QList<Purchase> lots;
    QList<PurchaseReturn> returns;
};

// Newest purchase date first, then latest recorded: the order of the lot lists.
bool lotBefore(const Purchase &a, const Purchase &b)
{
    return a.purchaseDate != b.purchaseDate ? a.purchaseDate > b.purchaseDate : a.id > b.id;
}

bool returnBefore(const PurchaseReturn &a, const PurchaseReturn &b)
{
    return a.returnDate != b.returnDate ? a.returnDate > b.returnDate : a.id > b.id;
}

QFuture<QList<Purchase>> readLots(bool archived, std::optional<Purchase> after, int count)
{
    // The cursor marks the last row already read. The date alone would not do, since several lots
    // can share one: the id tells them apart. Without a cursor the read starts at the top.
    std::optional<ListCursor> cursor;
    if (after)
        cursor = ListCursor{after->purchaseDate, after->id};
    return DatabaseService::instance().run(
        [archived, cursor, count] { return PurchaseService::instance().getPurchases(archived, count, cursor); });
}

QFuture<QList<PurchaseReturn>> readReturns(std::optional<PurchaseReturn> after, int count)
{
    // Same scheme as for the lots, with the return date in place of the purchase date.
    std::optional<ListCursor> cursor;
    if (after)
        cursor = ListCursor{after->returnDate, after->id};
    return DatabaseService::instance().run(
        [cursor, count] { return PurchaseService::instance().getReturns(count, cursor); });
}
} // namespace

PurchaseProvider::PurchaseProvider(QObject *parent) : QObject(parent), lots_(this), returns_(this)
{
    connect(&lots_, &ListSignals::changed, this, &PurchaseProvider::changed);
    connect(&returns_, &ListSignals::changed, this, &PurchaseProvider::changed);
    // Lots read from the store stand in date order: none is new among them any more, and the
    // lots of a switch have arrived.
    connect(&lots_, &ListSignals::aboutToReset, this, [this] {
        newLots_.clear();
        switching_ = false;
    });
    connect(&DatabaseService::instance(), &DatabaseService::committed, this, &PurchaseProvider::follow);
}

QFuture<void> PurchaseProvider::followed()
{
    // A write that the store finished before it was awaited resumes before its notice has been
    // delivered: the notice is taken first.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return following_;
}

void PurchaseProvider::follow(const StoreChange &change)
{
    const bool held = lots_.isLoaded() || lots_.isLoading() || returns_.isLoaded() || returns_.isLoading();
    if (!held || !(change.touches(u"purchases"_s) || change.touches(u"purchase_returns"_s)))
        return;
    if (change.isWhole(u"purchases"_s) || change.isWhole(u"purchase_returns"_s)) {
        following_ = QtFuture::makeReadyFuture();
        // Rows changed that are not named: the lists are read again (a failure keeps them).
        reloadWhole(this);
        return;
    }
    const QSet<qint64> lots = change.ids(u"purchases"_s);
    const QSet<qint64> returns = change.ids(u"purchase_returns"_s);
    following_ = DatabaseService::instance()
                     .run([lots, returns] {
                         auto &service = PurchaseService::instance();
                         return Followed{service.getPurchasesByIds(lots), service.getReturnsByIds(returns)};
                     })
                     .then(this,
                           [this, lots](const Followed &read) {
                               takeLots(lots, read.lots);
                               takeReturns(read.returns);
                           })
                     .onFailed(this, [](const StoreError &) {
                         // The rows stay as they were read; the next load brings them.
                     });
}

void PurchaseProvider::takeLots(const QSet<qint64> &ids, const QList<Purchase> &read)
{
    QHash<qint64, Purchase> fresh;
    for (const Purchase &lot : read)
        if (lot.isArchived == showArchived_)
            fresh.insert(lot.id, lot);
    bool edited = false;
    // The lots held: changed in place, or gone from this view (used up, say).
    for (qsizetype row = lots_.rows().size() - 1; row >= 0; --row) {
        const qint64 id = lots_.rows().at(row).id;
        if (!ids.contains(id))
            continue;
        if (const auto it = fresh.constFind(id); it != fresh.cend()) {
            lots_.change(row, [&](QList<Purchase> &rows, qsizetype r) { rows[r] = *it; });
            fresh.remove(id);
            edited = true;
        } else {
            newLots_.remove(id);
            lots_.removeAt(row);
        }
    }
    // Lots new to this view, in date order below the lots recorded since the load. One that
    // falls past the rows read so far comes with the rest of the load.
    const QList<Purchase> &rows = lots_.rows();
    for (const Purchase &lot : std::as_const(fresh)) {
        auto from = rows.cbegin();
        while (from != rows.cend() && newLots_.contains(from->id))
            ++from;
        const auto at = std::partition_point(from, rows.cend(), [&](const Purchase &p) { return lotBefore(p, lot); });
        if (at == rows.cend() && !lots_.isLoaded())
            continue;
        lots_.insert(at - rows.cbegin(), {lot});
    }
    if (edited)
        emit lots_.changed();
}

void PurchaseProvider::takeReturns(const QList<PurchaseReturn> &read)
{
    bool edited = false;
    for (const PurchaseReturn &r : read) {
        const QList<PurchaseReturn> &rows = returns_.rows();
        const auto held =
            std::find_if(rows.cbegin(), rows.cend(), [&](const PurchaseReturn &o) { return o.id == r.id; });
        if (held != rows.cend()) {
            returns_.change(held - rows.cbegin(), [&](QList<PurchaseReturn> &all, qsizetype i) { all[i] = r; });
            edited = true;
            continue;
        }
        const auto at = std::partition_point(rows.cbegin(), rows.cend(),
                                             [&](const PurchaseReturn &o) { return returnBefore(o, r); });
        if (at == rows.cend() && !returns_.isLoaded())
            continue;
        returns_.insert(at - rows.cbegin(), {r});
    }
    if (edited)
        emit returns_.changed();
}

// Every operation awaits one store call that writes and reads back together; none awaits
// another task, so the views can await these without nesting tasks in tasks.
QCoro::Task<> PurchaseProvider::load()
{
    QPointer<PurchaseProvider> self(this);
    auto settings = DatabaseService::instance().run([] { return PurchaseService::instance().stockSettings(); });
    auto lots = lots_.load([archived = showArchived_](std::optional<Purchase> after, int count) {
        return readLots(archived, after, count);
    });
    auto returns = returns_.load(readReturns);
    // Each part lands on its own; the first failure passes on once the others are done.
    std::exception_ptr failure;
    try {
        const StockSettings read = co_await settings;
        if (self)
            settings_ = read;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await std::move(lots);
    } catch (...) {
        failure = failure ? failure : std::current_exception();
    }
    try {
        co_await std::move(returns);
    } catch (...) {
        failure = failure ? failure : std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> PurchaseProvider::setShowArchived(bool archived)
{
    if (archived == showArchived_)
        co_return;
    // Set before the load starts, so that a write still under way finds its lots outdated in
    // apply().
    showArchived_ = archived;
    QPointer<PurchaseProvider> self(this);
    switching_ = true;
    emit changed();
    // The other lots' first screen ends the switch (see the constructor); the rest follows.
    auto task = lots_.load(
        [archived](std::optional<Purchase> after, int count) { return readLots(archived, after, count); }, -1,
        /*anew=*/true);
    try {
        co_await std::move(task);
    } catch (...) {
        // A failure ends it too, unless another switch followed.
        if (self && showArchived_ == archived) {
            switching_ = false;
            emit changed();
        }
        throw;
    }
    // A first visit that began with the switch has no return log yet.
    if (self && !returns_.isLoaded() && !returns_.isLoading())
        co_await returns_.load(readReturns);
}

QCoro::Task<Purchase> PurchaseProvider::addPurchase(qint64 itemId, QString notes, QString purchaseDate,
                                                    QString supplier, double pricePerUnit, double quantity,
                                                    QString expiryDate, LotGst gst)
{
    const qint64 createdBy = Providers::auth().signedInId();
    QPointer<PurchaseProvider> self(this);
    // A purchase changes no return: the return log stays as it is.
    auto future = DatabaseService::instance().run([=] {
        return PurchaseService::instance().addPurchase(createdBy, itemId, notes, purchaseDate, supplier, pricePerUnit,
                                                       quantity, expiryDate, gst);
    });
    Purchase purchase = co_await future;
    if (self) {
        // A new lot is open: it does not belong in the archived view.
        if (!showArchived_) {
            dropListed({purchase});
            newLots_.insert(purchase.id);
            lots_.insert(0, {purchase});
        }
    }
    co_return purchase;
}

QCoro::Task<> PurchaseProvider::addReturn(qint64 itemId, qint64 purchaseId, QString reason, QString returnDate,
                                          double returnQty)
{
    const qint64 returnedBy = Providers::auth().signedInId();
    QPointer<PurchaseProvider> self(this);
    // The lot and the return log follow the write's notice (see follow()).
    auto future = DatabaseService::instance().run(
        [=] { PurchaseService::instance().addReturn(itemId, purchaseId, reason, returnDate, returnedBy, returnQty); });
    co_await future;
    if (self)
        co_await followed();
}

QCoro::Task<> PurchaseProvider::reportLoss(qint64 purchaseId, double damagedQty)
{
    QPointer<PurchaseProvider> self(this);
    // The lot and the return log follow the write's notice (see follow()).
    auto future =
        DatabaseService::instance().run([=] { PurchaseService::instance().reportLoss(purchaseId, damagedQty); });
    co_await future;
    if (self)
        co_await followed();
}

QCoro::Task<> PurchaseProvider::setExpiryDate(qint64 purchaseId, QString expiryDate)
{
    QPointer<PurchaseProvider> self(this);
    // The lot and the return log follow the write's notice (see follow()).
    auto future =
        DatabaseService::instance().run([=] { PurchaseService::instance().setExpiryDate(purchaseId, expiryDate); });
    co_await future;
    if (self)
        co_await followed();
}

QCoro::Task<std::pair<QList<Suggestion>, StockSettings>> PurchaseProvider::suggestions()
{
    auto future = DatabaseService::instance().run([] {
        // Read in the same store call as the suggestions, so the caller gets the very settings
        // they were computed with.
        const StockSettings settings = PurchaseService::instance().stockSettings();
        return std::pair{SuggestionService::instance().getSuggestions(QDate::currentDate(), settings), settings};
    });
    co_return co_await future;
}

QCoro::Task<QList<Purchase>> PurchaseProvider::createSuggestedPurchases(QList<ConvertLine> lines)
{
    const qint64 createdBy = Providers::auth().signedInId();
    QPointer<PurchaseProvider> self(this);
    // Taken once, so all the lots bear the same date even if the store call runs after midnight.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    auto future = DatabaseService::instance().run(
        [=] { return SuggestionService::instance().createPurchases(lines, today, createdBy); });
    QList<Purchase> lots = co_await future;
    // In the archived view nothing is inserted, yet the caller still gets the new lots.
    if (self)
        includeLots(lots);
    co_return lots;
}

QFuture<QByteArray> PurchaseProvider::suggestionsPdf(const QList<Suggestion> &lines) const
{
    // The lambda holds its own copy of the lines, so the caller may change or drop its list while
    // the document is built.
    return DocumentBuild::start([lines](const std::optional<Business> &business, const PdfProgress &progress) {
        return PdfService::instance().generateSuggestedPurchases(lines, business, progress);
    });
}

// Asks the store afresh and leaves settings_ untouched.
QCoro::Task<StockSettings> PurchaseProvider::stockSettings()
{
    auto future = DatabaseService::instance().run([] { return PurchaseService::instance().stockSettings(); });
    co_return co_await future;
}

QCoro::Task<> PurchaseProvider::setStockSettings(StockSettings settings)
{
    Providers::auth().requireAdmin();
    auto future =
        DatabaseService::instance().run([settings] { PurchaseService::instance().setStockSettings(settings); });
    QPointer<PurchaseProvider> self(this);
    // A failed save throws here, so settings_ keeps the values last read or saved.
    co_await future;
    if (self) {
        settings_ = settings;
        emit changed();
    }
}

void PurchaseProvider::includeLots(const QList<Purchase> &lots)
{
    // New lots are open: they do not belong in the archived view. Each stands on top, as if
    // recorded one after another: the last first.
    if (showArchived_)
        return;
    dropListed(lots);
    lots_.insert(0, QList<Purchase>(lots.crbegin(), lots.crend()));
}

void PurchaseProvider::dropListed(const QList<Purchase> &lots)
{
    // The write's notice may have listed them already, in date order.
    QSet<qint64> ids;
    for (const Purchase &lot : lots)
        ids.insert(lot.id);
    for (qsizetype row = lots_.rows().size() - 1; row >= 0; --row)
        if (ids.contains(lots_.rows().at(row).id))
            lots_.removeAt(row);
}

QCoro::Task<std::optional<int>> PurchaseProvider::shelfLifeDays(qint64 itemId)
{
    auto future =
        DatabaseService::instance().run([itemId] { return PurchaseService::instance().shelfLifeDays(itemId); });
    co_return co_await future;
}

QCoro::Task<QList<Sale>> PurchaseProvider::salesOfLot(qint64 purchaseId)
{
    auto future =
        DatabaseService::instance().run([purchaseId] { return SaleService::instance().getSales(purchaseId); });
    co_return co_await future;
}

QFuture<QByteArray> PurchaseProvider::purchaseSummaryPdf() const
{
    return DocumentBuild::start(
        [lots = lots_.rows()](const std::optional<Business> &business, const PdfProgress &progress) {
            return PdfService::instance().generateConsolidatedPurchases(lots, business, progress);
        });
}
