#include "providers/purchase_provider.h"

#include "providers/auth_provider.h"
#include "providers/document_build.h"
#include "services/database_service.h"
#include "services/pdf_service.h"
#include "services/purchase_service.h"
#include "services/sale_service.h"
#include "services/suggestion_service.h"

#include <QCoroFuture>
#include <QPointer>
#include <QScopeGuard>

PurchaseProvider::PurchaseProvider(QObject *parent) : QObject(parent) {}

namespace {
struct Lists
{
    QList<Purchase> purchases;
    QList<PurchaseReturn> returns;
    StockSettings settings;
};

Lists fetchLists(bool archived, int limit = NoLimit)
{
    auto &service = PurchaseService::instance();
    Lists lists;
    lists.settings = service.stockSettings();
    lists.purchases = service.getPurchases(archived, limit);
    lists.returns = service.getReturns(limit);
    return lists;
}
} // namespace

// Every operation awaits one store call that writes and reads back together; none awaits
// another task, so the views can await these without nesting tasks in tasks.
QCoro::Task<> PurchaseProvider::load()
{
    QPointer<PurchaseProvider> self(this);
    const bool archived = showArchived_;
    // A load while another runs reads the whole lists at once: its read is queued now, behind
    // the other's, and sees every write made before this call.
    const bool firstScreen = !isLoaded_ && loads_ == 0;
    ++loads_;
    const auto done = qScopeGuard([self] {
        if (self)
            --self->loads_;
    });
    if (firstScreen) {
        Lists first = co_await DatabaseService::instance().run(
            [archived] { return fetchLists(archived, FirstScreenRows); });
        if (!self)
            co_return;
        apply(archived, std::move(first.purchases), std::move(first.returns), first.settings, /*complete=*/false);
    }
    Lists lists = co_await DatabaseService::instance().run([archived] { return fetchLists(archived); });
    if (self)
        apply(archived, std::move(lists.purchases), std::move(lists.returns), lists.settings);
}

void PurchaseProvider::apply(bool archived, QList<Purchase> purchases, QList<PurchaseReturn> returns,
                             const StockSettings &settings, bool complete)
{
    settings_ = settings;
    // The switch moved while this ran: the load it started brings the right lots.
    const bool current = archived == showArchived_;
    if (current) {
        purchases_ = std::move(purchases);
        newLots_.clear();
        complete_ = complete;
        // Loaded once the whole lists are in; a first screen alone is read again on the next visit.
        isLoaded_ = isLoaded_ || complete;
    }
    if (current || complete)
        returns_ = std::move(returns);
    emit changed();
}

QCoro::Task<> PurchaseProvider::setShowArchived(bool archived)
{
    if (archived == showArchived_)
        co_return;
    showArchived_ = archived;
    QPointer<PurchaseProvider> self(this);
    ++switching_;
    emit changed();
    // The switch ends however the read ends, failure included.
    auto switched = qScopeGuard([self] {
        if (self) {
            --self->switching_;
            emit self->changed();
        }
    });
    // The other lots' first screen ends the switch; the rest follows.
    Lists first = co_await DatabaseService::instance().run([archived] { return fetchLists(archived, FirstScreenRows); });
    if (!self)
        co_return;
    --switching_;
    switched.dismiss();
    apply(archived, std::move(first.purchases), std::move(first.returns), first.settings, /*complete=*/false);
    // Until the whole lists are in, a later visit reads them again.
    auto incomplete = qScopeGuard([self] {
        if (self && !self->complete_)
            self->isLoaded_ = false;
    });
    Lists lists = co_await DatabaseService::instance().run([archived] { return fetchLists(archived); });
    if (self)
        apply(archived, std::move(lists.purchases), std::move(lists.returns), lists.settings);
}

QCoro::Task<Purchase> PurchaseProvider::addPurchase(qint64 itemId, QString notes, QString purchaseDate,
                                                    QString supplier, double pricePerUnit, double quantity,
                                                    QString expiryDate)
{
    const qint64 createdBy = Providers::auth().signedInId();
    QPointer<PurchaseProvider> self(this);
    // A purchase changes no return: the return log stays as it is.
    auto future = DatabaseService::instance().run([=] {
        return PurchaseService::instance().addPurchase(createdBy, itemId, notes, purchaseDate, supplier, pricePerUnit,
                                                       quantity, expiryDate);
    });
    Purchase purchase = co_await future;
    if (self) {
        // A new lot is open: it does not belong in the archived view.
        if (!showArchived_) {
            purchases_.prepend(purchase);
            newLots_.insert(purchase.id);
        }
        emit changed();
    }
    co_return purchase;
}

QCoro::Task<> PurchaseProvider::addReturn(qint64 itemId, qint64 purchaseId, QString reason,
                                          QString returnDate, double returnQty)
{
    const qint64 returnedBy = Providers::auth().signedInId();
    QPointer<PurchaseProvider> self(this);
    const bool archived = showArchived_;
    auto future = DatabaseService::instance().run([=] {
        PurchaseService::instance().addReturn(itemId, purchaseId, reason, returnDate, returnedBy, returnQty);
        return fetchLists(archived);
    });
    Lists lists = co_await future;
    if (self)
        apply(archived, std::move(lists.purchases), std::move(lists.returns), lists.settings);
}

QCoro::Task<> PurchaseProvider::reportLoss(qint64 purchaseId, double damagedQty)
{
    QPointer<PurchaseProvider> self(this);
    const bool archived = showArchived_;
    auto future = DatabaseService::instance().run([=] {
        PurchaseService::instance().reportLoss(purchaseId, damagedQty);
        return fetchLists(archived);
    });
    Lists lists = co_await future;
    if (self)
        apply(archived, std::move(lists.purchases), std::move(lists.returns), lists.settings);
}

QCoro::Task<> PurchaseProvider::setExpiryDate(qint64 purchaseId, QString expiryDate)
{
    QPointer<PurchaseProvider> self(this);
    const bool archived = showArchived_;
    auto future = DatabaseService::instance().run([=] {
        PurchaseService::instance().setExpiryDate(purchaseId, expiryDate);
        return fetchLists(archived);
    });
    Lists lists = co_await future;
    if (self)
        apply(archived, std::move(lists.purchases), std::move(lists.returns), lists.settings);
}

QCoro::Task<std::pair<QList<Suggestion>, StockSettings>> PurchaseProvider::suggestions()
{
    auto future = DatabaseService::instance().run([] {
        const StockSettings settings = PurchaseService::instance().stockSettings();
        return std::pair{SuggestionService::instance().getSuggestions(QDate::currentDate(), settings), settings};
    });
    co_return co_await future;
}

QCoro::Task<QList<Purchase>> PurchaseProvider::createSuggestedPurchases(QList<ConvertLine> lines)
{
    const qint64 createdBy = Providers::auth().signedInId();
    QPointer<PurchaseProvider> self(this);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    auto future = DatabaseService::instance().run(
        [=] { return SuggestionService::instance().createPurchases(lines, today, createdBy); });
    QList<Purchase> lots = co_await future;
    if (self)
        includeLots(lots);
    co_return lots;
}

QFuture<QByteArray> PurchaseProvider::suggestionsPdf(const QList<Suggestion> &lines) const
{
    return DocumentBuild::start([lines](const std::optional<Business> &business, const PdfProgress &progress) {
        return PdfService::instance().generateSuggestedPurchases(lines, business, progress);
    });
}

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
    co_await future;
    if (self) {
        settings_ = settings;
        emit changed();
    }
}

void PurchaseProvider::includeLots(const QList<Purchase> &lots)
{
    if (lots.isEmpty())
        return;
    // New lots are open: they do not belong in the archived view.
    if (!showArchived_)
        for (const Purchase &lot : lots)
            purchases_.prepend(lot);
    emit changed();
}

QCoro::Task<QList<Sale>> PurchaseProvider::salesOfLot(qint64 purchaseId)
{
    auto future = DatabaseService::instance().run([purchaseId] { return SaleService::instance().getSales(purchaseId); });
    co_return co_await future;
}

QFuture<QByteArray> PurchaseProvider::purchaseSummaryPdf() const
{
    return DocumentBuild::start([lots = purchases_](const std::optional<Business> &business, const PdfProgress &progress) {
        return PdfService::instance().generateConsolidatedPurchases(lots, business, progress);
    });
}
