#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class StoreConnection;

// Totals kept by day and by month, so that the figures of a range read a few rows per day and
// per month rather than every sale line of it:
//   day_item_sums    one row per day and item with sales, purchases or buyers' returns dated
//                    that day: sold quantity, sale value, cost of sold, sale lines; damage
//                    (quantity and value) and value and number of the purchases dated that day;
//                    what the buyers' returns of the day took back of those sale figures;
//   month_item_sums  the same per calendar month ("yyyy-MM") and item, over the month's days;
//   year_item_sums   the same per calendar year ("yyyy") and item, over the year's months;
//   day_sums         one row per day: its figures over all items, its month (none when the day
//                    is not a calendar date) and the number of its sale transactions;
//   split_transaction_sums  the days of each transaction whose lines are dated on more than
//                    one day, so that a range counts such a transaction once.
// The triggers of the kept sums (see KeptSums) run these statements on every write to sales
// and purchases; each recomputes the rows the write touched from the covering
// indexes of those tables, so no total is ever a running sum of changes.
namespace KeptTotals {

// The statements that bring the totals up to date after a row of sales or purchases was
// written; `refs` are the trigger's rows (OLD, NEW or both).
QString afterSale(const QStringList &refs);
QString afterPurchase(const QStringList &refs);
// The same after a line of a buyer's return was written (inserted or deleted).
QString afterSaleReturn(const QStringList &refs);

// Creates the tables where missing and fills them from the history (inside the caller's
// transaction, before the triggers are made).
void rebuild(StoreConnection &db);

// A range of days as the totals read it: its whole calendar years from the yearly totals, its
// other whole months from the monthly ones, its other days from the daily ones. Each pair of
// bounds is empty when the range has none of that kind.
struct Span
{
    QString from, to;                      // the range's first and last day
    QString firstMonth, lastMonth;         // all its whole months ("yyyy-MM")
    QString firstYear, lastYear;           // its whole years ("yyyy")
    QString leadingFirst, leadingLast;     // its whole months before its whole years
    QString trailingFirst, trailingLast;   // and after them

    // The arguments ?1 to ?10 of the queries below.
    QVariantList args() const
    {
        return {from, to, firstMonth, lastMonth, firstYear, lastYear, leadingFirst, leadingLast, trailingFirst,
                trailingLast};
    }
};
Span span(const QString &from, const QString &to);

// A query of rows (item_id, sold_qty, amount, taxable value, gst, cost, lines, loss_qty, damage,
// purchases, returned lines), sold figures net of the buyers' returns, that,
// added up per item, give the item's figures over the span (arguments ?1 to ?10).
QString itemRowsSql();
// The number of sale transactions with a line in the span's days (arguments ?1 and ?2).
QString transactionCountSql();

} // namespace KeptTotals
