#pragma once

#include "models/item.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

// The active items, by name; the item pickers of every form read this list.
class CatalogProvider final : public QObject
{
    Q_OBJECT

public:
    explicit CatalogProvider(QObject *parent = nullptr);

    const QList<Item> &items() const { return items_; }
    bool isLoaded() const { return isLoaded_; }

    // Failures pass to the caller; the list stays as it was.
    QCoro::Task<> load();
    QCoro::Task<Item> addItem(ItemFields fields);
    QCoro::Task<> editItem(qint64 id, ItemFields fields);
    // The active item with this code whatever its case (a scan at the till), from the list held.
    std::optional<Item> itemWithCode(const QString &code) const;
    QCoro::Task<> deactivateItem(qint64 id);
    // Creates the items in one transaction; a name already taken is skipped, any other failure
    // keeps nothing. `progress` is called on this holder's thread with the rows done so far.
    QCoro::Task<ImportResult> importItems(const QList<NewItem> &items, std::function<void(int)> progress = {});

signals:
    void changed();

private:
    QList<Item> items_;
    bool isLoaded_ = false;
};
