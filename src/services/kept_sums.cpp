#include "services/kept_sums.h"

#include "services/kept_totals.h"
#include "services/store_connection.h"

#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// A lot's sold quantity is net of what buyers brought back of it (see KeptSums::lotSoldSql).
const QString SoldOf = KeptSums::lotSoldSql(u"%1"_s);
const QString ReturnedOf = u"(SELECT COALESCE(SUM(return_qty), 0.0) FROM purchase_returns WHERE purchase_id = %1)"_s;

// The kept row of lot `ref` (NEW or OLD), written only when it is archived.
QString keepLot(const QString &ref)
{
    const QString id = ref + u".id"_s;
    return u"INSERT OR REPLACE INTO archived_lot_sums (purchase_id, item_id, quantity, sold_qty, return_qty, "
           "loss_qty) SELECT %1, %2.item_id, %2.quantity, "_s.arg(id, ref) +
           SoldOf.arg(id) + u", "_s + ReturnedOf.arg(id) + u", %1.loss_qty WHERE %1.is_archived = 1;"_s.arg(ref);
}

QString resum(const QString &column, const QString &sum, const QString &lot)
{
    return u"UPDATE archived_lot_sums SET %1 = %2 WHERE purchase_id = %3;"_s.arg(column, sum.arg(lot), lot);
}

QString resumItem(const QString &item)
{
    return u"INSERT OR REPLACE INTO archived_item_sums (item_id, quantity, sold_qty, return_qty, loss_qty) "
           "SELECT %1, COALESCE(SUM(quantity), 0.0), COALESCE(SUM(sold_qty), 0.0), COALESCE(SUM(return_qty), 0.0), "
           "COALESCE(SUM(loss_qty), 0.0) FROM archived_lot_sums WHERE item_id = %1;"_s.arg(item);
}

// The totals of the items that `items` (a query giving a column `id`) lists, over all their lots
// and their sales without a lot: archived lots from their kept sums, open ones (a few per item)
// added up. Run after the archived sums of the same write are up to date.
QString resumStock(const QString &items)
{
    const QString openLots = u"FROM purchases p WHERE p.item_id = x.id AND p.is_archived = 0)"_s;
    return u"INSERT OR REPLACE INTO item_stock_sums (item_id, quantity, sold_qty, return_qty, loss_qty) SELECT x.id, "
           "COALESCE(k.quantity, 0.0) + (SELECT COALESCE(SUM(p.quantity), 0.0) "_s +
           openLots + u", COALESCE(k.sold_qty, 0.0) + (SELECT COALESCE(SUM("_s + SoldOf.arg(u"p.id"_s) + u"), 0.0) "_s +
           openLots +
           u" + (SELECT COALESCE(SUM(quantity), 0.0) FROM sales WHERE item_id = x.id AND purchase_id IS NULL), "
           "COALESCE(k.return_qty, 0.0) + (SELECT COALESCE(SUM("_s +
           ReturnedOf.arg(u"p.id"_s) + u"), 0.0) "_s + openLots +
           u", COALESCE(k.loss_qty, 0.0) + (SELECT COALESCE(SUM(p.loss_qty), 0.0) "_s + openLots + u" FROM ("_s +
           items + u") x LEFT JOIN archived_item_sums k ON k.item_id = x.id WHERE x.id IS NOT NULL;"_s;
}

// The item of a row of sales or purchase_returns (`ref` is NEW or OLD) and the item of its lot:
// stock counts a lot's sales and returns for the lot's item.
QString itemsOf(const QString &ref)
{
    return u"SELECT %1.item_id AS id UNION SELECT item_id FROM purchases WHERE id = %1.purchase_id"_s.arg(ref);
}

struct Trigger
{
    QString name;
    QString event;
    QString body;
};

QList<Trigger> triggers()
{
    const QString oldLot = u"OLD.purchase_id"_s;
    const QString newLot = u"NEW.purchase_id"_s;
    const QString both = itemsOf(u"OLD"_s) + u" UNION "_s + itemsOf(u"NEW"_s);
    const QStringList inserted{u"NEW"_s}, updated{u"OLD"_s, u"NEW"_s}, deleted{u"OLD"_s};
    return {
        {u"kept_sums_purchase_insert"_s, u"AFTER INSERT ON purchases"_s,
         keepLot(u"NEW"_s) + resumStock(u"SELECT NEW.item_id AS id"_s) + KeptTotals::afterPurchase(inserted)},
        {u"kept_sums_purchase_update"_s,
         u"AFTER UPDATE OF id, item_id, quantity, loss_qty, is_archived, purchase_date, purchase_price ON purchases"_s,
         u"DELETE FROM archived_lot_sums WHERE purchase_id = OLD.id;"_s + keepLot(u"NEW"_s) +
             resumStock(u"SELECT OLD.item_id AS id UNION SELECT NEW.item_id"_s) + KeptTotals::afterPurchase(updated)},
        {u"kept_sums_purchase_delete"_s, u"AFTER DELETE ON purchases"_s,
         u"DELETE FROM archived_lot_sums WHERE purchase_id = OLD.id;"_s + resumStock(u"SELECT OLD.item_id AS id"_s) +
             KeptTotals::afterPurchase(deleted)},
        {u"kept_sums_sale_insert"_s, u"AFTER INSERT ON sales"_s,
         resum(u"sold_qty"_s, SoldOf, newLot) + resumStock(itemsOf(u"NEW"_s)) + KeptTotals::afterSale(inserted)},
        {u"kept_sums_sale_update"_s,
         u"AFTER UPDATE OF quantity, purchase_id, item_id, sale_date, sale_price_per_unit, purchase_price_ref, "
         "transaction_id, amount_paise, taxable_paise, cgst_paise, sgst_paise, igst_paise ON sales"_s,
         resum(u"sold_qty"_s, SoldOf, oldLot) + resum(u"sold_qty"_s, SoldOf, newLot) + resumStock(both) +
             KeptTotals::afterSale(updated)},
        {u"kept_sums_sale_delete"_s, u"AFTER DELETE ON sales"_s,
         resum(u"sold_qty"_s, SoldOf, oldLot) + resumStock(itemsOf(u"OLD"_s)) + KeptTotals::afterSale(deleted)},
        {u"kept_sums_return_insert"_s, u"AFTER INSERT ON purchase_returns"_s,
         resum(u"return_qty"_s, ReturnedOf, newLot) + resumStock(itemsOf(u"NEW"_s))},
        {u"kept_sums_return_update"_s, u"AFTER UPDATE OF return_qty, purchase_id, item_id ON purchase_returns"_s,
         resum(u"return_qty"_s, ReturnedOf, oldLot) + resum(u"return_qty"_s, ReturnedOf, newLot) + resumStock(both)},
        {u"kept_sums_return_delete"_s, u"AFTER DELETE ON purchase_returns"_s,
         resum(u"return_qty"_s, ReturnedOf, oldLot) + resumStock(itemsOf(u"OLD"_s))},
        {u"kept_sums_buyer_return_insert"_s, u"AFTER INSERT ON sale_return_lines"_s,
         resum(u"sold_qty"_s, SoldOf, newLot) + resumStock(itemsOf(u"NEW"_s)) + KeptTotals::afterSaleReturn(inserted)},
        {u"kept_sums_buyer_return_delete"_s, u"AFTER DELETE ON sale_return_lines"_s,
         resum(u"sold_qty"_s, SoldOf, oldLot) + resumStock(itemsOf(u"OLD"_s)) + KeptTotals::afterSaleReturn(deleted)},
        {u"kept_sums_lot_insert"_s, u"AFTER INSERT ON archived_lot_sums"_s, resumItem(u"NEW.item_id"_s)},
        {u"kept_sums_lot_update"_s, u"AFTER UPDATE ON archived_lot_sums"_s,
         resumItem(u"OLD.item_id"_s) + resumItem(u"NEW.item_id"_s)},
        {u"kept_sums_lot_delete"_s, u"AFTER DELETE ON archived_lot_sums"_s, resumItem(u"OLD.item_id"_s)},
    };
}

QString createSql(const Trigger &t)
{
    return u"CREATE TRIGGER "_s + t.name + u' ' + t.event + u" FOR EACH ROW BEGIN "_s + t.body + u" END"_s;
}

} // namespace

QString KeptSums::lotSoldSql(const QString &lot)
{
    return u"((SELECT COALESCE(SUM(quantity), 0.0) FROM sales WHERE purchase_id = %1) - "
           "(SELECT COALESCE(SUM(quantity), 0.0) FROM sale_return_lines WHERE purchase_id = %1))"_s.arg(lot);
}

bool KeptSums::triggersAreCurrent(StoreConnection &db, const QHash<QString, QString> &sqlByName)
{
    QStringList names;
    for (auto it = sqlByName.cbegin(); it != sqlByName.cend(); ++it)
        names.append(u'\'' + it.key() + u'\'');
    qsizetype current = 0;
    db.forEachRow(u"SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name IN ("_s + names.join(u", "_s) +
                      u')',
                  {}, [&](const Row &row) {
                      if (sqlByName.value(row.toText(u"name"_s)) == row.toText(u"sql"_s))
                          ++current;
                  });
    return current == sqlByName.size();
}

void KeptSums::ensure(StoreConnection &db)
{
    // Up to date when every trigger is there exactly as this build writes it; a store written
    // before the kept sums, or by a build that kept fewer, is rebuilt.
    const QList<Trigger> all = triggers();
    QHash<QString, QString> wanted;
    for (const Trigger &t : all)
        wanted.insert(t.name, createSql(t));
    if (triggersAreCurrent(db, wanted))
        return;

    StoreConnection::Transaction transaction(db, /*exclusive=*/true);
    for (const Trigger &t : all)
        db.execute(u"DROP TRIGGER IF EXISTS "_s + t.name);
    db.execute(u"CREATE TABLE IF NOT EXISTS archived_lot_sums (purchase_id INTEGER PRIMARY KEY, "
               "item_id INTEGER NOT NULL, quantity REAL NOT NULL, sold_qty REAL NOT NULL, "
               "return_qty REAL NOT NULL, loss_qty REAL NOT NULL)"_s);
    // Covers the per-item sums.
    db.execute(u"CREATE INDEX IF NOT EXISTS idx_als_item ON archived_lot_sums "
               "(item_id, quantity, sold_qty, return_qty, loss_qty)"_s);
    db.execute(u"CREATE TABLE IF NOT EXISTS archived_item_sums (item_id INTEGER PRIMARY KEY, "
               "quantity REAL NOT NULL, sold_qty REAL NOT NULL, return_qty REAL NOT NULL, loss_qty REAL NOT NULL)"_s);
    db.execute(u"CREATE TABLE IF NOT EXISTS item_stock_sums (item_id INTEGER PRIMARY KEY, "
               "quantity REAL NOT NULL, sold_qty REAL NOT NULL, return_qty REAL NOT NULL, loss_qty REAL NOT NULL)"_s);
    // An item's sales without a lot, read when its totals are put together (its open lots have
    // idx_pur_open_item).
    db.execute(u"CREATE INDEX IF NOT EXISTS idx_sale_unlotted ON sales (item_id, quantity) "
               "WHERE purchase_id IS NULL"_s);
    db.execute(u"DELETE FROM archived_lot_sums"_s);
    db.execute(u"DELETE FROM archived_item_sums"_s);
    db.execute(u"DELETE FROM item_stock_sums"_s);
    db.execute(u"INSERT INTO archived_lot_sums (purchase_id, item_id, quantity, sold_qty, return_qty, loss_qty) "
               "SELECT p.id, p.item_id, p.quantity, "_s +
               SoldOf.arg(u"p.id"_s) + u", "_s + ReturnedOf.arg(u"p.id"_s) +
               u", p.loss_qty FROM purchases p WHERE p.is_archived = 1"_s);
    db.execute(u"INSERT INTO archived_item_sums (item_id, quantity, sold_qty, return_qty, loss_qty) "
               "SELECT item_id, SUM(quantity), SUM(sold_qty), SUM(return_qty), SUM(loss_qty) "
               "FROM archived_lot_sums GROUP BY item_id"_s);
    db.execute(resumStock(u"SELECT id FROM items"_s));
    KeptTotals::rebuild(db);
    for (const Trigger &t : all)
        db.execute(createSql(t));
    transaction.commit();
}
