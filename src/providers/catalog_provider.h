#pragma once

#include "models/item.h"
#include "models/item_code.h"
#include "models/label.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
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

    // The further codes of the active items, read with the items.
    const QList<ItemCode> &itemCodes() const { return codes_; }
    QList<ItemCode> codesOf(qint64 itemId) const;
    // Admins only; the store refuses a code any item has and a wrong check digit.
    QCoro::Task<ItemCode> addItemCode(qint64 itemId, QString code, double packQty);
    QCoro::Task<> removeItemCode(qint64 codeId);
    // Gives the items without a code the shop's next in-store EAN-13s; the number of items given one.
    QCoro::Task<int> makeCodes(QList<qint64> itemIds);

    // A new in-store EAN-13 for an item form to show; the save checks it is still free.
    QCoro::Task<QString> proposeInStoreCode();

    // The pattern of codes with a weight or price ("2 IIIII WWWWW C"), read at load; empty for none.
    QString weighedPattern() const { return weighedPattern_; }
    QCoro::Task<> setWeighedPattern(QString pattern);

    // Whether `text` is to be read as a scanned code: an item's own or further code, one of the
    // weighed pattern's form, or a 12- or 13-digit code (a wrong check digit is refused by the lookup).
    bool mayBeCode(const QString &text) const;
    // The item and quantity a scanned code adds, or why it adds nothing, from the lists held (as
    // the store would answer). Nothing when the store must be asked: a code with a price.
    std::optional<ScannedCode> heldCode(const QString &code) const;
    // The item and quantity a scanned code adds, or why it adds nothing, from the store.
    QCoro::Task<ScannedCode> lookupCode(QString code);

    // The labels asked for, built off the window's thread (the records read on the store
    // thread first); cancelling the future stops the build.
    QFuture<QByteArray> buildLabels(QList<LabelRequest> requests, QString layoutKey, int firstPosition, int dpi);

signals:
    void changed();

private:
    QList<Item> items_;
    QList<ItemCode> codes_;
    QString weighedPattern_;
    bool isLoaded_ = false;
};
