#pragma once

#include "models/item.h"
#include "models/item_code.h"
#include "models/label.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

// The item catalog. Synchronous: runs on the store thread inside DatabaseService::run.
class CatalogService final
{
public:
    static CatalogService &instance();

    // Active items by name.
    QList<Item> getItems();
    // These items, active or not (a sale's lines name items that may have been removed since).
    QList<Item> getItemsByIds(const QSet<qint64> &ids);
    // Both refuse a code of the wrong form or one another item has.
    Item createItem(const ItemFields &fields);
    void updateItem(qint64 id, const ItemFields &fields);
    // Items are never deleted: a removed item keeps its name taken and its history.
    void deactivateItem(qint64 id);

    // Creates the items in one transaction, each under its own savepoint: a row the store
    // refuses (a name or code already taken) is skipped and the others stay. `progress` is called on
    // the store thread with the number of rows done so far.
    ImportResult importItems(const QList<NewItem> &items, const std::function<void(int)> &progress = {});

    // Further codes of the active items, by item and code.
    QList<ItemCode> getItemCodes();
    // Refuses a code of the wrong form, a wrong check digit, a pack quantity of 0 or less, and a
    // code that any item has, as its own or a further code, whatever its case.
    ItemCode addItemCode(qint64 itemId, const QString &code, double packQty);
    void removeItemCode(qint64 codeId);
    // Gives each of the items that has no code the shop's next in-store EAN-13, skipping any
    // serial whose code is taken; the items changed, in the order given.
    QList<Item> makeCodes(const QList<qint64> &itemIds);

    // The code the next in-store serial gives that no item has; nothing is written.
    QString proposeInStoreCode();

    // The setting of the pattern of codes that carry a weight or a price; empty for none.
    static const QString WeighedPatternSetting;
    QString weighedPattern();
    void setWeighedPattern(const QString &pattern);

    // What a scanned code adds: an item's own code 1, a further code its pack, a code of the
    // weighed pattern its weight in the item's unit or the quantity its price buys at the item's
    // selling price. A wrong check digit, a code no item has, and a weight of an item not sold by
    // weight are refused with why.
    ScannedCode lookupCode(const QString &code);

    // The labels asked for, each request's count of them, in order: the item's selling price (its
    // fixed price, else its latest open lot's price by its margin), its MRP, and the use-by date
    // of the lot when one is named.
    QList<LabelRecord> labelRecords(const QList<LabelRequest> &requests);
    // The selling price of one unit of each item as a label prints it; none without a price.
    QHash<qint64, qint64> sellingPricesPaise(const QList<Item> &items);

private:
    CatalogService() = default;
};
