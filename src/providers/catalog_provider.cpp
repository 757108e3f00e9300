#include "providers/catalog_provider.h"

#include "services/catalog_service.h"
#include "services/database_service.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

CatalogProvider::CatalogProvider(QObject *parent) : QObject(parent) {}

QCoro::Task<> CatalogProvider::load()
{
    QPointer<CatalogProvider> self(this);
    QList<Item> items = co_await DatabaseService::instance().run([] { return CatalogService::instance().getItems(); });
    if (!self)
        co_return;
    items_ = std::move(items);
    isLoaded_ = true;
    emit changed();
}

QCoro::Task<Item> CatalogProvider::addItem(QString name, QString description, QString unit, double profitMargin)
{
    QPointer<CatalogProvider> self(this);
    const Item item = co_await DatabaseService::instance().run([=] {
        return CatalogService::instance().createItem(name, description, unit, profitMargin);
    });
    if (self) {
        items_.prepend(item);
        // Plain code-unit order, as the store's own: upper-case before lower-case.
        std::stable_sort(items_.begin(), items_.end(), [](const Item &a, const Item &b) { return a.name < b.name; });
        emit changed();
    }
    co_return item;
}

QCoro::Task<> CatalogProvider::editItem(qint64 id, QString name, QString description, QString unit,
                                        double profitMargin)
{
    QPointer<CatalogProvider> self(this);
    co_await DatabaseService::instance().run(
        [=] { CatalogService::instance().updateItem(id, name, description, unit, profitMargin); });
    if (self)
        co_await load();
}

QCoro::Task<> CatalogProvider::deactivateItem(qint64 id)
{
    QPointer<CatalogProvider> self(this);
    co_await DatabaseService::instance().run([id] { CatalogService::instance().deactivateItem(id); });
    if (!self)
        co_return;
    items_.removeIf([id](const Item &item) { return item.id == id; });
    emit changed();
}
