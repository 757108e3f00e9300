#pragma once

class StoreConnection;

// Each buyer's dues kept as two sums in whole paise, so that the buyers register need not add
// up every sale on credit and every payment of the shop's history again:
//   buyer_dues_sums  one row per buyer with an account: credit_paise (their sales on credit)
//                    and paid_paise (payments received, less reversals).
// SQLite triggers add a buyer's figures up again from their own rows on every write to
// sale_payments and buyer_payments, whoever makes it. Like the other kept sums they live beside
// the schema, outside its version; a store without them gets them filled at open.
namespace KeptDues {

// Creates the table and triggers and fills the table, in one transaction, unless every
// trigger is already in place as this build writes it.
void ensure(StoreConnection &db);

} // namespace KeptDues
