#include "services/kept_dues.h"

#include "services/kept_sums.h"
#include "services/store_connection.h"
#include "utils/money.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

struct Trigger
{
    QString name;
    QString event;
    QString when; // none: every row
    QString body;
};

// The buyer's two sums from their own rows (read through the partial and covering indexes).
QString resum(const QString &buyer)
{
    const QString paise = paiseSql(u"amount"_s);
    return u"INSERT OR REPLACE INTO buyer_dues_sums (buyer_id, credit_paise, paid_paise) SELECT %1, "
           "(SELECT COALESCE(SUM(%2), 0) FROM sale_payments WHERE buyer_id = %1 AND mode = 'credit') - "
           "(SELECT COALESCE(SUM(amount_paise), 0) FROM sale_return_refunds WHERE buyer_id = %1 AND mode = 'credit'), "
           "(SELECT COALESCE(SUM(%2), 0) FROM buyer_payments WHERE buyer_id = %1) "
           "WHERE %1 IS NOT NULL;"_s.arg(buyer, paise);
}

QList<Trigger> triggers()
{
    const QString both = resum(u"OLD.buyer_id"_s) + u' ' + resum(u"NEW.buyer_id"_s);
    return {
        {u"kept_dues_sale_insert"_s, u"AFTER INSERT ON sale_payments"_s, u"NEW.mode = 'credit'"_s,
         resum(u"NEW.buyer_id"_s)},
        {u"kept_dues_sale_update"_s, u"AFTER UPDATE OF mode, amount, buyer_id ON sale_payments"_s, {}, both},
        {u"kept_dues_sale_delete"_s, u"AFTER DELETE ON sale_payments"_s, u"OLD.mode = 'credit'"_s,
         resum(u"OLD.buyer_id"_s)},
        // A return of goods sold on credit lowers what the buyer owes.
        {u"kept_dues_refund_insert"_s, u"AFTER INSERT ON sale_return_refunds"_s, u"NEW.mode = 'credit'"_s,
         resum(u"NEW.buyer_id"_s)},
        {u"kept_dues_refund_delete"_s, u"AFTER DELETE ON sale_return_refunds"_s, u"OLD.mode = 'credit'"_s,
         resum(u"OLD.buyer_id"_s)},
        {u"kept_dues_paid_insert"_s, u"AFTER INSERT ON buyer_payments"_s, {}, resum(u"NEW.buyer_id"_s)},
        {u"kept_dues_paid_update"_s, u"AFTER UPDATE OF amount, buyer_id ON buyer_payments"_s, {}, both},
        {u"kept_dues_paid_delete"_s, u"AFTER DELETE ON buyer_payments"_s, {}, resum(u"OLD.buyer_id"_s)},
    };
}

QString createSql(const Trigger &t)
{
    return u"CREATE TRIGGER "_s + t.name + u' ' + t.event + u" FOR EACH ROW "_s
           + (t.when.isEmpty() ? QString() : u"WHEN "_s + t.when + u' ') + u"BEGIN "_s + t.body + u" END"_s;
}

} // namespace

void KeptDues::ensure(StoreConnection &db)
{
    const QList<Trigger> all = triggers();
    QHash<QString, QString> wanted;
    for (const Trigger &t : all)
        wanted.insert(t.name, createSql(t));
    if (KeptSums::triggersAreCurrent(db, wanted))
        return;

    StoreConnection::Transaction transaction(db, /*exclusive=*/true);
    for (const Trigger &t : all)
        db.execute(u"DROP TRIGGER IF EXISTS "_s + t.name);
    db.execute(u"CREATE TABLE IF NOT EXISTS buyer_dues_sums (buyer_id INTEGER PRIMARY KEY, "
               "credit_paise INTEGER NOT NULL, paid_paise INTEGER NOT NULL)"_s);
    db.execute(u"DELETE FROM buyer_dues_sums"_s);
    const QString paise = paiseSql(u"amount"_s);
    db.execute(u"INSERT INTO buyer_dues_sums (buyer_id, credit_paise, paid_paise) "
               "SELECT buyer_id, SUM(credit), SUM(paid) FROM ("
               "SELECT buyer_id, %1 AS credit, 0 AS paid FROM sale_payments "
               "WHERE mode = 'credit' AND buyer_id IS NOT NULL "
               "UNION ALL SELECT buyer_id, -amount_paise, 0 FROM sale_return_refunds "
               "WHERE mode = 'credit' AND buyer_id IS NOT NULL "
               "UNION ALL SELECT buyer_id, 0, %1 FROM buyer_payments) "
               "GROUP BY buyer_id"_s.arg(paise));
    for (const Trigger &t : all)
        db.execute(createSql(t));
    transaction.commit();
}
