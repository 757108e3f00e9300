#include "services/database_service.h"
#include "services/report_service.h"
#include "services/postgres_schema.h"
#include "support/temp_store.h"
#include "utils/money.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What a sale line charged: its kept amount, else quantity × rate rounded to paise.
QString amount(const QString &table = {})
{
    return u"COALESCE(%1amount_paise, %2)"_s.arg(table,
                                                 linePaiseSql(table + u"quantity"_s, table + u"sale_price_per_unit"_s));
}

QString taxable(const QString &table = {})
{
    return u"COALESCE(%1taxable_paise, %2)"_s.arg(table, amount(table));
}

QString gst(const QString &table = {})
{
    return u"(COALESCE(%1cgst_paise, 0) + COALESCE(%1sgst_paise, 0) + COALESCE(%1igst_paise, 0))"_s.arg(table);
}

// Every line of a buyer's return, dated by its return, with what it takes back of its sale line.
const QString ReturnLines = u"SELECT r.return_date AS day, l.item_id, l.quantity, l.refund_paise, l.taxable_paise, "
                            "l.cgst_paise + l.sgst_paise + l.igst_paise AS gst, "
                            "l.quantity * s.purchase_price_ref AS cost FROM sale_return_lines l "
                            "JOIN sale_returns r ON r.id = l.return_id JOIN sales s ON s.id = l.sale_id"_s;

// Every sale line, purchase and returned line as a row of the figures kept for its day and item.
const QString History =
    u"SELECT sale_date AS day, item_id, quantity AS sold_qty, "_s + amount() + u" AS amount_paise, "_s + taxable() +
    u" AS taxable_paise, "_s + gst() +
    u" AS gst_paise, quantity * purchase_price_ref AS cost, 1 AS lines, 0 AS loss_qty, 0 AS damage, 0 AS bought, "
    "0 AS purchases, 0 AS returned_qty, 0 AS returned_paise, 0 AS returned_taxable_paise, 0 AS returned_gst_paise, "
    "0 AS returned_cost, 0 AS returns "
    "FROM sales UNION ALL SELECT purchase_date, item_id, 0, 0, 0, 0, 0, 0, loss_qty, loss_qty * purchase_price, "
    "quantity * purchase_price, 1, 0, 0, 0, 0, 0, 0 FROM purchases UNION ALL "
    "SELECT day, item_id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, quantity, refund_paise, taxable_paise, gst, cost, 1 FROM ("_s +
    ReturnLines + u')';
const QString Figures =
    u"sold_qty, amount_paise, taxable_paise, gst_paise, cost, lines, loss_qty, damage, bought, purchases, "
    "returned_qty, returned_paise, returned_taxable_paise, returned_gst_paise, returned_cost, returns"_s;

QString plainTotals(const QString &keys)
{
    QStringList sums;
    for (const QString &c : Figures.split(u", "_s))
        sums << u"TOTAL(%1) AS %1"_s.arg(c);
    return u"SELECT %1, %2 FROM (SELECT *, substr(month, 1, 4) AS year FROM (SELECT *, CASE WHEN date(day, '+0 days') "
           "IS day THEN substr(day, 1, 7) END AS month FROM (%3))) GROUP BY %1"_s.arg(keys, sums.join(u", "_s),
                                                                                      History);
}

// The rows of a kept table against the same figures added up over the whole history: rows
// missing on either side and figures that differ beyond a rounding residue.
QStringList compare(const QString &table, const QString &keys, const QString &plain, const QString &extra = {})
{
    QStringList on, difference;
    for (const QString &k : keys.split(u", "_s))
        on << u"k.%1 IS p.%1"_s.arg(k);
    for (const QString &c : QString(Figures + extra).split(u", "_s))
        difference << u"ABS(k.%1 - p.%1)"_s.arg(c);
    const QString join = on.join(u" AND "_s);
    QStringList faults;
    const Rows rows = TempStore::db().rawQuery(
        u"SELECT %1 AS key, %2 AS difference FROM (%3) p LEFT JOIN %4 k ON %5 "
        "UNION ALL SELECT %6, -1 FROM %4 k WHERE NOT EXISTS (SELECT 1 FROM (%3) p WHERE %5)"_s.arg(
            u"p."_s + QString(keys).replace(u", "_s, u" || ' ' || p."_s), difference.join(u" + "_s), plain, table, join,
            u"k."_s + QString(keys).replace(u", "_s, u" || ' ' || k."_s)));
    for (const Row &row : rows) {
        const QString key = row.toText(u"key"_s);
        if (row.isNull(u"difference"_s))
            faults << u"%1 %2: not kept"_s.arg(table, key);
        else if (row.toReal(u"difference"_s) < 0)
            faults << u"%1 %2: kept without history"_s.arg(table, key);
        else if (row.toReal(u"difference"_s) > 1e-9)
            faults << u"%1 %2: differs by %3"_s.arg(table, key).arg(row.toReal(u"difference"_s));
    }
    return faults;
}

QStringList keptTotalsAgainstHistory()
{
    return TempStore::sync([] {
        QStringList faults = compare(u"day_item_sums"_s, u"day, item_id"_s, plainTotals(u"day, item_id"_s));
        faults += compare(u"month_item_sums"_s, u"month, item_id"_s,
                          u"SELECT * FROM (%1) WHERE month IS NOT NULL"_s.arg(plainTotals(u"month, item_id"_s)));
        faults += compare(u"year_item_sums"_s, u"year, item_id"_s,
                          u"SELECT * FROM (%1) WHERE year IS NOT NULL"_s.arg(plainTotals(u"year, item_id"_s)));
        faults += compare(u"day_sums"_s, u"day, month"_s,
                          u"SELECT t.*, (SELECT COUNT(DISTINCT transaction_id) FROM sales WHERE sale_date = t.day) "
                          "AS transactions FROM (%1) t"_s.arg(plainTotals(u"day, month"_s)),
                          u", transactions"_s);
        const QString split = u"SELECT DISTINCT transaction_id, sale_date AS day FROM sales WHERE transaction_id IN "
                              "(SELECT transaction_id FROM sales GROUP BY transaction_id "
                              "HAVING COUNT(DISTINCT sale_date) > 1)"_s;
        const int splitDiffers =
            TempStore::db()
                .scalar(u"SELECT COUNT(*) FROM (SELECT * FROM (%1 EXCEPT SELECT transaction_id, day FROM "
                        "split_transaction_sums) UNION ALL SELECT * FROM (SELECT transaction_id, day FROM "
                        "split_transaction_sums EXCEPT %1))"_s.arg(split))
                .toInt();
        if (splitDiffers)
            faults << u"split_transaction_sums: %1 rows differ"_s.arg(splitDiffers);
        return faults;
    });
}

void exec(const QString &sql)
{
    TempStore::sync([sql] {
        for (const QString &statement : sql.split(u"; "_s))
            TempStore::db().execute(statement);
    });
}

// Items 1 to 3, a user, lots in several months and years, and sales of several
// transactions, one of them over two days, and one line dated on a day that is no date.
void makeShop()
{
    TempStore::sync([] { TempStore::insertUser(u"owner"_s, u"Owner"_s, u"super_admin"_s); });
    exec(u"INSERT INTO items (id, name, created_at, updated_at) VALUES (1, 'Rice', 't', 't'), (2, 'Oil', 't', 't'), "
         "(3, 'Salt', 't', 't'); "
         "INSERT INTO purchases (id, item_id, quantity, purchase_price, purchase_date, created_by, created_at, "
         "loss_qty) "
         "VALUES (1, 1, 100, 40.5, '2024-12-30', 1, 't', 1.5), (2, 2, 50, 99.9, '2025-01-15', 1, 't', 0), "
         "(3, 3, 20, 7.3, '2025-01-31', 1, 't', 2), (4, 1, 30, 41, '2025-02-01', 1, 't', 0); "
         "INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, sale_date, "
         "receipt_number, transaction_id, sold_by, purchase_id, created_at) VALUES "
         "(1, 2.5, 45.1, 40.5, 0, '2024-12-31', 'A', 'A', 1, 1, 't'), "
         "(2, 1, 110.3, 99.9, 0, '2024-12-31', 'A', 'A', 1, 2, 't'), "
         "(1, 3, 45.1, 40.5, 0, '2025-01-01', 'B', 'B', 1, 1, 't'), "
         "(3, 4, 8.05, 7.3, 0, '2025-01-31', 'C', 'C', 1, 3, 't'), "
         "(3, 1, 8.05, 7.3, 0, '2025-02-01', 'C', 'C', 1, 3, 't'), "
         "(2, 0.75, 110.3, 99.9, 0, '2025-02-01', 'D', 'D', 1, 2, 't'), "
         "(1, 5, 46, 41, 0, '2025-02-28', 'E', 'E', 1, 4, 't'), "
         "(1, 1, 46, 41, 0, '2025-02-30', 'F', 'F', 1, 4, 't'), "
         "(2, 2, 111, 99.9, 0, '2025-03-01', 'G', 'G', 1, 2, 't'); "
         // Lines priced with discounts and GST: their kept figures, not quantity × rate, count.
         "INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, sale_date, "
         "receipt_number, transaction_id, sold_by, purchase_id, created_at, list_rate_paise, discount_paise, "
         "bill_discount_paise, taxable_paise, tax_rate_bp, cgst_paise, sgst_paise, igst_paise, amount_paise, "
         "round_off_paise) VALUES "
         "(1, 2, 46, 41, 0, '2025-01-01', 'H', 'H', 1, 4, 't', 4600, 460, 37, 7375, 1800, 664, 664, 0, 8703, NULL), "
         "(2, 1, 111, 99.9, 0, '2025-01-01', 'H', 'H', 1, 2, 't', 11100, 0, 53, 10521, 500, 0, 0, 526, 11047, -34), "
         "(3, 3, 8.05, 7.3, 0, '2025-02-28', 'I', 'I', 1, 3, 't', 805, 100, 0, 2315, 0, 0, 0, 0, 2315, 0), "
         "(1, 1, 46, 41, 0, '2025-03-01', 'J', 'J', 1, 4, 't', 4600, 0, 0, 4600, NULL, NULL, NULL, NULL, 4600, NULL); "
         // Buyers' returns: one on a later day with sales, one written off on a day of nothing else
         // (its goods are the lots' loss), one of part of a unit.
         "INSERT INTO sale_returns (id, return_number, transaction_id, return_date, reason, goods, refund_paise, "
         "returned_by, created_at) VALUES (1, 'CN-20250101-0001', 'A', '2025-01-01', 'Torn', 'back', 4510, 1, 't'), "
         "(2, 'CN-20250215-0001', 'H', '2025-02-15', 'Spoilt', 'write_off', 15399, 1, 't'), "
         "(3, 'CN-20250301-0001', 'G', '2025-03-01', 'Too much', 'back', 5550, 1, 't'); "
         "INSERT INTO sale_return_lines (return_id, sale_id, item_id, purchase_id, quantity, refund_paise, "
         "taxable_paise, tax_rate_bp, cgst_paise, sgst_paise, igst_paise) VALUES "
         "(1, 1, 1, 1, 1, 4510, 4510, NULL, 0, 0, 0), (2, 10, 1, 4, 1, 4352, 3688, 1800, 332, 332, 0), "
         "(2, 11, 2, 2, 1, 11047, 10521, 500, 0, 0, 526), (3, 9, 2, 2, 0.5, 5550, 5550, NULL, 0, 0, 0); "
         "UPDATE purchases SET loss_qty = loss_qty + 1 WHERE id IN (2, 4)"_s);
    // Rows written with their ids: PostgreSQL's identities move on past them, as SQLite's do.
    if (TempStore::onServer())
        TempStore::sync([] {
            for (const QString &statement : PostgresSchema::resetIdentities())
                TempStore::db().executeNative(statement);
        });
}

// The shop's GST registration, as its profile keeps it.
void registerShop(const QString &registration)
{
    exec(u"INSERT INTO business (id, name, phone, address, authorized_signatory_id, gst_registration) "
         "VALUES (1, 'Shop', '1', 'Road', 1, '%1')"_s.arg(registration));
}

// Every sale line, and every returned line with its figures taken off, by its day.
const QString NetLines =
    u"SELECT sale_date AS day, item_id, quantity, "_s + amount() + u" AS amount, "_s + taxable() + u" AS taxable, "_s +
    gst() +
    u" AS gst, quantity * purchase_price_ref AS cost, 1 AS sold FROM sales UNION ALL SELECT day, item_id, "
    "-quantity, -refund_paise, -taxable_paise, -gst, -cost, 0 FROM ("_s +
    ReturnLines + u')';

// What the dashboard and the P&L read, added up from every sale line, return and purchase of
// the range.
struct Plain
{
    Rows totals, days, top, pnl;
};

Plain plainFigures(const QString &from, const QString &to, bool chargesGst)
{
    // The revenue of the lines of `table` ("s." or none): what they charged, or without the GST
    // for a shop that charges it.
    const auto revenue = [chargesGst](const QString &table) -> QString {
        return u"TOTAL("_s + table + (chargesGst ? u"taxable"_s : u"amount"_s) + u") / 100.0"_s;
    };
    const QString lines = u"("_s + NetLines + u')';
    return TempStore::sync([from, to, revenue, lines] {
        auto &db = TempStore::db();
        const QVariantList range{from, to};
        Plain p;
        p.totals = db.rawQuery(
            u"SELECT (SELECT "_s + revenue(u""_s) + u" FROM "_s + lines +
                u" WHERE day BETWEEN ?1 AND ?2) AS rev, (SELECT TOTAL(gst) / 100.0 FROM "_s + lines +
                u" WHERE day BETWEEN ?1 AND ?2) AS gst, (SELECT TOTAL(cost) FROM "_s + lines +
                u" WHERE day BETWEEN ?1 AND ?2) AS cost, "
                "(SELECT COUNT(DISTINCT transaction_id) FROM sales WHERE sale_date BETWEEN ?1 AND ?2) AS txns, "
                "(SELECT TOTAL(loss_qty * purchase_price) FROM purchases WHERE purchase_date BETWEEN ?1 AND ?2) AS "
                "damage, "
                "(SELECT COUNT(*) FROM purchases WHERE purchase_date BETWEEN ?1 AND ?2) AS purchases, "
                "(SELECT TOTAL(quantity * purchase_price) FROM purchases WHERE purchase_date BETWEEN ?1 AND ?2) "
                "- (SELECT TOTAL(r.return_qty * p.purchase_price) FROM purchase_returns r JOIN purchases p "
                "ON p.id = r.purchase_id WHERE r.return_date BETWEEN ?1 AND ?2) AS bought"_s,
            range);
        p.days = db.rawQuery(u"SELECT day AS date, "_s + revenue(u""_s) +
                                 u" AS revenue, TOTAL(gst) / 100.0 AS gst, TOTAL(cost) AS cost, TOTAL(quantity) AS "
                                 "sold_qty FROM "_s +
                                 lines + u" WHERE day BETWEEN ?1 AND ?2 GROUP BY day ORDER BY day"_s,
                             range);
        // The items sold in the range, by their revenue net of the range's returns.
        p.top = db.rawQuery(u"SELECT i.name, "_s + revenue(u"s."_s) + u" AS revenue FROM "_s + lines +
                                u" s JOIN items i ON i.id = s.item_id WHERE s.day BETWEEN ?1 AND ?2 GROUP BY s.item_id, i.id "
                                "HAVING SUM(s.sold) > 0 ORDER BY revenue DESC, i.id LIMIT 6"_s,
                            range);
        const QString ofItem = u" FROM "_s + lines + u" WHERE item_id = i.id AND day BETWEEN ?1 AND ?2)"_s;
        p.pnl = db.rawQuery(
            u"SELECT i.name, (SELECT TOTAL(quantity)"_s + ofItem + u" AS sold, (SELECT "_s + revenue(u""_s) + ofItem +
                u" AS value, (SELECT TOTAL(gst) / 100.0"_s + ofItem + u" AS gst, (SELECT TOTAL(cost)"_s + ofItem +
                u" AS cost, (SELECT TOTAL(loss_qty * purchase_price) FROM purchases WHERE item_id = i.id "
                "AND purchase_date BETWEEN ?1 AND ?2) AS loss FROM items i "
                "WHERE EXISTS (SELECT 1"_s +
                ofItem +
                u" OR EXISTS (SELECT 1 FROM purchases WHERE item_id = i.id AND purchase_date "
                "BETWEEN ?1 AND ?2) ORDER BY i.name"_s,
            range);
        return p;
    });
}

bool same(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

class TstKeptTotals : public QObject
{
    Q_OBJECT

private slots:
    void everyWriteKeepsThemRight_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addRow("nothing written") << QString();
        QTest::addRow("sale added to a kept day")
            << u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
               "sale_date, receipt_number, transaction_id, sold_by, created_at) "
               "VALUES (1, 1.25, 45.3, 40.5, 0, '2025-01-01', 'H', 'H', 1, 't')"_s;
        QTest::addRow("sale on a new day and month")
            << u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
               "sale_date, receipt_number, transaction_id, sold_by, created_at) "
               "VALUES (3, 1, 8, 7.3, 0, '2025-04-10', 'H', 'H', 1, 't')"_s;
        QTest::addRow("sale deleted, its day emptied") << u"DELETE FROM sale_return_lines WHERE return_id = 3; "
                                                          "DELETE FROM sales WHERE transaction_id = 'G'"_s;
        QTest::addRow("one line of a transaction deleted")
            << u"DELETE FROM sales WHERE transaction_id = 'A' AND item_id = 2"_s;
        QTest::addRow("sale moved to another day")
            << u"UPDATE sales SET sale_date = '2025-03-01' WHERE transaction_id = 'B'"_s;
        QTest::addRow("transaction brought onto one day")
            << u"UPDATE sales SET sale_date = '2025-02-01' WHERE transaction_id = 'C'"_s;
        QTest::addRow("line moved into another transaction")
            << u"UPDATE sales SET transaction_id = 'A' WHERE transaction_id = 'D'"_s;
        QTest::addRow("sale moved to another item") << u"UPDATE sales SET item_id = 3 WHERE transaction_id = 'E'"_s;
        QTest::addRow("sale moved off a day that is no date")
            << u"UPDATE sales SET sale_date = '2025-02-27' WHERE transaction_id = 'F'"_s;
        QTest::addRow("sale repriced") << u"UPDATE sales SET sale_price_per_unit = 50.5, purchase_price_ref = 39 "
                                          "WHERE transaction_id = 'B'"_s;
        QTest::addRow("taxed line repriced")
            << u"UPDATE sales SET amount_paise = 9000, taxable_paise = 7627, cgst_paise = 687, sgst_paise = 686 "
               "WHERE transaction_id = 'H' AND item_id = 1"_s;
        QTest::addRow("tax moved to another state") << u"UPDATE sales SET cgst_paise = 0, sgst_paise = 0, "
                                                       "igst_paise = 1328 WHERE transaction_id = 'H' AND item_id = 1"_s;
        QTest::addRow("taxed line moved to another day")
            << u"UPDATE sales SET sale_date = '2025-02-01' WHERE transaction_id = 'H'"_s;
        QTest::addRow("taxed line deleted") << u"DELETE FROM sale_return_lines WHERE sale_id = 11; "
                                               "DELETE FROM sales WHERE transaction_id = 'H' AND item_id = 2"_s;
        QTest::addRow("buyer's return on a new day")
            << u"INSERT INTO sale_returns (id, return_number, transaction_id, return_date, reason, goods, "
               "refund_paise, returned_by, created_at) VALUES (4, 'CN-20250402-0001', 'B', '2025-04-02', 'Wet', "
               "'back', 4510, 1, 't'); INSERT INTO sale_return_lines (return_id, sale_id, item_id, purchase_id, "
               "quantity, refund_paise, taxable_paise) VALUES (4, 3, 1, 1, 1, 4510, 4510)"_s;
        QTest::addRow("buyer's return on a kept day")
            << u"INSERT INTO sale_returns (id, return_number, transaction_id, return_date, reason, goods, "
               "refund_paise, returned_by, created_at) VALUES (4, 'CN-20250201-0001', 'H', '2025-02-01', 'Wet', "
               "'write_off', 4351, 1, 't'); INSERT INTO sale_return_lines (return_id, sale_id, item_id, "
               "purchase_id, quantity, refund_paise, taxable_paise, cgst_paise, sgst_paise) "
               "VALUES (4, 10, 1, 4, 1, 4351, 3687, 332, 332)"_s;
        QTest::addRow("returned line deleted, its day emptied")
            << u"DELETE FROM sale_return_lines WHERE return_id = 2 AND item_id = 1; "
               "DELETE FROM sale_return_lines WHERE return_id = 2"_s;
        QTest::addRow("return") << u"INSERT INTO purchase_returns (purchase_id, item_id, return_qty, return_date, "
                                   "returned_by, created_at) VALUES (2, 2, 3, '2025-01-20', 1, 't')"_s;
        QTest::addRow("damage") << u"UPDATE purchases SET loss_qty = loss_qty + 2.5 WHERE id = 2"_s;
        QTest::addRow("purchase edited")
            << u"UPDATE purchases SET quantity = 60, purchase_price = 98.7, purchase_date = '2025-03-02' WHERE id = 2"_s;
        QTest::addRow("purchase moved to another item") << u"UPDATE purchases SET item_id = 2 WHERE id = 3"_s;
        QTest::addRow("lot archived") << u"UPDATE purchases SET is_archived = 1 WHERE id = 3"_s;
        QTest::addRow("purchase added")
            << u"INSERT INTO purchases (item_id, quantity, purchase_price, purchase_date, created_by, created_at, "
               "loss_qty) VALUES (3, 5, 7, '2025-01-31', 1, 't', 1)"_s;
        QTest::addRow("purchase removed") << u"DELETE FROM sale_return_lines WHERE purchase_id = 4; "
                                             "DELETE FROM sales WHERE purchase_id = 4; "
                                             "DELETE FROM purchases WHERE id = 4"_s;
    }
    void everyWriteKeepsThemRight()
    {
        QFETCH(QString, sql);
        TempStore store;
        store.open();
        makeShop();
        if (!sql.isEmpty())
            exec(sql);
        QCOMPARE(keptTotalsAgainstHistory(), QStringList());
    }

    void purgeKeepsThemRight()
    {
        TempStore store;
        store.open();
        makeShop();
        TempStore::sync([] { DatabaseService::instance().purgeDataOlderThan(QDateTime(QDate(2025, 1, 31), QTime())); });
        QCOMPARE(keptTotalsAgainstHistory(), QStringList());
        // The return of January 1st went with its sale of December 31st; the lines of H (January
        // 1st) stay, as its return of February 15th names them, and no other sale before the
        // cutoff; the lot of January 15th stays for the later sales of it.
        const auto count = [](const QString &sql) {
            return TempStore::sync([sql] { return TempStore::db().scalar(sql).toInt(); });
        };
        QCOMPARE(count(u"SELECT COUNT(*) FROM sale_returns WHERE return_date < '2025-01-31'"_s), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM sales WHERE sale_date < '2025-01-31' AND transaction_id != 'H'"_s), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM day_sums WHERE day < '2025-01-31' "
                       "AND day NOT IN ('2025-01-01', '2025-01-15')"_s),
                 0);
    }

    // Totals gone wrong (written by hand, or by triggers of an older build) are made again at
    // open, from the history.
    void rebuiltAtOpenFromTheHistory()
    {
        if (TempStore::onServer())
            QSKIP("Repairs a SQLite file that an older build left; a server's schema has no older builds");
        TempStore store;
        store.open();
        makeShop();
        exec(
            u"DROP TRIGGER kept_sums_sale_insert; UPDATE day_sums SET amount_paise = 0, transactions = 9; "
            "UPDATE day_item_sums SET taxable_paise = 0, returned_cost = 0; DELETE FROM month_item_sums; "
            "INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, sale_date, "
            "receipt_number, transaction_id, sold_by, created_at) VALUES (2, 1, 5, 4, 0, '2025-01-01', 'A', 'A', 1, 't')"_s);
        QVERIFY(!keptTotalsAgainstHistory().isEmpty());
        store.close();
        store.open();
        QCOMPARE(keptTotalsAgainstHistory(), QStringList());
    }

    // The dashboard and the P&L read from the totals give what adding up the range's lines
    // and purchases gives: whole months, edge days, a day that is no date, a transaction over
    // two days, a month's end written as the 31st.
    void figuresAsAddedUp_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("registration");
        QTest::addRow("one day") << u"2025-02-01"_s << u"2025-02-01"_s << u"none"_s;
        QTest::addRow("a month") << u"2025-01-01"_s << u"2025-01-31"_s << u"none"_s;
        QTest::addRow("February to its 31st") << u"2025-02-01"_s << u"2025-02-31"_s << u"none"_s;
        QTest::addRow("edges and whole months") << u"2024-12-31"_s << u"2025-03-01"_s << u"none"_s;
        QTest::addRow("across a split transaction") << u"2025-02-01"_s << u"2025-03-31"_s << u"none"_s;
        QTest::addRow("whole history") << u"2000-01-01"_s << u"2099-12-31"_s << u"none"_s;
        QTest::addRow("whole years") << u"2024-01-01"_s << u"2025-12-31"_s << u"none"_s;
        QTest::addRow("a year and edge days") << u"2024-12-31"_s << u"2026-01-01"_s << u"none"_s;
        QTest::addRow("months, a year, months") << u"2024-11-01"_s << u"2026-02-28"_s << u"none"_s;
        QTest::addRow("months across a new year") << u"2024-12-01"_s << u"2025-02-28"_s << u"none"_s;
        QTest::addRow("inside a month") << u"2025-01-02"_s << u"2025-01-30"_s << u"none"_s;
        QTest::addRow("reversed") << u"2025-03-01"_s << u"2025-01-01"_s << u"none"_s;
        QTest::addRow("not dates") << u"2025-1-1"_s << u"2025-2-28x"_s << u"none"_s;
        QTest::addRow("Regular: a month") << u"2025-01-01"_s << u"2025-01-31"_s << u"regular"_s;
        QTest::addRow("Regular: edges and whole months") << u"2024-12-31"_s << u"2025-03-01"_s << u"regular"_s;
        QTest::addRow("Regular: whole history") << u"2000-01-01"_s << u"2099-12-31"_s << u"regular"_s;
        QTest::addRow("Composition: a month") << u"2025-01-01"_s << u"2025-01-31"_s << u"composition"_s;
    }
    void figuresAsAddedUp()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, registration);
        TempStore store;
        store.open();
        makeShop();
        registerShop(registration);
        exec(u"INSERT INTO purchase_returns (purchase_id, item_id, return_qty, return_date, returned_by, created_at) "
             "VALUES (1, 1, 4, '2025-02-01', 1, 't')"_s);
        const auto [stats, pnl] = TempStore::sync([=] { return ReportService::instance().getDashboard(from, to); });
        const bool regular = registration == u"regular"_s;
        const Plain plain = plainFigures(from, to, regular);
        const Row &t = plain.totals.first();
        QCOMPARE(stats.showsGst, regular);
        QVERIFY(same(stats.revenue, t.toReal(u"rev"_s)));
        QVERIFY(same(stats.gstCollected, t.toReal(u"gst"_s)));
        QVERIFY(same(stats.cost, t.toReal(u"cost"_s)));
        QVERIFY(same(stats.profit, t.toReal(u"rev"_s) - t.toReal(u"cost"_s) - t.toReal(u"damage"_s)));
        QCOMPARE(stats.transactionCount, t.toInt(u"txns"_s));
        QCOMPARE(stats.purchaseCount, t.toInt(u"purchases"_s));
        QVERIFY(same(stats.purchaseTotal, t.toReal(u"bought"_s)));
        QCOMPARE(stats.dailyStats.size(), plain.days.size());
        for (qsizetype i = 0; i < plain.days.size(); ++i) {
            const DailyStat &d = stats.dailyStats.at(i);
            QCOMPARE(d.date, plain.days.at(i).toText(u"date"_s));
            QVERIFY(same(d.revenue, plain.days.at(i).toReal(u"revenue"_s)));
            QVERIFY(same(d.gstCollected, plain.days.at(i).toReal(u"gst"_s)));
            QVERIFY(same(d.cost, plain.days.at(i).toReal(u"cost"_s)));
            QVERIFY(same(d.soldQty, plain.days.at(i).toReal(u"sold_qty"_s)));
        }
        QCOMPARE(stats.topItems.size(), plain.top.size());
        for (qsizetype i = 0; i < plain.top.size(); ++i) {
            QCOMPARE(stats.topItems.at(i).itemName, plain.top.at(i).toText(u"name"_s));
            QCOMPARE(stats.topItems.at(i).revenue, plain.top.at(i).toReal(u"revenue"_s));
        }
        QCOMPARE(pnl.size(), plain.pnl.size());
        for (qsizetype i = 0; i < plain.pnl.size(); ++i) {
            QCOMPARE(pnl.at(i).itemName, plain.pnl.at(i).toText(u"name"_s));
            QVERIFY(same(pnl.at(i).soldQty, plain.pnl.at(i).toReal(u"sold"_s)));
            QVERIFY(same(pnl.at(i).saleValue, plain.pnl.at(i).toReal(u"value"_s)));
            QVERIFY(same(pnl.at(i).gstCollected, plain.pnl.at(i).toReal(u"gst"_s)));
            QVERIFY(same(pnl.at(i).pvOfSold, plain.pnl.at(i).toReal(u"cost"_s)));
            QVERIFY(same(pnl.at(i).lossValue, plain.pnl.at(i).toReal(u"loss"_s)));
        }
    }
};

QTEST_GUILESS_MAIN(TstKeptTotals)
#include "tst_kept_totals.moc"
