#pragma once

#include "models/item.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <functional>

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
    QCoro::Task<Item> addItem(const QString &name, const QString &description, const QString &unit,
                              double profitMargin);
    QCoro::Task<> editItem(qint64 id, const QString &name, const QString &description, const QString &unit,
                           double profitMargin);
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
