#include "providers/buyer_provider.h"

#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/buyer_service.h"
#include "services/database_service.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

BuyerProvider::BuyerProvider(QObject *parent) : QObject(parent)
{
}

QCoro::Task<> BuyerProvider::load()
{
    QPointer<BuyerProvider> self(this);
    auto future = DatabaseService::instance().run([] { return BuyerService::instance().getBuyers(); });
    QList<Buyer> buyers = co_await future;
    if (!self)
        co_return;
    buyers_ = std::move(buyers);
    isLoaded_ = true;
    emit changed();
}

QCoro::Task<Buyer> BuyerProvider::getOrCreate(QString name)
{
    QPointer<BuyerProvider> self(this);
    auto future = DatabaseService::instance().run([name] { return BuyerService::instance().getOrCreate(name); });
    const Buyer buyer = co_await future;
    if (self)
        include(buyer);
    co_return buyer;
}

QCoro::Task<Buyer> BuyerProvider::saveBuyer(std::optional<qint64> id, QString name, QString address, QString phone)
{
    Providers::auth().requireAdmin();
    QPointer<BuyerProvider> self(this);
    auto future = DatabaseService::instance().run(
        [=] { return BuyerService::instance().saveBuyer(id, name, address, phone); });
    const Buyer buyer = co_await future;
    if (self) {
        buyers_.removeIf([&](const Buyer &b) { return b.id == buyer.id; });
        buyers_.append(buyer);
        sortByName();
        emit changed();
    }
    co_return buyer;
}

QCoro::Task<> BuyerProvider::deleteBuyer(qint64 id)
{
    Providers::auth().requireAdmin();
    QPointer<BuyerProvider> self(this);
    auto future = DatabaseService::instance().run([id] { BuyerService::instance().deleteBuyer(id); });
    co_await future;
    if (!self)
        co_return;
    buyers_.removeIf([id](const Buyer &b) { return b.id == id; });
    emit changed();
}

bool BuyerProvider::include(const Buyer &buyer)
{
    const bool listed = std::any_of(buyers_.cbegin(), buyers_.cend(), [&](const Buyer &b) { return b.id == buyer.id; });
    if (listed)
        return false;
    buyers_.append(buyer);
    sortByName();
    emit changed();
    return true;
}

void BuyerProvider::sortByName()
{
    // Plain code-unit order, as the store's own: upper-case before lower-case.
    std::stable_sort(buyers_.begin(), buyers_.end(), [](const Buyer &a, const Buyer &b) { return a.name < b.name; });
}
