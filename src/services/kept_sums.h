#pragma once

#include <QHash>
#include <QString>

class StoreConnection;

// Sums kept for used-up (archived) lots, so that lists and totals need not add up every sale
// of the shop's history again:
//   archived_lot_sums   one row per archived lot: its item, quantity, sold, returned, damaged;
//   archived_item_sums  one row per item: those figures added over its archived lots;
//   item_stock_sums     one row per item: the same over all its lots, its sales without a lot
//                       included (the stock on hand of every item without reading history).
// SQLite triggers keep them right on every write to purchases, sales and purchase_returns,
// whoever makes it (a purge, an import, an older build of the program): a lot has a row
// exactly while it is archived. The tables and triggers live beside the schema, outside its
// version; a store without them (new, or written before they existed) gets them filled at open.
// The same triggers keep the totals by day and by month (see KeptTotals).
namespace KeptSums {

// The quantity sold of lot `lot` (an SQL expression for its id) less what buyers returned of it,
// written back or off: a return written off is the lot's damage instead. What is left of a lot is
// its quantity less this, its damage and its returns to the supplier.
QString lotSoldSql(const QString &lot);

// Creates the tables and triggers and fills them, in one transaction, unless every trigger is
// already in place as this build writes it.
void ensure(StoreConnection &db);

// True when every trigger named is in the store exactly as given (its CREATE text): a kept
// cache whose triggers are all current needs no rebuilding.
bool triggersAreCurrent(StoreConnection &db, const QHash<QString, QString> &sqlByName);

} // namespace KeptSums
