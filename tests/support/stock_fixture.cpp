#include "support/stock_fixture.h"

#include "services/database_service.h"

using namespace Qt::StringLiterals;

namespace StockFixture {

qint64 item(const QString &name, const QString &unit, double margin, bool active)
{
    return DatabaseService::instance().db().rawInsert(
        u"INSERT INTO items (name, description, unit, profit_margin, is_active, created_at, updated_at) "
        "VALUES (?, '', ?, ?, ?, 't', 't')"_s,
        {name, unit, margin, active ? 1 : 0});
}

qint64 purchase(qint64 itemId, double qty, double price, const QString &date, double loss, bool archived,
                qint64 userId)
{
    return DatabaseService::instance().db().rawInsert(
        u"INSERT INTO purchases (item_id, quantity, purchase_price, purchase_date, created_by, created_at, "
        "loss_qty, is_archived) VALUES (?, ?, ?, ?, ?, 't', ?, ?)"_s,
        {itemId, qty, price, date, userId, loss, archived ? 1 : 0});
}

qint64 sale(qint64 itemId, double qty, qint64 purchaseId, const QString &date, qint64 userId, double price)
{
    const QVariant lot = purchaseId > 0 ? QVariant(purchaseId) : QVariant();
    return DatabaseService::instance().db().rawInsert(
        u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, sale_date, "
        "receipt_number, transaction_id, sold_by, purchase_id, created_at) "
        "VALUES (?, ?, ?, 1, 0, ?, 'R', 'R', ?, ?, 't')"_s,
        {itemId, qty, price, date, userId, lot});
}

qint64 returnRow(qint64 purchaseId, qint64 itemId, double qty, const QString &date, qint64 userId)
{
    return DatabaseService::instance().db().rawInsert(
        u"INSERT INTO purchase_returns (purchase_id, item_id, return_qty, return_date, returned_by, created_at) "
        "VALUES (?, ?, ?, ?, ?, 't')"_s,
        {purchaseId, itemId, qty, date, userId});
}

void archivedLots(int count, int items, qint64 userId)
{
    StoreConnection &db = DatabaseService::instance().db();
    db.transaction([&](StoreConnection &tx) {
        const qint64 first = item(u"History item 001"_s);
        for (int i = 2; i <= items; ++i)
            item(u"History item %1"_s.arg(i, 3, 10, QChar(u'0')));
        tx.rawInsert(u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                     "INSERT INTO purchases (item_id, quantity, purchase_price, purchase_date, created_by, "
                     "created_at, loss_qty, is_archived) "
                     "SELECT ? + i % ?, 10, 5, date('2025-12-31', '-' || (i / ?) || ' days'), ?, 't', 10, 1 "
                     "FROM n"_s,
                     {count, first, items, items, userId});
    });
}

} // namespace StockFixture
