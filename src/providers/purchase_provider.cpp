#include "providers/purchase_provider.h"

#include "services/database_service.h"
#include "services/purchase_service.h"

#include <QCoroFuture>
#include <QPointer>

PurchaseProvider::PurchaseProvider(QObject *parent) : QObject(parent) {}

QCoro::Task<> PurchaseProvider::load()
{
    QPointer<PurchaseProvider> self(this);
    const bool archived = showArchived_;
    auto [purchases, returns] = co_await DatabaseService::instance().run([archived] {
        auto &service = PurchaseService::instance();
        auto lots = service.getPurchases(archived);
        return std::pair{std::move(lots), service.getReturns()};
    });
    if (!self)
        co_return;
    // The switch moved while this ran: the load it started brings the right lots.
    if (archived == showArchived_)
        purchases_ = std::move(purchases);
    returns_ = std::move(returns);
    isLoaded_ = true;
    emit changed();
}

QCoro::Task<> PurchaseProvider::setShowArchived(bool archived)
{
    if (archived == showArchived_)
        co_return;
    showArchived_ = archived;
    co_await load();
}

QCoro::Task<Purchase> PurchaseProvider::addPurchase(qint64 createdBy, qint64 itemId, QString notes,
                                                    QString purchaseDate, QString supplier, double pricePerUnit,
                                                    double quantity)
{
    QPointer<PurchaseProvider> self(this);
    auto [purchase, returns] = co_await DatabaseService::instance().run([=] {
        auto &service = PurchaseService::instance();
        Purchase p = service.addPurchase(createdBy, itemId, notes, purchaseDate, supplier, pricePerUnit, quantity);
        return std::pair{p, service.getReturns()};
    });
    if (self) {
        // A new lot is open: it does not belong in the archived view.
        if (!showArchived_)
            purchases_.prepend(purchase);
        returns_ = std::move(returns);
        emit changed();
    }
    co_return purchase;
}

QCoro::Task<> PurchaseProvider::addReturn(qint64 itemId, qint64 purchaseId, QString reason, QString returnDate,
                                          qint64 returnedBy, double returnQty)
{
    QPointer<PurchaseProvider> self(this);
    co_await DatabaseService::instance().run([=] {
        PurchaseService::instance().addReturn(itemId, purchaseId, reason, returnDate, returnedBy, returnQty);
    });
    if (self)
        co_await load();
}

QCoro::Task<> PurchaseProvider::reportLoss(qint64 purchaseId, double damagedQty)
{
    QPointer<PurchaseProvider> self(this);
    co_await DatabaseService::instance().run(
        [=] { PurchaseService::instance().reportLoss(purchaseId, damagedQty); });
    if (self)
        co_await load();
}
