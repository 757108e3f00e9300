#include "providers/catalog_provider.h"

#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/catalog_service.h"
#include "services/database_service.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

CatalogProvider::CatalogProvider(QObject *parent) : QObject(parent) {}

QCoro::Task<> CatalogProvider::load()
{
    QPointer<CatalogProvider> self(this);
    auto future = DatabaseService::instance().run([] { return CatalogService::instance().getItems(); });
    QList<Item> items = co_await future;
    if (!self)
        co_return;
    items_ = std::move(items);
    isLoaded_ = true;
    emit changed();
}

QCoro::Task<Item> CatalogProvider::addItem(ItemFields fields)
{
    QPointer<CatalogProvider> self(this);
    auto future = DatabaseService::instance().run([fields] { return CatalogService::instance().createItem(fields); });
    const Item item = co_await future;
    if (self) {
        items_.prepend(item);
        // Plain code-unit order, as the store's own: upper-case before lower-case.
        std::stable_sort(items_.begin(), items_.end(), [](const Item &a, const Item &b) { return a.name < b.name; });
        emit changed();
    }
    co_return item;
}

QCoro::Task<> CatalogProvider::editItem(qint64 id, ItemFields fields)
{
    Providers::auth().requireAdmin();
    // The update and the reload in one store call; only futures are awaited here, so callers
    // can await this task without a chain of nested tasks.
    QPointer<CatalogProvider> self(this);
    auto future = DatabaseService::instance().run([id, fields] {
        auto &service = CatalogService::instance();
        service.updateItem(id, fields);
        return service.getItems();
    });
    QList<Item> items = co_await future;
    if (!self)
        co_return;
    items_ = std::move(items);
    isLoaded_ = true;
    emit changed();
}

QCoro::Task<> CatalogProvider::deactivateItem(qint64 id)
{
    Providers::auth().requireAdmin();
    QPointer<CatalogProvider> self(this);
    auto future = DatabaseService::instance().run([id] { CatalogService::instance().deactivateItem(id); });
    co_await future;
    if (!self)
        co_return;
    items_.removeIf([id](const Item &item) { return item.id == id; });
    emit changed();
}

QCoro::Task<ImportResult> CatalogProvider::importItems(const QList<NewItem> &itemsRef, std::function<void(int)> progress)
{
    Providers::auth().requireAdmin();
    const QList<NewItem> items = itemsRef;
    QPointer<CatalogProvider> self(this);
    // Reported from the store thread, shown on this one while the holder lives.
    auto onProgress = [self, progress](int done) {
        if (!progress)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, progress, done] {
                if (self)
                    progress(done);
            },
            Qt::QueuedConnection);
    };
    auto future = DatabaseService::instance().run([items, onProgress] {
        auto &service = CatalogService::instance();
        const ImportResult result = service.importItems(items, onProgress);
        return std::pair{result, service.getItems()};
    });
    auto [result, list] = co_await future;
    if (self) {
        items_ = std::move(list);
        isLoaded_ = true;
        emit changed();
    }
    co_return result;
}

std::optional<Item> CatalogProvider::itemWithCode(const QString &rawCode) const
{
    const QString code = rawCode.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    for (const Item &item : items_)
        if (item.code.compare(code, Qt::CaseInsensitive) == 0)
            return item;
    return std::nullopt;
}
