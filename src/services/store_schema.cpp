#include "services/database_service.h"

#include "services/kept_dues.h"
#include "services/kept_sums.h"

using namespace Qt::StringLiterals;

// The tables and indexes of the store, the steps that bring an older store up to the current
// version, and the indexes and kept sums made at every open.
namespace {

const QString CreateAppSettings = u"CREATE TABLE IF NOT EXISTS app_settings ("
                                  "key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)"_s;

const QString CreateUsers = u"CREATE TABLE IF NOT EXISTS users ("
                            "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "username TEXT NOT NULL UNIQUE, "
                            "display_name TEXT NOT NULL, "
                            "password_hash TEXT NOT NULL, "
                            "role TEXT NOT NULL CHECK(role IN ('super_admin','admin','shop_operator')), "
                            "is_active INTEGER NOT NULL DEFAULT 1, "
                            "avatar_path TEXT, "
                            "created_at TEXT NOT NULL, "
                            "last_login_at TEXT)"_s;

const QString CreateBusiness = u"CREATE TABLE IF NOT EXISTS business ("
                               "id INTEGER PRIMARY KEY CHECK(id = 1), "
                               "name TEXT NOT NULL, "
                               "phone TEXT NOT NULL, "
                               "email TEXT, "
                               "address TEXT NOT NULL, "
                               "authorized_signatory_id INTEGER NOT NULL REFERENCES users(id), "
                               "logo_path TEXT)"_s;

const QString CreateItems = u"CREATE TABLE IF NOT EXISTS items ("
                            "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "name TEXT NOT NULL UNIQUE, "
                            "description TEXT NOT NULL DEFAULT '', "
                            "unit TEXT NOT NULL DEFAULT 'Nos', "
                            "profit_margin REAL NOT NULL DEFAULT 0.0, "
                            "is_active INTEGER NOT NULL DEFAULT 1, "
                            "created_at TEXT NOT NULL, "
                            "updated_at TEXT NOT NULL)"_s;

const QString CreatePurchases = u"CREATE TABLE IF NOT EXISTS purchases ("
                                "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "item_id INTEGER NOT NULL REFERENCES items(id), "
                                "quantity REAL NOT NULL, "
                                "purchase_price REAL NOT NULL, "
                                "purchase_date TEXT NOT NULL, "
                                "supplier TEXT NOT NULL DEFAULT '', "
                                "notes TEXT NOT NULL DEFAULT '', "
                                "created_by INTEGER NOT NULL REFERENCES users(id), "
                                "created_at TEXT NOT NULL, "
                                "loss_qty REAL NOT NULL DEFAULT 0.0, "
                                "is_archived INTEGER NOT NULL DEFAULT 0)"_s;

// The sales table as rebuilt by the version-3 step: no buyer_id yet.
const QString SalesColumnsV3 = u"id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "item_id INTEGER NOT NULL REFERENCES items(id), "
                               "quantity REAL NOT NULL, "
                               "sale_price_per_unit REAL NOT NULL, "
                               "purchase_price_ref REAL NOT NULL, "
                               "margin_used REAL NOT NULL, "
                               "sale_date TEXT NOT NULL, "
                               "receipt_number TEXT NOT NULL, "
                               "transaction_id TEXT NOT NULL DEFAULT '', "
                               "notes TEXT NOT NULL DEFAULT '', "
                               "sold_by INTEGER NOT NULL REFERENCES users(id), "
                               "purchase_id INTEGER REFERENCES purchases(id)"_s;

const QString CreateSales = u"CREATE TABLE IF NOT EXISTS sales ("_s + SalesColumnsV3
    + u", buyer_id INTEGER REFERENCES buyers(id), created_at TEXT NOT NULL)"_s;

const QString CreateBuyers = u"CREATE TABLE IF NOT EXISTS buyers ("
                             "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "name TEXT NOT NULL UNIQUE, "
                             "address TEXT NOT NULL DEFAULT '', "
                             "phone TEXT NOT NULL DEFAULT '', "
                             "created_at TEXT NOT NULL)"_s;

const QString DemandColumnsV5 = u"id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "item_id INTEGER NOT NULL REFERENCES items(id), "
                                "demand_date TEXT NOT NULL, "
                                "quantity REAL NOT NULL, "
                                "buyer_id INTEGER REFERENCES buyers(id), "
                                "notes TEXT NOT NULL DEFAULT '', "
                                "recorded_by INTEGER NOT NULL REFERENCES users(id), "
                                "created_at TEXT NOT NULL, "
                                "is_approved INTEGER NOT NULL DEFAULT 0, "
                                "approved_by INTEGER REFERENCES users(id), "
                                "approved_at TEXT"_s;

const QString CreateDemandLog = u"CREATE TABLE IF NOT EXISTS demand_log ("_s + DemandColumnsV5
    + u", is_converted INTEGER NOT NULL DEFAULT 0, converted_at TEXT, converted_by INTEGER)"_s;

const QString CreatePartners = u"CREATE TABLE IF NOT EXISTS partners ("
                               "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "name TEXT NOT NULL UNIQUE, "
                               "share_pct REAL NOT NULL CHECK(share_pct > 0 AND share_pct <= 100), "
                               "is_active INTEGER NOT NULL DEFAULT 1, "
                               "created_at TEXT NOT NULL)"_s;

const QString CreatePurchaseReturns = u"CREATE TABLE IF NOT EXISTS purchase_returns ("
                                      "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "purchase_id INTEGER NOT NULL REFERENCES purchases(id), "
                                      "item_id INTEGER NOT NULL REFERENCES items(id), "
                                      "return_qty REAL NOT NULL, "
                                      "return_date TEXT NOT NULL, "
                                      "reason TEXT NOT NULL DEFAULT '', "
                                      "returned_by INTEGER NOT NULL REFERENCES users(id), "
                                      "created_at TEXT NOT NULL)"_s;

QString index(const char16_t *name, const char16_t *table, const char16_t *columns)
{
    return u"CREATE INDEX IF NOT EXISTS "_s + QString::fromUtf16(name) + u" ON "_s
        + QString::fromUtf16(table) + u'(' + QString::fromUtf16(columns) + u')';
}

void createSalesIndexes(StoreConnection &db)
{
    db.execute(index(u"idx_sale_item", u"sales", u"item_id"));
    db.execute(index(u"idx_sale_date", u"sales", u"sale_date"));
    db.execute(index(u"idx_sale_txn", u"sales", u"transaction_id"));
}

void createDemandIndexes(StoreConnection &db)
{
    db.execute(index(u"idx_dem_item", u"demand_log", u"item_id"));
    db.execute(index(u"idx_dem_date", u"demand_log", u"demand_date"));
    db.execute(index(u"idx_dem_buyer", u"demand_log", u"buyer_id"));
}

void createReturnIndexes(StoreConnection &db)
{
    db.execute(index(u"idx_ret_purchase", u"purchase_returns", u"purchase_id"));
    db.execute(index(u"idx_ret_item", u"purchase_returns", u"item_id"));
    db.execute(index(u"idx_ret_date", u"purchase_returns", u"return_date"));
}

// Version 12: what the counter, the buyers' accounts and the lots' expiry need. An item's
// code (a barcode or the shop's own, unique whatever its case) and its own lead time and cover
// in days; a lot's expiry date; a buyer's credit limit; how each sale was paid; payments
// received from buyers (a reversal is a negative entry naming the one it reverses); and the
// closes of the day, numbered by their id.
const QString CreateSalePayments = u"CREATE TABLE IF NOT EXISTS sale_payments ("
                                   "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "transaction_id TEXT NOT NULL, "
                                   "mode TEXT NOT NULL CHECK(mode IN ('cash','upi','card','credit')), "
                                   "amount REAL NOT NULL CHECK(amount > 0), "
                                   "cash_received REAL, "
                                   "buyer_id INTEGER REFERENCES buyers(id), "
                                   "payment_date TEXT NOT NULL, "
                                   "created_at TEXT NOT NULL)"_s;

const QString CreateBuyerPayments = u"CREATE TABLE IF NOT EXISTS buyer_payments ("
                                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "buyer_id INTEGER NOT NULL REFERENCES buyers(id), "
                                    "amount REAL NOT NULL CHECK(amount != 0), "
                                    "mode TEXT NOT NULL CHECK(mode IN ('cash','upi','card')), "
                                    "payment_date TEXT NOT NULL, "
                                    "note TEXT NOT NULL DEFAULT '', "
                                    "reverses_id INTEGER UNIQUE REFERENCES buyer_payments(id), "
                                    "received_by INTEGER NOT NULL REFERENCES users(id), "
                                    "created_at TEXT NOT NULL)"_s;

const QString CreateDayCloses = u"CREATE TABLE IF NOT EXISTS day_closes ("
                                "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "close_date TEXT NOT NULL UNIQUE, "
                                "opening_float REAL NOT NULL, "
                                "cash_sales REAL NOT NULL, "
                                "upi_sales REAL NOT NULL, "
                                "card_sales REAL NOT NULL, "
                                "credit_sales REAL NOT NULL, "
                                "cash_received REAL NOT NULL, "
                                "upi_received REAL NOT NULL, "
                                "card_received REAL NOT NULL, "
                                "expected_cash REAL NOT NULL, "
                                "counted_cash REAL NOT NULL, "
                                "closed_by INTEGER NOT NULL REFERENCES users(id), "
                                "closed_at TEXT NOT NULL)"_s;

void upgradeTo12(StoreConnection &db)
{
    db.execute(u"ALTER TABLE items ADD COLUMN code TEXT"_s);
    db.execute(u"ALTER TABLE items ADD COLUMN lead_days INTEGER"_s);
    db.execute(u"ALTER TABLE items ADD COLUMN cover_days INTEGER"_s);
    db.execute(u"CREATE UNIQUE INDEX IF NOT EXISTS idx_item_code ON items (code COLLATE NOCASE) "
               "WHERE code IS NOT NULL"_s);
    db.execute(u"ALTER TABLE purchases ADD COLUMN expiry_date TEXT"_s);
    db.execute(u"ALTER TABLE buyers ADD COLUMN credit_limit REAL"_s);
    db.execute(CreateSalePayments);
    db.execute(index(u"idx_salepay_txn", u"sale_payments", u"transaction_id"));
    db.execute(index(u"idx_salepay_date", u"sale_payments", u"payment_date, mode, amount"));
    db.execute(index(u"idx_salepay_buyer", u"sale_payments", u"buyer_id, mode, payment_date, amount"));
    db.execute(CreateBuyerPayments);
    db.execute(index(u"idx_bpay_buyer", u"buyer_payments", u"buyer_id, payment_date"));
    db.execute(index(u"idx_bpay_date", u"buyer_payments", u"payment_date, mode, amount"));
    db.execute(CreateDayCloses);
}

// Version 13, the day closes' part: a close may be reopened by an admin, once, and the day
// closed again under a new number, so one day may have several closes (the store's triggers
// keep a second one from going in while the first stands); the reopenings are kept beside the
// closes, never changed.
const QString DayClosesColumnsV13 = u"id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "close_date TEXT NOT NULL, "
                                    "opening_float REAL NOT NULL, "
                                    "cash_sales REAL NOT NULL, "
                                    "upi_sales REAL NOT NULL, "
                                    "card_sales REAL NOT NULL, "
                                    "credit_sales REAL NOT NULL, "
                                    "cash_received REAL NOT NULL, "
                                    "upi_received REAL NOT NULL, "
                                    "card_received REAL NOT NULL, "
                                    "expected_cash REAL NOT NULL, "
                                    "counted_cash REAL NOT NULL, "
                                    "closed_by INTEGER NOT NULL REFERENCES users(id), "
                                    "closed_at TEXT NOT NULL"_s;

const QString CreateDayCloseReopenings = u"CREATE TABLE IF NOT EXISTS day_close_reopenings ("
                                         "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                         "close_id INTEGER NOT NULL UNIQUE REFERENCES day_closes(id), "
                                         "reopened_by INTEGER NOT NULL REFERENCES users(id), "
                                         "reopened_at TEXT NOT NULL, "
                                         "reason TEXT NOT NULL CHECK(TRIM(reason) != ''))"_s;

void reopenableDayCloses(StoreConnection &db)
{
    // The one-close-per-day UNIQUE is part of the table: the table is made again without it,
    // its rows and ids as they were (the numbers printed on the closes).
    db.execute(u"ALTER TABLE day_closes RENAME TO day_closes_v12"_s);
    db.execute(u"CREATE TABLE day_closes ("_s + DayClosesColumnsV13 + u')');
    db.execute(u"INSERT INTO day_closes (id, close_date, opening_float, cash_sales, upi_sales, card_sales, "
               "credit_sales, cash_received, upi_received, card_received, expected_cash, counted_cash, closed_by, "
               "closed_at) SELECT id, close_date, opening_float, cash_sales, upi_sales, card_sales, credit_sales, "
               "cash_received, upi_received, card_received, expected_cash, counted_cash, closed_by, closed_at "
               "FROM day_closes_v12"_s);
    db.execute(u"DROP TABLE day_closes_v12"_s);
    db.execute(index(u"idx_close_date", u"day_closes", u"close_date, id"));
    db.execute(CreateDayCloseReopenings);
}

// Version 13, prices and tax. An item's price mode ('margin' on the lot's cost, or 'fixed'), its
// fixed price and MRP in paise, its HSN code, GST rate (hundredths of a percent) and whether its
// price includes the GST. Each sale line keeps what it was sold at, in paise: its list rate, its
// own discount and its share of the bill's, the taxable value, the tax rate and each tax, the
// amount, the HSN code, the place of supply and the buyer's GSTIN, and the admin who signed a
// discount over the limit or a price below cost; the bill's round-off is kept on one of its
// lines. Lines sold before have NULL there and read as they always did: no discount, no tax, the
// amount quantity × rate rounded to paise. A buyer's GSTIN and state; the GST paid on a lot (a
// rate or an amount); the shop's registration, GSTIN, state and defaults.
void addPricingColumns(StoreConnection &db)
{
    db.execute(u"ALTER TABLE items ADD COLUMN price_mode TEXT NOT NULL DEFAULT 'margin' "
               "CHECK(price_mode IN ('margin','fixed'))"_s);
    db.execute(u"ALTER TABLE items ADD COLUMN fixed_price_paise INTEGER CHECK(fixed_price_paise >= 0)"_s);
    db.execute(u"ALTER TABLE items ADD COLUMN mrp_paise INTEGER CHECK(mrp_paise > 0)"_s);
    db.execute(u"ALTER TABLE items ADD COLUMN hsn TEXT"_s);
    db.execute(u"ALTER TABLE items ADD COLUMN gst_rate_bp INTEGER NOT NULL DEFAULT 0 CHECK(gst_rate_bp >= 0)"_s);
    db.execute(u"ALTER TABLE items ADD COLUMN price_includes_gst INTEGER NOT NULL DEFAULT 0"_s);
    for (const char16_t *column : {u"list_rate_paise", u"discount_paise", u"bill_discount_paise", u"taxable_paise",
                                   u"tax_rate_bp", u"cgst_paise", u"sgst_paise", u"igst_paise", u"amount_paise",
                                   u"round_off_paise"})
        db.execute(u"ALTER TABLE sales ADD COLUMN "_s + QString::fromUtf16(column) + u" INTEGER"_s);
    db.execute(u"ALTER TABLE sales ADD COLUMN hsn TEXT"_s);
    db.execute(u"ALTER TABLE sales ADD COLUMN place_of_supply TEXT"_s);
    db.execute(u"ALTER TABLE sales ADD COLUMN buyer_gstin TEXT"_s);
    db.execute(u"ALTER TABLE sales ADD COLUMN signed_by INTEGER REFERENCES users(id)"_s);
    db.execute(u"ALTER TABLE buyers ADD COLUMN gstin TEXT"_s);
    db.execute(u"ALTER TABLE buyers ADD COLUMN state TEXT"_s);
    db.execute(u"ALTER TABLE purchases ADD COLUMN gst_rate_bp INTEGER CHECK(gst_rate_bp >= 0)"_s);
    db.execute(u"ALTER TABLE purchases ADD COLUMN gst_paise INTEGER CHECK(gst_paise >= 0)"_s);
    db.execute(u"ALTER TABLE business ADD COLUMN gst_registration TEXT NOT NULL DEFAULT 'none' "
               "CHECK(gst_registration IN ('none','regular','composition'))"_s);
    db.execute(u"ALTER TABLE business ADD COLUMN gstin TEXT"_s);
    db.execute(u"ALTER TABLE business ADD COLUMN state TEXT"_s);
    db.execute(u"ALTER TABLE business ADD COLUMN prices_include_gst INTEGER NOT NULL DEFAULT 0"_s);
    db.execute(u"ALTER TABLE business ADD COLUMN round_to_rupee INTEGER NOT NULL DEFAULT 0"_s);
}

// Version 13, codes: an item's further codes, each adding a pack of the item when scanned (a
// box of 12). Unique whatever their case, among themselves here and against the items' own
// codes in the catalog service's writes.
void addItemCodes(StoreConnection &db)
{
    db.execute(u"CREATE TABLE IF NOT EXISTS item_codes ("
               "id INTEGER PRIMARY KEY AUTOINCREMENT, "
               "item_id INTEGER NOT NULL REFERENCES items(id), "
               "code TEXT NOT NULL, "
               "pack_qty REAL NOT NULL CHECK(pack_qty > 0), "
               "created_at TEXT NOT NULL)"_s);
    db.execute(u"CREATE UNIQUE INDEX IF NOT EXISTS idx_item_codes_code ON item_codes (code COLLATE NOCASE)"_s);
    db.execute(index(u"idx_item_codes_item", u"item_codes", u"item_id"));
}

// Version 13, returns and the drawer. A return of goods sold is a document of its own, numbered
// "CN-yyyyMMdd-nnnn" like a receipt, naming the transaction it returns and never changing it:
// who took it back (and the admin who signed it past an operator's limits), why, what became of
// the goods ('back' into the lot they were sold from, or 'write_off' as damage against it), the
// refund in paise and the bill's round-off given back with it. Each returned line names its sale
// line (and that line's item and lot, so that stock reads a lot's returns by the lot), with the
// refund and the taxes credited in paise. The refund is paid out in one or more modes, on the day
// of the return; a credit part lowers the buyer's dues. Money put into or taken out of the drawer
// is kept with its reason. A close keeps the day's refunds per mode and the cash in and out.
const QString CreateSaleReturns = u"CREATE TABLE IF NOT EXISTS sale_returns ("
                                  "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                  "return_number TEXT NOT NULL UNIQUE CHECK(length(return_number) = 16), "
                                  "transaction_id TEXT NOT NULL, "
                                  "return_date TEXT NOT NULL, "
                                  "buyer_id INTEGER REFERENCES buyers(id), "
                                  "reason TEXT NOT NULL CHECK(TRIM(reason) != ''), "
                                  "goods TEXT NOT NULL CHECK(goods IN ('back','write_off')), "
                                  "refund_paise INTEGER NOT NULL CHECK(refund_paise >= 0), "
                                  "round_off_paise INTEGER NOT NULL DEFAULT 0, "
                                  "returned_by INTEGER NOT NULL REFERENCES users(id), "
                                  "signed_by INTEGER REFERENCES users(id), "
                                  "created_at TEXT NOT NULL)"_s;

const QString CreateSaleReturnLines = u"CREATE TABLE IF NOT EXISTS sale_return_lines ("
                                      "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "return_id INTEGER NOT NULL REFERENCES sale_returns(id), "
                                      "sale_id INTEGER NOT NULL REFERENCES sales(id), "
                                      "item_id INTEGER NOT NULL REFERENCES items(id), "
                                      "purchase_id INTEGER REFERENCES purchases(id), "
                                      "quantity REAL NOT NULL CHECK(quantity > 0), "
                                      "refund_paise INTEGER NOT NULL CHECK(refund_paise >= 0), "
                                      "taxable_paise INTEGER NOT NULL, "
                                      "tax_rate_bp INTEGER, "
                                      "cgst_paise INTEGER NOT NULL DEFAULT 0, "
                                      "sgst_paise INTEGER NOT NULL DEFAULT 0, "
                                      "igst_paise INTEGER NOT NULL DEFAULT 0)"_s;

const QString CreateSaleReturnRefunds = u"CREATE TABLE IF NOT EXISTS sale_return_refunds ("
                                        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                        "return_id INTEGER NOT NULL REFERENCES sale_returns(id), "
                                        "mode TEXT NOT NULL CHECK(mode IN ('cash','upi','card','credit')), "
                                        "amount_paise INTEGER NOT NULL CHECK(amount_paise > 0), "
                                        "buyer_id INTEGER REFERENCES buyers(id), "
                                        "refund_date TEXT NOT NULL, "
                                        "CHECK(mode != 'credit' OR buyer_id IS NOT NULL))"_s;

const QString CreateCashMovements = u"CREATE TABLE IF NOT EXISTS cash_movements ("
                                    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "direction TEXT NOT NULL CHECK(direction IN ('in','out')), "
                                    "amount_paise INTEGER NOT NULL CHECK(amount_paise > 0), "
                                    "reason TEXT NOT NULL CHECK(TRIM(reason) != ''), "
                                    "movement_date TEXT NOT NULL, "
                                    "moved_by INTEGER NOT NULL REFERENCES users(id), "
                                    "created_at TEXT NOT NULL)"_s;

void addReturnsAndCash(StoreConnection &db)
{
    db.execute(CreateSaleReturns);
    db.execute(index(u"idx_sret_txn", u"sale_returns", u"transaction_id"));
    db.execute(index(u"idx_sret_date", u"sale_returns", u"return_date"));
    db.execute(CreateSaleReturnLines);
    db.execute(index(u"idx_sretl_return", u"sale_return_lines", u"return_id"));
    db.execute(index(u"idx_sretl_sale", u"sale_return_lines", u"sale_id, quantity"));
    db.execute(index(u"idx_sretl_lot", u"sale_return_lines", u"purchase_id, quantity"));
    db.execute(index(u"idx_sretl_item", u"sale_return_lines", u"item_id, quantity"));
    db.execute(CreateSaleReturnRefunds);
    db.execute(index(u"idx_sretr_return", u"sale_return_refunds", u"return_id"));
    db.execute(index(u"idx_sretr_date", u"sale_return_refunds", u"refund_date, mode, amount_paise"));
    db.execute(u"CREATE INDEX IF NOT EXISTS idx_sretr_credit ON sale_return_refunds (buyer_id, amount_paise) "
               "WHERE mode = 'credit'"_s);
    db.execute(CreateCashMovements);
    db.execute(index(u"idx_cash_date", u"cash_movements", u"movement_date, direction, amount_paise"));
    for (const char16_t *column : {u"cash_refunds_paise", u"upi_refunds_paise", u"card_refunds_paise",
                                   u"credit_refunds_paise", u"cash_in_paise", u"cash_out_paise"})
        db.execute(u"ALTER TABLE day_closes ADD COLUMN "_s + QString::fromUtf16(column) +
                   u" INTEGER NOT NULL DEFAULT 0"_s);
}

// A cart parked at the till under a name: the bill's discount and its lines (item, lot, quantity
// as typed, the line's discount) as one JSON array. Not a sale: nothing reads it but the till,
// and it keeps no buyer or user from being deleted.
void addHeldBills(StoreConnection &db)
{
    db.execute(u"CREATE TABLE IF NOT EXISTS held_bills ("
               "id INTEGER PRIMARY KEY AUTOINCREMENT, "
               "name TEXT NOT NULL CHECK(TRIM(name) != ''), "
               "buyer_id INTEGER REFERENCES buyers(id) ON DELETE SET NULL, "
               "bill_discount_kind TEXT NOT NULL DEFAULT 'none' "
               "CHECK(bill_discount_kind IN ('none','percent','amount')), "
               "bill_discount_value INTEGER NOT NULL DEFAULT 0, "
               "lines TEXT NOT NULL, "
               "held_by INTEGER REFERENCES users(id) ON DELETE SET NULL, "
               "held_at TEXT NOT NULL)"_s);
}

void upgradeTo13(StoreConnection &db)
{
    reopenableDayCloses(db);
    addPricingColumns(db);
    addItemCodes(db);
    addReturnsAndCash(db);
    addHeldBills(db);
}

// Version 14, the exchanges' part: a return made with a new sale in one step names that sale
// (its receipt), and the part of each settled by the other is kept as an "exchange" payment of
// the sale and an "exchange" refund of the return, so that each document still adds up and no
// drawer counts what no one paid. SQLite cannot widen a CHECK in place: the two tables are made
// again with their rows, indexes and the kept dues' triggers (the triggers come back at open).
const QString SalePaymentsColumnsV14 = u"id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "transaction_id TEXT NOT NULL, "
                                       "mode TEXT NOT NULL CHECK(mode IN ('cash','upi','card','credit','exchange')), "
                                       "amount REAL NOT NULL CHECK(amount > 0), "
                                       "cash_received REAL, "
                                       "buyer_id INTEGER REFERENCES buyers(id), "
                                       "payment_date TEXT NOT NULL, "
                                       "created_at TEXT NOT NULL"_s;

const QString SaleReturnRefundsColumnsV14 =
    u"id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "return_id INTEGER NOT NULL REFERENCES sale_returns(id), "
    "mode TEXT NOT NULL CHECK(mode IN ('cash','upi','card','credit','exchange')), "
    "amount_paise INTEGER NOT NULL CHECK(amount_paise > 0), "
    "buyer_id INTEGER REFERENCES buyers(id), "
    "refund_date TEXT NOT NULL, "
    "CHECK(mode != 'credit' OR buyer_id IS NOT NULL)"_s;

void remakeTable(StoreConnection &db, const QString &table, const QString &columns, const QString &names)
{
    const QString next = table + u"_v14"_s;
    db.execute(u"CREATE TABLE "_s + next + u" ("_s + columns + u')');
    db.execute(u"INSERT INTO "_s + next + u" ("_s + names + u") SELECT "_s + names + u" FROM "_s + table);
    db.execute(u"DROP TABLE "_s + table);
    db.execute(u"ALTER TABLE "_s + next + u" RENAME TO "_s + table);
}

void addExchanges(StoreConnection &db)
{
    db.execute(u"ALTER TABLE sale_returns ADD COLUMN exchange_transaction_id TEXT"_s);
    db.execute(u"CREATE INDEX IF NOT EXISTS idx_sret_exchange ON sale_returns (exchange_transaction_id) "
               "WHERE exchange_transaction_id IS NOT NULL"_s);
    // A trigger that names a table while it is being made again stops the rename; the kept
    // dues' triggers are the only ones, made again at open.
    QStringList triggers;
    for (const Row &row : db.rawQuery(u"SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                      "AND (sql LIKE '%sale_payments%' OR sql LIKE '%sale_return_refunds%')"_s))
        triggers << row.toText(u"name"_s);
    for (const QString &name : std::as_const(triggers))
        db.execute(u"DROP TRIGGER IF EXISTS \""_s + QString(name).replace(u'"', u"\"\""_s) + u'"');
    remakeTable(db, u"sale_payments"_s, SalePaymentsColumnsV14,
                u"id, transaction_id, mode, amount, cash_received, buyer_id, payment_date, created_at"_s);
    db.execute(index(u"idx_salepay_txn", u"sale_payments", u"transaction_id"));
    db.execute(index(u"idx_salepay_date", u"sale_payments", u"payment_date, mode, amount"));
    db.execute(index(u"idx_salepay_buyer", u"sale_payments", u"buyer_id, mode, payment_date, amount"));
    remakeTable(db, u"sale_return_refunds"_s, SaleReturnRefundsColumnsV14,
                u"id, return_id, mode, amount_paise, buyer_id, refund_date"_s);
    db.execute(index(u"idx_sretr_return", u"sale_return_refunds", u"return_id"));
    db.execute(index(u"idx_sretr_date", u"sale_return_refunds", u"refund_date, mode, amount_paise"));
    db.execute(u"CREATE INDEX IF NOT EXISTS idx_sretr_credit ON sale_return_refunds (buyer_id, amount_paise) "
               "WHERE mode = 'credit'"_s);
}

// Version 14: a shop of several counters. Each sale line, return, payment received from a buyer,
// cash movement and close keeps the counter it was made at (all before were made at "Counter 1"),
// and a close counts one counter's drawer. Receipt and credit-note numbers come from one row per
// series and day, raised inside the write's transaction, so that two counters never share a
// number and none is skipped; the rows start from the numbers already used. A sale keeps the key
// its till made for the bill (on its first line), so that a write tried again records it once.
// The closes are numbered by one series for the shop (the date ''), from after the last close
// written before, whose numbers were their ids.
const QString CreateNumberSeries = u"CREATE TABLE IF NOT EXISTS number_series ("
                                   "series TEXT NOT NULL, "
                                   "date TEXT NOT NULL, "
                                   "last_number INTEGER NOT NULL CHECK(last_number > 0), "
                                   "PRIMARY KEY (series, date))"_s;

// The day a "XX-yyyyMMdd-nnnn" number names, as "yyyy-MM-dd", and its serial.
QString numberDay(const QString &column)
{
    return u"substr(%1, 4, 4) || '-' || substr(%1, 8, 2) || '-' || substr(%1, 10, 2)"_s.arg(column);
}

QString numberSerial(const QString &column)
{
    return u"CAST(substr(%1, 13) AS INTEGER)"_s.arg(column);
}

void addCounters(StoreConnection &db)
{
    for (const char16_t *table : {u"sales", u"sale_returns", u"buyer_payments", u"cash_movements", u"day_closes"})
        db.execute(u"ALTER TABLE "_s + QString::fromUtf16(table) +
                   u" ADD COLUMN counter TEXT NOT NULL DEFAULT 'Counter 1'"_s);
    db.execute(index(u"idx_close_counter", u"day_closes", u"counter, close_date, id"));
    db.execute(u"ALTER TABLE day_closes ADD COLUMN close_number INTEGER"_s);
    db.execute(u"CREATE UNIQUE INDEX IF NOT EXISTS idx_close_number ON day_closes (close_number) "
               "WHERE close_number IS NOT NULL"_s);
    db.execute(u"ALTER TABLE sales ADD COLUMN request_key TEXT"_s);
    db.execute(u"CREATE UNIQUE INDEX IF NOT EXISTS idx_sale_request_key ON sales (request_key) "
               "WHERE request_key IS NOT NULL"_s);
    db.execute(CreateNumberSeries);
    db.execute(u"INSERT INTO number_series (series, date, last_number) SELECT 'receipt', "_s +
               numberDay(u"receipt_number"_s) + u", MAX("_s + numberSerial(u"receipt_number"_s) +
               u") FROM sales WHERE receipt_number LIKE 'DS-________-%' GROUP BY 2 HAVING MAX("_s +
               numberSerial(u"receipt_number"_s) + u") > 0"_s);
    db.execute(u"INSERT INTO number_series (series, date, last_number) SELECT 'credit_note', "_s +
               numberDay(u"return_number"_s) + u", MAX("_s + numberSerial(u"return_number"_s) +
               u") FROM sale_returns WHERE return_number LIKE 'CN-________-%' GROUP BY 2 HAVING MAX("_s +
               numberSerial(u"return_number"_s) + u") > 0"_s);
    db.execute(u"INSERT INTO number_series (series, date, last_number) SELECT 'day_close', '', MAX(id) "
               "FROM day_closes HAVING MAX(id) > 0"_s);
    // One standing close a day is now one a day per counter: made again at the next open.
    db.execute(u"DROP TRIGGER IF EXISTS day_closes_one_standing"_s);
}

// The tables of the current schema version.
const QStringList SchemaTables{u"app_settings"_s,
                               u"users"_s,
                               u"business"_s,
                               u"items"_s,
                               u"purchases"_s,
                               u"sales"_s,
                               u"buyers"_s,
                               u"demand_log"_s,
                               u"partners"_s,
                               u"purchase_returns"_s,
                               u"sale_payments"_s,
                               u"buyer_payments"_s,
                               u"day_closes"_s,
                               u"day_close_reopenings"_s,
                               u"item_codes"_s,
                               u"sale_returns"_s,
                               u"sale_return_lines"_s,
                               u"sale_return_refunds"_s,
                               u"cash_movements"_s,
                               u"held_bills"_s,
                               u"number_series"_s};

} // namespace

QStringList DatabaseService::schemaTables()
{
    return SchemaTables;
}

void DatabaseService::createSchema(StoreConnection &db)
{
    migrate(db, 0);
}

void DatabaseService::ensureExtraIndexes(StoreConnection &db)
{
    // Beyond the schema's own indexes; created on every open without a version change.
    // Listing lots with their sold quantities looks sales up by lot.
    db.execute(index(u"idx_sale_purchase", u"sales", u"purchase_id"));
    // Covering indexes of the stock queries: sold quantity per lot and per item, returned
    // quantity per lot, purchase totals and the latest price per item, and the open or
    // archived lots in list order.
    db.execute(index(u"idx_sale_purchase_qty", u"sales", u"purchase_id, quantity"));
    db.execute(index(u"idx_sale_item_qty", u"sales", u"item_id, quantity"));
    db.execute(index(u"idx_ret_purchase_qty", u"purchase_returns", u"purchase_id, return_qty"));
    db.execute(index(u"idx_pur_item_latest", u"purchases",
                     u"item_id, purchase_date, id, quantity, purchase_price, loss_qty"));
    db.execute(index(u"idx_pur_archived_date", u"purchases", u"is_archived, purchase_date, id"));
    // The open lots of one item, few at any time: the kept sums and the reports add them up,
    // and the sale form lists them in date order.
    db.execute(u"CREATE INDEX IF NOT EXISTS idx_pur_open_item ON purchases (item_id, quantity, loss_qty) "
               "WHERE is_archived = 0"_s);
    // Buyers' dues: their sales on credit and the payments received, summed per buyer over
    // these alone rather than over every payment of every sale.
    db.execute(u"CREATE INDEX IF NOT EXISTS idx_salepay_credit ON sale_payments (buyer_id, payment_date, amount) "
               "WHERE mode = 'credit'"_s);
    db.execute(index(u"idx_bpay_buyer_amount", u"buyer_payments", u"buyer_id, amount"));
    db.execute(u"CREATE INDEX IF NOT EXISTS idx_pur_open_date ON purchases (item_id, purchase_date, id) "
               "WHERE is_archived = 0"_s);
    // Covering indexes of the reports: a range of days is read from its own stretch of each
    // date index, without visiting the rows, so a day costs the same on any length of history.
    db.execute(index(u"idx_sale_date_report", u"sales",
                     u"sale_date, item_id, buyer_id, quantity, sale_price_per_unit, purchase_price_ref, transaction_id"));
    db.execute(index(u"idx_pur_date_report", u"purchases", u"purchase_date, item_id, quantity, purchase_price, loss_qty"));
    db.execute(index(u"idx_ret_item_qty", u"purchase_returns", u"item_id, return_qty"));
    db.execute(index(u"idx_dem_date_report", u"demand_log", u"demand_date, is_approved, buyer_id, item_id, quantity"));
    // One item's recent demand, in date order (the forecast): its own stretch of the index,
    // already sorted, the item's older years never read.
    db.execute(index(u"idx_dem_item_date", u"demand_log", u"item_id, demand_date"));
    // The open approved demand of each item (what suggested purchases add), a few rows per
    // item whatever the length of the log.
    db.execute(u"CREATE INDEX IF NOT EXISTS idx_dem_open_item ON demand_log (item_id, quantity) "
               "WHERE is_approved = 1 AND is_converted = 0"_s);
    // A day's close is written once and kept as written, whoever opens the file.
    db.execute(u"CREATE TRIGGER IF NOT EXISTS day_closes_kept_update BEFORE UPDATE ON day_closes BEGIN "
               "SELECT RAISE(ABORT, 'A day close cannot be changed'); END"_s);
    db.execute(u"CREATE TRIGGER IF NOT EXISTS day_closes_kept_delete BEFORE DELETE ON day_closes BEGIN "
               "SELECT RAISE(ABORT, 'A day close cannot be deleted'); END"_s);
    // A day has one standing close at each counter: another goes in only after the one before
    // was reopened.
    db.execute(u"CREATE TRIGGER IF NOT EXISTS day_closes_one_standing BEFORE INSERT ON day_closes "
               "WHEN EXISTS (SELECT 1 FROM day_closes c WHERE c.close_date = NEW.close_date AND "
               "c.counter = NEW.counter AND NOT EXISTS "
               "(SELECT 1 FROM day_close_reopenings r WHERE r.close_id = c.id)) BEGIN "
               "SELECT RAISE(ABORT, 'This day is already closed'); END"_s);
    db.execute(u"CREATE TRIGGER IF NOT EXISTS day_close_reopenings_kept_update BEFORE UPDATE ON day_close_reopenings "
               "BEGIN SELECT RAISE(ABORT, 'A reopening cannot be changed'); END"_s);
    db.execute(u"CREATE TRIGGER IF NOT EXISTS day_close_reopenings_kept_delete BEFORE DELETE ON day_close_reopenings "
               "BEGIN SELECT RAISE(ABORT, 'A reopening cannot be deleted'); END"_s);
    KeptSums::ensure(db);
    KeptDues::ensure(db);
}

void DatabaseService::onCreate(StoreConnection &db)
{
    db.execute(CreateAppSettings);
    db.execute(CreateUsers);
    db.execute(CreateBusiness);
    db.execute(CreateItems);
    db.execute(CreatePurchases);
    db.execute(index(u"idx_pur_item", u"purchases", u"item_id"));
    db.execute(index(u"idx_pur_date", u"purchases", u"purchase_date"));
    db.execute(CreateSales);
    createSalesIndexes(db);
    db.execute(CreateBuyers);
    db.execute(CreateDemandLog);
    createDemandIndexes(db);
    db.execute(CreatePartners);
    db.execute(CreatePurchaseReturns);
    createReturnIndexes(db);
    upgradeTo12(db);
    upgradeTo13(db);
    addExchanges(db);
    addCounters(db);
    db.rawInsert(u"INSERT INTO app_settings (key, value) VALUES (?, ?)"_s, {u"theme"_s, u"light"_s});
}

void DatabaseService::onUpgrade(StoreConnection &db, int oldVersion)
{
    if (oldVersion < 2)
        db.execute(u"ALTER TABLE sales ADD COLUMN purchase_id INTEGER REFERENCES purchases(id)"_s);
    if (oldVersion < 3) {
        db.execute(u"ALTER TABLE sales RENAME TO sales_v2"_s);
        db.execute(u"CREATE TABLE sales ("_s + SalesColumnsV3 + u", created_at TEXT NOT NULL)"_s);
        db.execute(u"INSERT INTO sales (id, item_id, quantity, sale_price_per_unit, purchase_price_ref, "
                   "margin_used, sale_date, receipt_number, transaction_id, notes, sold_by, purchase_id, "
                   "created_at) SELECT id, item_id, quantity, sale_price_per_unit, purchase_price_ref, "
                   "margin_used, sale_date, receipt_number, receipt_number, notes, sold_by, purchase_id, "
                   "created_at FROM sales_v2"_s);
        db.execute(u"DROP TABLE sales_v2"_s);
        createSalesIndexes(db);
    }
    if (oldVersion < 4) {
        db.execute(u"ALTER TABLE demand_log ADD COLUMN vendor TEXT NOT NULL DEFAULT ''"_s);
        db.execute(u"ALTER TABLE demand_log ADD COLUMN is_approved INTEGER NOT NULL DEFAULT 0"_s);
        db.execute(u"ALTER TABLE demand_log ADD COLUMN approved_by INTEGER"_s);
        db.execute(u"ALTER TABLE demand_log ADD COLUMN approved_at TEXT"_s);
    }
    if (oldVersion < 5) {
        db.execute(CreateBuyers);
        db.execute(u"INSERT OR IGNORE INTO buyers (name, created_at) "
                   "SELECT DISTINCT TRIM(vendor), datetime('now') FROM demand_log "
                   "WHERE TRIM(vendor) != ''"_s);
        db.execute(u"CREATE TABLE demand_log_new ("_s + DemandColumnsV5 + u')');
        db.execute(u"INSERT INTO demand_log_new (id, item_id, demand_date, quantity, buyer_id, notes, "
                   "recorded_by, created_at, is_approved, approved_by, approved_at) "
                   "SELECT d.id, d.item_id, d.demand_date, d.quantity, "
                   "(SELECT b.id FROM buyers b WHERE b.name = TRIM(d.vendor) ORDER BY b.id LIMIT 1), "
                   "d.notes, d.recorded_by, d.created_at, d.is_approved, d.approved_by, d.approved_at "
                   "FROM demand_log d"_s);
        db.execute(u"DROP TABLE demand_log"_s);
        db.execute(u"ALTER TABLE demand_log_new RENAME TO demand_log"_s);
        createDemandIndexes(db);
    }
    if (oldVersion < 6) {
        db.execute(u"ALTER TABLE demand_log ADD COLUMN is_converted INTEGER NOT NULL DEFAULT 0"_s);
        db.execute(u"ALTER TABLE demand_log ADD COLUMN converted_at TEXT"_s);
        db.execute(u"ALTER TABLE demand_log ADD COLUMN converted_by INTEGER"_s);
    }
    if (oldVersion < 7)
        db.execute(u"ALTER TABLE sales ADD COLUMN buyer_id INTEGER REFERENCES buyers(id)"_s);
    if (oldVersion < 8) {
        db.execute(u"ALTER TABLE purchases ADD COLUMN loss_qty REAL NOT NULL DEFAULT 0.0"_s);
        db.execute(u"ALTER TABLE purchases ADD COLUMN is_archived INTEGER NOT NULL DEFAULT 0"_s);
    }
    if (oldVersion < 9)
        db.execute(CreatePartners);
    if (oldVersion < 10) {
        db.execute(CreatePurchaseReturns);
        createReturnIndexes(db);
    }
    // Version 11 changed no table or index.
    if (oldVersion < 12)
        upgradeTo12(db);
    if (oldVersion < 13)
        upgradeTo13(db);
    if (oldVersion < 14)
        addExchanges(db);
        addCounters(db);
}
