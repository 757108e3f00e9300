#include "providers/catalog_provider.h"

#include "models/barcode.h"
#include "providers/auth_provider.h"
#include "providers/document_build.h"
#include "providers/providers.h"
#include "services/catalog_service.h"
#include "services/database_service.h"
#include "services/label_pdf.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

CatalogProvider::CatalogProvider(QObject *parent) : QObject(parent) {}

QCoro::Task<> CatalogProvider::load()
{
    QPointer<CatalogProvider> self(this);
    auto future = DatabaseService::instance().run([] {
        auto &service = CatalogService::instance();
        return std::tuple{service.getItems(), service.getItemCodes(), service.weighedPattern()};
    });
    auto [items, codes, pattern] = co_await future;
    if (!self)
        co_return;
    items_ = std::move(items);
    codes_ = std::move(codes);
    weighedPattern_ = pattern;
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

QList<ItemCode> CatalogProvider::codesOf(qint64 itemId) const
{
    QList<ItemCode> codes;
    for (const ItemCode &code : codes_)
        if (code.itemId == itemId)
            codes.append(code);
    return codes;
}

QCoro::Task<ItemCode> CatalogProvider::addItemCode(qint64 itemId, QString code, double packQty)
{
    Providers::auth().requireAdmin();
    QPointer<CatalogProvider> self(this);
    auto future = DatabaseService::instance().run(
        [itemId, code, packQty] { return CatalogService::instance().addItemCode(itemId, code, packQty); });
    const ItemCode added = co_await future;
    if (self) {
        codes_.append(added);
        emit changed();
    }
    co_return added;
}

QCoro::Task<> CatalogProvider::removeItemCode(qint64 codeId)
{
    Providers::auth().requireAdmin();
    QPointer<CatalogProvider> self(this);
    auto future = DatabaseService::instance().run([codeId] { CatalogService::instance().removeItemCode(codeId); });
    co_await future;
    if (!self)
        co_return;
    codes_.removeIf([codeId](const ItemCode &code) { return code.id == codeId; });
    emit changed();
}

QCoro::Task<int> CatalogProvider::makeCodes(QList<qint64> itemIds)
{
    Providers::auth().requireAdmin();
    QPointer<CatalogProvider> self(this);
    auto future = DatabaseService::instance().run([itemIds] { return CatalogService::instance().makeCodes(itemIds); });
    const QList<Item> changedItems = co_await future;
    if (self && !changedItems.isEmpty()) {
        for (const Item &item : changedItems)
            for (Item &held : items_)
                if (held.id == item.id)
                    held = item;
        emit changed();
    }
    co_return int(changedItems.size());
}

QCoro::Task<QString> CatalogProvider::proposeInStoreCode()
{
    auto future = DatabaseService::instance().run([] { return CatalogService::instance().proposeInStoreCode(); });
    co_return co_await future;
}

QCoro::Task<> CatalogProvider::setWeighedPattern(QString pattern)
{
    Providers::auth().requireAdmin();
    QPointer<CatalogProvider> self(this);
    auto future = DatabaseService::instance().run([pattern] { CatalogService::instance().setWeighedPattern(pattern); });
    co_await future;
    if (self)
        weighedPattern_ = pattern.trimmed();
}

bool CatalogProvider::mayBeCode(const QString &raw) const
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return false;
    if (itemWithCode(text) || isGtinShaped(text))
        return true;
    for (const ItemCode &code : codes_)
        if (code.code.compare(text, Qt::CaseInsensitive) == 0)
            return true;
    if (const auto pattern = WeighedPattern::parse(weighedPattern_)) {
        QString checkError;
        return pattern->read(text, &checkError) || !checkError.isEmpty();
    }
    return false;
}

std::optional<ScannedCode> CatalogProvider::heldCode(const QString &raw) const
{
    const QString text = raw.trimmed();
    const auto refused = [](const QString &error) { return ScannedCode{ScannedCode::Kind::None, {}, 0.0, error}; };
    if (const auto item = itemWithCode(text))
        return ScannedCode{ScannedCode::Kind::Main, *item, 1.0, {}};
    for (const ItemCode &code : codes_)
        if (code.code.compare(text, Qt::CaseInsensitive) == 0)
            for (const Item &item : items_)
                if (item.id == code.itemId)
                    return ScannedCode{ScannedCode::Kind::Pack, item, code.packQty, {}};
    if (const auto pattern = WeighedPattern::parse(weighedPattern_)) {
        QString checkError;
        if (const auto weighed = pattern->read(text, &checkError)) {
            // A price is read at the item's selling price, which the store works out.
            if (weighed->kind == WeighedCode::Kind::Price)
                return std::nullopt;
            std::optional<Item> item = itemWithCode(weighed->itemCode);
            if (const QString bare = QString::number(weighed->itemCode.toLongLong()); !item && bare != u"0")
                item = itemWithCode(bare);
            if (!item)
                return refused(u"No item with code %1"_s.arg(weighed->itemCode));
            if (const auto qty = quantityOfGrams(weighed->value, item->unit))
                return ScannedCode{ScannedCode::Kind::Weighed, *item, *qty, {}};
            return refused(u"%1 is sold by %2, not by weight"_s.arg(item->name, item->unit));
        }
        if (!checkError.isEmpty())
            return refused(checkError);
    }
    if (const QString error = barcodeError(text); !error.isEmpty())
        return refused(error);
    return refused(u"No item with code %1"_s.arg(text));
}

QCoro::Task<ScannedCode> CatalogProvider::lookupCode(QString code)
{
    auto future = DatabaseService::instance().run([code] { return CatalogService::instance().lookupCode(code); });
    co_return co_await future;
}

QFuture<QByteArray> CatalogProvider::buildLabels(QList<LabelRequest> requests, QString layoutKey, int firstPosition,
                                                 int dpi)
{
    return DocumentBuild::start(
        [requests, layoutKey, firstPosition, dpi](const std::optional<Business> &, const PdfProgress &progress) {
            // This worker waits for the store thread; the window waits for neither.
            const QList<LabelRecord> labels =
                DatabaseService::instance()
                    .run([requests] { return CatalogService::instance().labelRecords(requests); })
                    .result();
            return LabelPdf::build(labels, labelLayout(layoutKey), firstPosition, dpi, progress);
        });
}
