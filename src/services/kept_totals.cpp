#include "services/kept_totals.h"

#include "services/store_connection.h"
#include "utils/money.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace {

// What one table writes into the totals of a day and item: the kept columns and their values
// over the table's rows of that day and item, read from its covering date index.
struct Source
{
    QString table;
    QString date;
    QString columns;
    QString figures;
};

// A line's amount is what it charged (its kept amount; a line sold before amounts were kept,
// quantity × rate rounded to paise), its taxable value the kept one or else its amount, its GST
// the three taxes; each is added up in whole paise, as every receipt and total of a sale adds them.
const QString LineAmount = u"COALESCE(amount_paise, "_s + linePaiseSql(u"quantity"_s, u"sale_price_per_unit"_s) + u')';
const Source Sales{u"sales"_s, u"sale_date"_s, u"sold_qty, amount_paise, taxable_paise, gst_paise, cost, lines"_s,
                   u"TOTAL(quantity), TOTAL("_s + LineAmount + u"), TOTAL(COALESCE(taxable_paise, "_s + LineAmount +
                       u")), TOTAL(COALESCE(cgst_paise, 0) + COALESCE(sgst_paise, 0) + COALESCE(igst_paise, 0)), "
                       "TOTAL(quantity * purchase_price_ref), COUNT(*)"_s};
const Source Purchases{u"purchases"_s, u"purchase_date"_s, u"loss_qty, damage, bought, purchases"_s,
                       u"TOTAL(loss_qty), TOTAL(loss_qty * purchase_price), TOTAL(quantity * purchase_price), "
                       "COUNT(*)"_s};
// A buyer's return counts on the day of the return, against the item of the line returned: its
// refund off the sale value, its taxable value and the GST credited off theirs, and quantity × the
// lot's price of the sale line off the cost of sold. Goods written off raise their lot's loss, so
// they are its damage as any other loss of the lot.
const QString ReturnedLines =
    u"(SELECT r.return_date, l.item_id, l.quantity, l.refund_paise, l.taxable_paise, "
    "l.cgst_paise + l.sgst_paise + l.igst_paise AS gst, l.quantity * s.purchase_price_ref AS cost "
    "FROM sale_returns r JOIN sale_return_lines l ON l.return_id = r.id JOIN sales s ON s.id = l.sale_id) AS returned"_s;
const Source Returns{ReturnedLines, u"return_date"_s,
                     u"returned_qty, returned_paise, returned_taxable_paise, returned_gst_paise, returned_cost, "
                     "returns"_s,
                     u"TOTAL(quantity), TOTAL(refund_paise), TOTAL(taxable_paise), TOTAL(gst), TOTAL(cost), "
                     "COUNT(*)"_s};
const QStringList Columns =
    QString(Sales.columns + u", "_s + Purchases.columns + u", "_s + Returns.columns).split(u", "_s);
const QString Empty = u"lines = 0 AND purchases = 0 AND returns = 0"_s;
// The month of a day, none when the day is not a calendar date in "yyyy-MM-dd" form: a whole
// month read from the monthly totals then holds exactly the days a range of its first to its
// last day holds.
// (date() alone lets a 30th of February through; a modifier makes it a day of March.)
const QString IsDate = u"date(%1, '+0 days') IS %1"_s;
const QString MonthOf = u"CASE WHEN "_s + IsDate + u" THEN substr(%1, 1, 7) END"_s;

QString totals(const QStringList &columns = Columns)
{
    QStringList sums;
    for (const QString &c : columns)
        sums << u"TOTAL(%1)"_s.arg(c);
    return sums.join(u", "_s);
}

// Writes the rows `select` gives into `table`, whose key is `key`; on a key already there
// the `columns` are replaced and the `added` ones (written only with a new row) kept.
QString upsert(const QString &table, const QString &key, const QStringList &columns, const QString &select,
               const QString &added = {})
{
    QStringList set;
    for (const QString &c : columns)
        set << c + u" = excluded."_s + c;
    return u"INSERT INTO %1 (%2, %3%4) %5 ON CONFLICT (%2) DO UPDATE SET %6;"_s.arg(
        table, key, added.isEmpty() ? QString() : added + u", "_s, columns.join(u", "_s), select, set.join(u", "_s));
}

// A single row's aggregate (its query has a WHERE), given only when `when` holds (an aggregate
// without GROUP BY always gives one row). The subquery is named, as PostgreSQL needs.
QString only(const QString &select, const QString &when)
{
    return when.isEmpty() ? select : u"SELECT * FROM ("_s + select + u") AS one WHERE "_s + when;
}

// The key a trigger's statements are about: the day and item of one of its rows, and when
// the write matters (empty: always).
struct Key
{
    QString day;
    QString item;
    QString when;
    // Only a row's old key can lose its last line or lot: the new key holds the row itself.
    bool mayEmpty = true;
};

QString guarded(const QString &condition, const Key &k)
{
    return k.when.isEmpty() ? condition : condition + u" AND ("_s + k.when + u')';
}

// Takes away the key's kept row once nothing is left in it.
QString dropEmpty(const QString &remove, const Key &k)
{
    return k.mayEmpty ? guarded(remove, k) + u';' : QString();
}

QString dayItem(const Source &source, const Key &k)
{
    const QString select = u"SELECT %1, %2, %3 FROM %4 WHERE %5 = %1 AND item_id = %2"_s.arg(
        k.day, k.item, source.figures, source.table, source.date);
    return upsert(u"day_item_sums"_s, u"day, item_id"_s, source.columns.split(u", "_s), only(select, k.when)) +
           dropEmpty(u"DELETE FROM day_item_sums WHERE day = %1 AND item_id = %2 AND %3"_s.arg(k.day, k.item, Empty),
                     k);
}

// A longer period's totals per item, added up from the item's rows of the shorter periods in it.
struct Period
{
    QString table;
    QString key;
    int width; // the period of a day is its first `width` characters
    QString parts;
    QString partKey;
    QString first, last; // the suffixes of the period's first and last part
    QString wanted;      // which rows of `parts` count
};

const Period Month{u"month_item_sums"_s, u"month"_s, 7, u"day_item_sums"_s, u"day"_s, u"-01"_s, u"-31"_s,
                   IsDate.arg(u"day"_s)};
const Period Year{u"year_item_sums"_s, u"year"_s, 4, u"month_item_sums"_s, u"month"_s, u"-01"_s, u"-12"_s, u"true"_s};

// Only the columns of the table written are added up again.
QString period(const Period &p, const Source &source, const Key &k)
{
    const QStringList columns = source.columns.split(u", "_s);
    const QString key = u"substr(%1, 1, %2)"_s.arg(k.day).arg(p.width);
    const QString select = u"SELECT %1, %2, %3 FROM %4 WHERE item_id = %2 AND %5 BETWEEN %1 || '%6' AND %1 || '%7' "
                           "AND %8"_s.arg(key, k.item, totals(columns), p.parts, p.partKey, p.first, p.last, p.wanted);
    return upsert(p.table, p.key + u", item_id"_s, columns, only(select, guarded(IsDate.arg(k.day), k))) +
           dropEmpty(u"DELETE FROM %1 WHERE %2 = %3 AND item_id = %4 AND %5"_s.arg(p.table, p.key, key, k.item, Empty),
                     k);
}

QString day(const Source &source, const Key &k)
{
    const QStringList columns = source.columns.split(u", "_s);
    const QString select =
        u"SELECT %1, 0, %2, %3 FROM day_item_sums WHERE day = %1"_s.arg(k.day, MonthOf.arg(k.day), totals(columns));
    return upsert(u"day_sums"_s, u"day"_s, QStringList{u"month"_s} + columns, only(select, k.when), u"transactions"_s);
}

QString emptyDay(const Key &k)
{
    return dropEmpty(u"DELETE FROM day_sums WHERE day = %1 AND %2"_s.arg(k.day, Empty), k);
}

// The days of transaction `id` when its lines are dated on more than one day. A line added
// only adds a day: the days already listed stay.
QString splitTransaction(const QString &id, bool added)
{
    return (added ? u"INSERT OR IGNORE"_s
                  : u"DELETE FROM split_transaction_sums WHERE transaction_id = %1;INSERT"_s.arg(id)) +
           u" INTO split_transaction_sums (transaction_id, day) SELECT DISTINCT transaction_id, sale_date "
           "FROM sales WHERE transaction_id = %1 "
           "AND (SELECT MIN(sale_date) <> MAX(sale_date) FROM sales WHERE transaction_id = %1);"_s.arg(id);
}

QString changed(const QStringList &columns)
{
    QStringList any;
    for (const QString &c : columns)
        any << u"OLD.%1 IS NOT NEW.%1"_s.arg(c);
    return any.join(u" OR "_s);
}

// The trigger's rows as keys of the table's date column; in an update, only when one of
// `columns` changed.
QList<Key> keys(const QStringList &refs, const QString &date, const QStringList &columns)
{
    QList<Key> list;
    for (const QString &ref : refs)
        list.append(
            {ref + u'.' + date, ref + u".item_id"_s, refs.size() > 1 ? changed(columns) : QString(), ref == u"OLD"_s});
    return list;
}

// Everything that depends on a written row of `source`, for each of the trigger's rows.
QString refresh(const Source &source, const QList<Key> &keys, const QString &counted = {})
{
    QString sql;
    for (const Key &k : keys)
        sql += dayItem(source, k);
    for (const Key &k : keys)
        sql += period(Month, source, k) + period(Year, source, k) + day(source, k);
    sql += counted;
    for (const Key &k : keys)
        sql += emptyDay(k);
    return sql;
}

} // namespace

QString KeptTotals::afterSale(const QStringList &refs)
{
    // A day's transactions change by one when a transaction gets its first line of the day or
    // loses its last: a count, exact whatever the order of writes, where counting the day's
    // transactions again would read every line of a busy day on each line written.
    QString counted;
    const QString moved =
        refs.size() > 1 ? u" AND (OLD.sale_date IS NOT NEW.sale_date OR OLD.transaction_id IS NOT NEW.transaction_id)"_s
                        : QString();
    if (refs.contains(u"OLD"_s))
        counted += u"UPDATE day_sums SET transactions = transactions - 1 WHERE day = OLD.sale_date AND NOT EXISTS "
                   "(SELECT 1 FROM sales WHERE transaction_id = OLD.transaction_id AND sale_date = OLD.sale_date)"_s +
                   moved + u';';
    if (refs.contains(u"NEW"_s))
        counted += u"UPDATE day_sums SET transactions = transactions + 1 WHERE day = NEW.sale_date AND NOT EXISTS "
                   "(SELECT 1 FROM sales WHERE transaction_id = NEW.transaction_id AND sale_date = NEW.sale_date "
                   "AND id IS NOT NEW.id)"_s +
                   moved + u';';
    QString sql = refresh(Sales, keys(refs, Sales.date, {}), counted);
    for (const QString &ref : refs)
        sql += splitTransaction(ref + u".transaction_id"_s, refs == QStringList{u"NEW"_s});
    return sql;
}

QString KeptTotals::afterSaleReturn(const QStringList &refs)
{
    // A returned line is dated by its return, written before its lines and kept after them.
    QList<Key> list;
    for (const QString &ref : refs)
        list.append({u"(SELECT return_date FROM sale_returns WHERE id = %1.return_id)"_s.arg(ref), ref + u".item_id"_s,
                     QString(), ref == u"OLD"_s});
    return refresh(Returns, list);
}

QString KeptTotals::afterPurchase(const QStringList &refs)
{
    // Archiving a lot, the commonest change of a purchase, changes none of the totals.
    return refresh(Purchases,
                   keys(refs, Purchases.date,
                        {u"item_id"_s, u"purchase_date"_s, u"quantity"_s, u"purchase_price"_s, u"loss_qty"_s}));
}

void KeptTotals::rebuild(StoreConnection &db)
{
    QStringList figures;
    for (const QString &c : Columns)
        figures << c + (c == u"lines"_s || c == u"purchases"_s || c == u"returns"_s || c.endsWith(u"_paise"_s)
                            ? u" INTEGER NOT NULL DEFAULT 0"_s
                            : u" REAL NOT NULL DEFAULT 0"_s);
    const QString kept = figures.join(u", "_s);
    // Made anew: the kept figures of an older build may have other columns.
    for (const char16_t *table :
         {u"day_item_sums", u"month_item_sums", u"year_item_sums", u"day_sums", u"split_transaction_sums"})
        db.execute(u"DROP TABLE IF EXISTS "_s + QString::fromUtf16(table));
    db.execute(u"CREATE TABLE day_item_sums (day TEXT NOT NULL, item_id INTEGER NOT NULL, %1, "
               "PRIMARY KEY (day, item_id)) WITHOUT ROWID"_s.arg(kept));
    // An item's days in order: its month's totals are added up from them.
    db.execute(u"CREATE INDEX idx_dis_item_day ON day_item_sums (item_id, day)"_s);
    db.execute(u"CREATE TABLE month_item_sums (month TEXT NOT NULL, item_id INTEGER NOT NULL, %1, "
               "PRIMARY KEY (month, item_id)) WITHOUT ROWID"_s.arg(kept));
    // An item's months in order: its year's totals are added up from them.
    db.execute(u"CREATE INDEX idx_mis_item_month ON month_item_sums (item_id, month)"_s);
    db.execute(u"CREATE TABLE year_item_sums (year TEXT NOT NULL, item_id INTEGER NOT NULL, %1, "
               "PRIMARY KEY (year, item_id)) WITHOUT ROWID"_s.arg(kept));
    db.execute(u"CREATE TABLE day_sums (day TEXT NOT NULL PRIMARY KEY, month TEXT, "
               "transactions INTEGER NOT NULL DEFAULT 0, %1) WITHOUT ROWID"_s.arg(kept));
    db.execute(u"CREATE TABLE split_transaction_sums (transaction_id TEXT NOT NULL, day TEXT NOT NULL, "
               "PRIMARY KEY (transaction_id, day)) WITHOUT ROWID"_s);

    // Every key of the history at once, each total added up over the same rows, in the same
    // index order, as the triggers add it up.
    for (const Source &source : {Sales, Purchases, Returns})
        db.execute(upsert(u"day_item_sums"_s, u"day, item_id"_s, source.columns.split(u", "_s),
                          u"SELECT %1, item_id, %2 FROM %3 WHERE true GROUP BY %1, item_id"_s.arg(
                              source.date, source.figures, source.table)));
    for (const Period &p : {Month, Year})
        db.execute(u"INSERT INTO %1 (%2, item_id, %3) SELECT substr(%4, 1, %5), item_id, %6 FROM %7 WHERE %8 "
                   "GROUP BY item_id, substr(%4, 1, %5)"_s.arg(p.table, p.key, Columns.join(u", "_s), p.partKey)
                       .arg(p.width)
                       .arg(totals(), p.parts, p.wanted));
    db.execute(u"INSERT INTO day_sums (day, month, transactions, %1) SELECT day, %2, "
               "(SELECT COUNT(DISTINCT transaction_id) FROM sales WHERE sale_date = day_item_sums.day), %3 "
               "FROM day_item_sums GROUP BY day"_s.arg(Columns.join(u", "_s), MonthOf.arg(u"day"_s), totals()));
    db.execute(u"INSERT INTO split_transaction_sums (transaction_id, day) SELECT DISTINCT transaction_id, sale_date "
               "FROM sales WHERE transaction_id IN (SELECT transaction_id FROM sales GROUP BY transaction_id "
               "HAVING MIN(sale_date) <> MAX(sale_date))"_s);
}

KeptTotals::Span KeptTotals::span(const QString &from, const QString &to)
{
    Span s{from, to, {}, {}, {}, {}, {}, {}, {}, {}};
    // The months are found on the texts, as the store compares its dates: a month is whole
    // when its first and its last day both lie in the range.
    const auto monthOf = [](const QString &day) {
        const QDate first = QDate::fromString(day.left(7) + u"-01"_s, u"yyyy-MM-dd"_s);
        return first.isValid() && first.toString(u"yyyy-MM"_s) == day.left(7) ? first : QDate();
    };
    QDate first = monthOf(from);
    QDate last = monthOf(to);
    if (!first.isValid() || !last.isValid())
        return s;
    if (from > first.toString(u"yyyy-MM-dd"_s))
        first = first.addMonths(1);
    if (to < last.addMonths(1).addDays(-1).toString(u"yyyy-MM-dd"_s))
        last = last.addMonths(-1);
    if (first > last)
        return s;
    const auto month = [](const QDate &d) { return d.toString(u"yyyy-MM"_s); };
    s.firstMonth = month(first);
    s.lastMonth = month(last);
    const QDate firstYear(first.month() == 1 ? first.year() : first.year() + 1, 1, 1);
    const QDate lastYear(last.month() == 12 ? last.year() : last.year() - 1, 12, 1);
    if (firstYear > lastYear) {
        s.leadingFirst = s.firstMonth;
        s.leadingLast = s.lastMonth;
        return s;
    }
    s.firstYear = firstYear.toString(u"yyyy"_s);
    s.lastYear = lastYear.toString(u"yyyy"_s);
    if (first < firstYear) {
        s.leadingFirst = s.firstMonth;
        s.leadingLast = month(firstYear.addMonths(-1));
    }
    if (last > lastYear) {
        s.trailingFirst = month(lastYear.addMonths(1));
        s.trailingLast = s.lastMonth;
    }
    return s;
}

QString KeptTotals::itemRowsSql()
{
    const QString figures = u"%1item_id, %1sold_qty - %1returned_qty, %1amount_paise - %1returned_paise, "
                            "%1taxable_paise - %1returned_taxable_paise, %1gst_paise - %1returned_gst_paise, "
                            "%1cost - %1returned_cost, %1lines, %1loss_qty, %1damage, %1purchases, %1returns"_s;
    return u"SELECT %1 FROM year_item_sums WHERE year BETWEEN ?5 AND ?6 UNION ALL "
           "SELECT %1 FROM month_item_sums WHERE month BETWEEN ?7 AND ?8 UNION ALL "
           "SELECT %1 FROM month_item_sums WHERE month BETWEEN ?9 AND ?10 UNION ALL "
           "SELECT %2 FROM day_sums e CROSS JOIN day_item_sums d "
           "WHERE d.day = e.day AND e.day BETWEEN ?1 AND ?2 AND (e.month IS NULL OR e.month NOT BETWEEN ?3 AND ?4)"_s.arg(
               figures.arg(QString()), figures.arg(u"d."_s));
}

QString KeptTotals::transactionCountSql()
{
    // A transaction on several days of the range is in the count of each of them.
    return u"SELECT TOTAL(transactions) - (SELECT TOTAL(n - 1) FROM (SELECT COUNT(*) AS n FROM "
           "split_transaction_sums WHERE day BETWEEN ?1 AND ?2 GROUP BY transaction_id)) "
           "FROM day_sums WHERE day BETWEEN ?1 AND ?2"_s;
}
