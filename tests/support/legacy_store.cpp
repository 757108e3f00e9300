#include "support/legacy_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>

namespace {

void exec(SQLite::Database &db, const char *sql)
{
    db.exec(sql);
}

} // namespace

void buildLegacyStore(const QString &path, int version)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    exec(db, "CREATE TABLE app_settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
    exec(db, "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT NOT NULL UNIQUE, "
             "display_name TEXT NOT NULL, password_hash TEXT NOT NULL, role TEXT NOT NULL "
             "CHECK(role IN ('super_admin','admin','shop_operator')), is_active INTEGER NOT NULL DEFAULT 1, "
             "avatar_path TEXT, created_at TEXT NOT NULL, last_login_at TEXT)");
    exec(db, "CREATE TABLE business (id INTEGER PRIMARY KEY CHECK(id = 1), name TEXT NOT NULL, phone TEXT NOT NULL, "
             "email TEXT, address TEXT NOT NULL, authorized_signatory_id INTEGER NOT NULL REFERENCES users(id), "
             "logo_path TEXT)");
    exec(db, "CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, "
             "description TEXT NOT NULL DEFAULT '', unit TEXT NOT NULL DEFAULT 'Nos', "
             "profit_margin REAL NOT NULL DEFAULT 0.0, is_active INTEGER NOT NULL DEFAULT 1, "
             "created_at TEXT NOT NULL, updated_at TEXT NOT NULL)");
    exec(db, "CREATE TABLE purchases (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL REFERENCES "
             "items(id), quantity REAL NOT NULL, purchase_price REAL NOT NULL, purchase_date TEXT NOT NULL, "
             "supplier TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '', created_by INTEGER NOT NULL "
             "REFERENCES users(id), created_at TEXT NOT NULL)");
    exec(db, "CREATE INDEX idx_pur_item ON purchases(item_id)");
    exec(db, "CREATE INDEX idx_pur_date ON purchases(purchase_date)");
    exec(db, "CREATE TABLE sales (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL REFERENCES "
             "items(id), quantity REAL NOT NULL, sale_price_per_unit REAL NOT NULL, purchase_price_ref REAL NOT "
             "NULL, margin_used REAL NOT NULL, sale_date TEXT NOT NULL, receipt_number TEXT NOT NULL, notes TEXT "
             "NOT NULL DEFAULT '', sold_by INTEGER NOT NULL REFERENCES users(id), created_at TEXT NOT NULL)");
    exec(db, "CREATE INDEX idx_sale_item ON sales(item_id)");
    exec(db, "CREATE INDEX idx_sale_date ON sales(sale_date)");
    exec(db, "CREATE TABLE demand_log (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL REFERENCES "
             "items(id), demand_date TEXT NOT NULL, quantity REAL NOT NULL, notes TEXT NOT NULL DEFAULT '', "
             "recorded_by INTEGER NOT NULL REFERENCES users(id), created_at TEXT NOT NULL)");
    exec(db, "CREATE INDEX idx_dem_item ON demand_log(item_id)");
    exec(db, "CREATE INDEX idx_dem_date ON demand_log(demand_date)");
    exec(db, "INSERT INTO app_settings VALUES ('theme', 'dark')");
    // The password "owner 123" as those releases hashed it: SHA-256 of the build's salt + password.
    SQLite::Statement owner(db, "INSERT INTO users VALUES (1, 'owner', 'Owner', ?, 'super_admin', 1, NULL, "
                                "'2023-01-01T00:00:00.000', NULL)");
    owner.bind(1, QCryptographicHash::hash(QByteArray(QUORVEL_PASSWORD_SALT).append("owner 123"), QCryptographicHash::Sha256)
                      .toHex()
                      .toStdString());
    owner.exec();
    exec(db, "INSERT INTO items (id, name, created_at, updated_at) VALUES (1, 'Rice', 't', 't'), (2, 'Salt', 't', 't')");
    exec(db, "INSERT INTO purchases (id, item_id, quantity, purchase_price, purchase_date, created_by, created_at) "
             "VALUES (1, 1, 10, 50, '2023-01-02', 1, 't'), (2, 2, 5, 20, '2023-01-03', 1, 't')");
    exec(db, "INSERT INTO sales (id, item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
             "sale_date, receipt_number, sold_by, created_at) VALUES "
             "(1, 1, 2, 55, 50, 10, '2023-01-04', 'R-1', 1, 't'), (2, 2, 1, 22, 20, 10, '2023-01-04', 'R-2', 1, 't')");
    exec(db, "INSERT INTO demand_log (id, item_id, demand_date, quantity, recorded_by, created_at) VALUES "
             "(1, 1, '2023-01-05', 3, 1, 't'), (2, 2, '2023-01-05', 4, 1, 't'), (3, 1, '2023-01-06', 1, 1, 't')");
    if (version >= 2)
        exec(db, "ALTER TABLE sales ADD COLUMN purchase_id INTEGER REFERENCES purchases(id)");
    if (version >= 3) {
        exec(db, "CREATE TABLE sales_new (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL REFERENCES "
                 "items(id), quantity REAL NOT NULL, sale_price_per_unit REAL NOT NULL, purchase_price_ref REAL NOT "
                 "NULL, margin_used REAL NOT NULL, sale_date TEXT NOT NULL, receipt_number TEXT NOT NULL, "
                 "transaction_id TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '', sold_by INTEGER NOT NULL "
                 "REFERENCES users(id), purchase_id INTEGER REFERENCES purchases(id), created_at TEXT NOT NULL)");
        exec(db, "INSERT INTO sales_new SELECT id, item_id, quantity, sale_price_per_unit, purchase_price_ref, "
                 "margin_used, sale_date, receipt_number, receipt_number, notes, sold_by, purchase_id, created_at "
                 "FROM sales");
        exec(db, "DROP TABLE sales");
        exec(db, "ALTER TABLE sales_new RENAME TO sales");
        exec(db, "CREATE INDEX idx_sale_item ON sales(item_id)");
        exec(db, "CREATE INDEX idx_sale_date ON sales(sale_date)");
        exec(db, "CREATE INDEX idx_sale_txn ON sales(transaction_id)");
    }
    if (version >= 4) {
        exec(db, "ALTER TABLE demand_log ADD COLUMN vendor TEXT NOT NULL DEFAULT ''");
        exec(db, "ALTER TABLE demand_log ADD COLUMN is_approved INTEGER NOT NULL DEFAULT 0");
        exec(db, "ALTER TABLE demand_log ADD COLUMN approved_by INTEGER");
        exec(db, "ALTER TABLE demand_log ADD COLUMN approved_at TEXT");
        if (version == 4) {
            // Vendor texts that differ only by surrounding blanks name one buyer; blank names none.
            exec(db, "UPDATE demand_log SET vendor = 'Ravi Stores' WHERE id = 1");
            exec(db, "UPDATE demand_log SET vendor = '  Ravi Stores ', is_approved = 1, approved_by = 1 WHERE id = 2");
            exec(db, "UPDATE demand_log SET vendor = '   ' WHERE id = 3");
        }
    }
    if (version >= 5) {
        exec(db, "CREATE TABLE buyers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, address "
                 "TEXT NOT NULL DEFAULT '', phone TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL)");
        exec(db, "INSERT INTO buyers (id, name, created_at) VALUES (1, 'Ravi Stores', 't')");
        exec(db, "CREATE TABLE demand_new (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL REFERENCES "
                 "items(id), demand_date TEXT NOT NULL, quantity REAL NOT NULL, buyer_id INTEGER REFERENCES "
                 "buyers(id), notes TEXT NOT NULL DEFAULT '', recorded_by INTEGER NOT NULL REFERENCES users(id), "
                 "created_at TEXT NOT NULL, is_approved INTEGER NOT NULL DEFAULT 0, approved_by INTEGER REFERENCES "
                 "users(id), approved_at TEXT)");
        exec(db, "INSERT INTO demand_new SELECT id, item_id, demand_date, quantity, CASE id WHEN 3 THEN NULL ELSE 1 "
                 "END, notes, recorded_by, created_at, is_approved, approved_by, approved_at FROM demand_log");
        exec(db, "DROP TABLE demand_log");
        exec(db, "ALTER TABLE demand_new RENAME TO demand_log");
        exec(db, "CREATE INDEX idx_dem_item ON demand_log(item_id)");
        exec(db, "CREATE INDEX idx_dem_date ON demand_log(demand_date)");
        exec(db, "CREATE INDEX idx_dem_buyer ON demand_log(buyer_id)");
    }
    if (version >= 6) {
        exec(db, "ALTER TABLE demand_log ADD COLUMN is_converted INTEGER NOT NULL DEFAULT 0");
        exec(db, "ALTER TABLE demand_log ADD COLUMN converted_at TEXT");
        exec(db, "ALTER TABLE demand_log ADD COLUMN converted_by INTEGER");
    }
    if (version >= 7) {
        exec(db, "ALTER TABLE sales ADD COLUMN buyer_id INTEGER REFERENCES buyers(id)");
        exec(db, "UPDATE sales SET buyer_id = 1 WHERE id = 2");
    }
    if (version >= 8) {
        exec(db, "ALTER TABLE purchases ADD COLUMN loss_qty REAL NOT NULL DEFAULT 0.0");
        exec(db, "ALTER TABLE purchases ADD COLUMN is_archived INTEGER NOT NULL DEFAULT 0");
    }
    if (version >= 9) {
        exec(db, "CREATE TABLE partners (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE, share_pct "
                 "REAL NOT NULL CHECK(share_pct > 0 AND share_pct <= 100), is_active INTEGER NOT NULL DEFAULT 1, "
                 "created_at TEXT NOT NULL)");
        exec(db, "INSERT INTO partners (name, share_pct, created_at) VALUES ('Asha', 60, 't')");
    }
    if (version >= 10) {
        exec(db, "CREATE TABLE purchase_returns (id INTEGER PRIMARY KEY AUTOINCREMENT, purchase_id INTEGER NOT NULL "
                 "REFERENCES purchases(id), item_id INTEGER NOT NULL REFERENCES items(id), return_qty REAL NOT "
                 "NULL, return_date TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '', returned_by INTEGER NOT NULL "
                 "REFERENCES users(id), created_at TEXT NOT NULL)");
        exec(db, "CREATE INDEX idx_ret_purchase ON purchase_returns(purchase_id)");
        exec(db, "CREATE INDEX idx_ret_item ON purchase_returns(item_id)");
        exec(db, "CREATE INDEX idx_ret_date ON purchase_returns(return_date)");
        exec(db, "INSERT INTO purchase_returns (purchase_id, item_id, return_qty, return_date, returned_by, "
                 "created_at) VALUES (1, 1, 1, '2023-01-07', 1, 't')");
    }
    if (version >= 12) {
        exec(db, "ALTER TABLE items ADD COLUMN code TEXT");
        exec(db, "ALTER TABLE items ADD COLUMN lead_days INTEGER");
        exec(db, "ALTER TABLE items ADD COLUMN cover_days INTEGER");
        exec(db, "CREATE UNIQUE INDEX idx_item_code ON items (code COLLATE NOCASE) WHERE code IS NOT NULL");
        exec(db, "ALTER TABLE purchases ADD COLUMN expiry_date TEXT");
        exec(db, "ALTER TABLE buyers ADD COLUMN credit_limit REAL");
        exec(db, "CREATE TABLE sale_payments (id INTEGER PRIMARY KEY AUTOINCREMENT, transaction_id TEXT NOT NULL, "
                 "mode TEXT NOT NULL CHECK(mode IN ('cash','upi','card','credit')), amount REAL NOT NULL "
                 "CHECK(amount > 0), cash_received REAL, buyer_id INTEGER REFERENCES buyers(id), payment_date TEXT "
                 "NOT NULL, created_at TEXT NOT NULL)");
        exec(db, "CREATE INDEX idx_salepay_txn ON sale_payments(transaction_id)");
        exec(db, "CREATE INDEX idx_salepay_date ON sale_payments(payment_date, mode, amount)");
        exec(db, "CREATE INDEX idx_salepay_buyer ON sale_payments(buyer_id, mode, payment_date, amount)");
        exec(db, "CREATE TABLE buyer_payments (id INTEGER PRIMARY KEY AUTOINCREMENT, buyer_id INTEGER NOT NULL "
                 "REFERENCES buyers(id), amount REAL NOT NULL CHECK(amount != 0), mode TEXT NOT NULL CHECK(mode IN "
                 "('cash','upi','card')), payment_date TEXT NOT NULL, note TEXT NOT NULL DEFAULT '', reverses_id "
                 "INTEGER UNIQUE REFERENCES buyer_payments(id), received_by INTEGER NOT NULL REFERENCES users(id), "
                 "created_at TEXT NOT NULL)");
        exec(db, "CREATE INDEX idx_bpay_buyer ON buyer_payments(buyer_id, payment_date)");
        exec(db, "CREATE INDEX idx_bpay_date ON buyer_payments(payment_date, mode, amount)");
        exec(db, "CREATE TABLE day_closes (id INTEGER PRIMARY KEY AUTOINCREMENT, close_date TEXT NOT NULL UNIQUE, "
                 "opening_float REAL NOT NULL, cash_sales REAL NOT NULL, upi_sales REAL NOT NULL, card_sales REAL "
                 "NOT NULL, credit_sales REAL NOT NULL, cash_received REAL NOT NULL, upi_received REAL NOT NULL, "
                 "card_received REAL NOT NULL, expected_cash REAL NOT NULL, counted_cash REAL NOT NULL, closed_by "
                 "INTEGER NOT NULL REFERENCES users(id), closed_at TEXT NOT NULL)");
        // One close, numbered Z-2, so that its number is seen to survive the migration; and the
        // guards every open of that version made.
        exec(db, "INSERT INTO sale_payments (transaction_id, mode, amount, payment_date, created_at) VALUES "
                 "('R-1', 'cash', 110, '2023-01-04', 't'), ('R-2', 'upi', 22, '2023-01-04', 't')");
        exec(db, "INSERT INTO day_closes VALUES (2, '2023-01-04', 100, 110, 22, 0, 0, 0, 0, 0, 210, 205, 1, "
                 "'2023-01-04T20:00:00.000')");
        exec(db, "CREATE TRIGGER day_closes_kept_update BEFORE UPDATE ON day_closes BEGIN "
                 "SELECT RAISE(ABORT, 'A day close cannot be changed'); END");
        exec(db, "CREATE TRIGGER day_closes_kept_delete BEFORE DELETE ON day_closes BEGIN "
                 "SELECT RAISE(ABORT, 'A day close cannot be deleted'); END");
        exec(db, "UPDATE items SET code = 'RICE-1' WHERE id = 1");
    }
    if (version >= 13) {
        // Closes that may be reopened, prices and tax, item codes, returns, the drawer's cash in
        // and out, held bills; one return of R-1 refunded in cash, so that its rows are seen to
        // survive the tables made again later.
        exec(db, "ALTER TABLE day_closes RENAME TO day_closes_v12");
        exec(db, "CREATE TABLE day_closes (id INTEGER PRIMARY KEY AUTOINCREMENT, close_date TEXT NOT NULL, "
                 "opening_float REAL NOT NULL, cash_sales REAL NOT NULL, upi_sales REAL NOT NULL, card_sales REAL "
                 "NOT NULL, credit_sales REAL NOT NULL, cash_received REAL NOT NULL, upi_received REAL NOT NULL, "
                 "card_received REAL NOT NULL, expected_cash REAL NOT NULL, counted_cash REAL NOT NULL, closed_by "
                 "INTEGER NOT NULL REFERENCES users(id), closed_at TEXT NOT NULL)");
        exec(db, "INSERT INTO day_closes SELECT * FROM day_closes_v12");
        exec(db, "DROP TABLE day_closes_v12");
        exec(db, "CREATE INDEX idx_close_date ON day_closes(close_date, id)");
        exec(db, "CREATE TABLE day_close_reopenings (id INTEGER PRIMARY KEY AUTOINCREMENT, close_id INTEGER NOT "
                 "NULL UNIQUE REFERENCES day_closes(id), reopened_by INTEGER NOT NULL REFERENCES users(id), "
                 "reopened_at TEXT NOT NULL, reason TEXT NOT NULL CHECK(TRIM(reason) != ''))");
        for (const char *sql :
             {"ALTER TABLE items ADD COLUMN price_mode TEXT NOT NULL DEFAULT 'margin' CHECK(price_mode IN "
              "('margin','fixed'))",
              "ALTER TABLE items ADD COLUMN fixed_price_paise INTEGER CHECK(fixed_price_paise >= 0)",
              "ALTER TABLE items ADD COLUMN mrp_paise INTEGER CHECK(mrp_paise > 0)", "ALTER TABLE items ADD COLUMN hsn TEXT",
              "ALTER TABLE items ADD COLUMN gst_rate_bp INTEGER NOT NULL DEFAULT 0 CHECK(gst_rate_bp >= 0)",
              "ALTER TABLE items ADD COLUMN price_includes_gst INTEGER NOT NULL DEFAULT 0",
              "ALTER TABLE sales ADD COLUMN list_rate_paise INTEGER", "ALTER TABLE sales ADD COLUMN discount_paise INTEGER",
              "ALTER TABLE sales ADD COLUMN bill_discount_paise INTEGER", "ALTER TABLE sales ADD COLUMN taxable_paise INTEGER",
              "ALTER TABLE sales ADD COLUMN tax_rate_bp INTEGER", "ALTER TABLE sales ADD COLUMN cgst_paise INTEGER",
              "ALTER TABLE sales ADD COLUMN sgst_paise INTEGER", "ALTER TABLE sales ADD COLUMN igst_paise INTEGER",
              "ALTER TABLE sales ADD COLUMN amount_paise INTEGER", "ALTER TABLE sales ADD COLUMN round_off_paise INTEGER",
              "ALTER TABLE sales ADD COLUMN hsn TEXT", "ALTER TABLE sales ADD COLUMN place_of_supply TEXT",
              "ALTER TABLE sales ADD COLUMN buyer_gstin TEXT",
              "ALTER TABLE sales ADD COLUMN signed_by INTEGER REFERENCES users(id)",
              "ALTER TABLE buyers ADD COLUMN gstin TEXT", "ALTER TABLE buyers ADD COLUMN state TEXT",
              "ALTER TABLE purchases ADD COLUMN gst_rate_bp INTEGER CHECK(gst_rate_bp >= 0)",
              "ALTER TABLE purchases ADD COLUMN gst_paise INTEGER CHECK(gst_paise >= 0)",
              "ALTER TABLE business ADD COLUMN gst_registration TEXT NOT NULL DEFAULT 'none' CHECK(gst_registration IN "
              "('none','regular','composition'))",
              "ALTER TABLE business ADD COLUMN gstin TEXT", "ALTER TABLE business ADD COLUMN state TEXT",
              "ALTER TABLE business ADD COLUMN prices_include_gst INTEGER NOT NULL DEFAULT 0",
              "ALTER TABLE business ADD COLUMN round_to_rupee INTEGER NOT NULL DEFAULT 0"})
            exec(db, sql);
        exec(db, "CREATE TABLE item_codes (id INTEGER PRIMARY KEY AUTOINCREMENT, item_id INTEGER NOT NULL REFERENCES "
                 "items(id), code TEXT NOT NULL, pack_qty REAL NOT NULL CHECK(pack_qty > 0), created_at TEXT NOT NULL)");
        exec(db, "CREATE UNIQUE INDEX idx_item_codes_code ON item_codes (code COLLATE NOCASE)");
        exec(db, "CREATE INDEX idx_item_codes_item ON item_codes(item_id)");
        exec(db, "CREATE TABLE sale_returns (id INTEGER PRIMARY KEY AUTOINCREMENT, return_number TEXT NOT NULL UNIQUE "
                 "CHECK(length(return_number) = 16), transaction_id TEXT NOT NULL, return_date TEXT NOT NULL, buyer_id "
                 "INTEGER REFERENCES buyers(id), reason TEXT NOT NULL CHECK(TRIM(reason) != ''), goods TEXT NOT NULL "
                 "CHECK(goods IN ('back','write_off')), refund_paise INTEGER NOT NULL CHECK(refund_paise >= 0), "
                 "round_off_paise INTEGER NOT NULL DEFAULT 0, returned_by INTEGER NOT NULL REFERENCES users(id), "
                 "signed_by INTEGER REFERENCES users(id), created_at TEXT NOT NULL)");
        exec(db, "CREATE INDEX idx_sret_txn ON sale_returns(transaction_id)");
        exec(db, "CREATE INDEX idx_sret_date ON sale_returns(return_date)");
        exec(db, "CREATE TABLE sale_return_lines (id INTEGER PRIMARY KEY AUTOINCREMENT, return_id INTEGER NOT NULL "
                 "REFERENCES sale_returns(id), sale_id INTEGER NOT NULL REFERENCES sales(id), item_id INTEGER NOT NULL "
                 "REFERENCES items(id), purchase_id INTEGER REFERENCES purchases(id), quantity REAL NOT NULL "
                 "CHECK(quantity > 0), refund_paise INTEGER NOT NULL CHECK(refund_paise >= 0), taxable_paise INTEGER "
                 "NOT NULL, tax_rate_bp INTEGER, cgst_paise INTEGER NOT NULL DEFAULT 0, sgst_paise INTEGER NOT NULL "
                 "DEFAULT 0, igst_paise INTEGER NOT NULL DEFAULT 0)");
        exec(db, "CREATE INDEX idx_sretl_return ON sale_return_lines(return_id)");
        exec(db, "CREATE INDEX idx_sretl_sale ON sale_return_lines(sale_id, quantity)");
        exec(db, "CREATE INDEX idx_sretl_lot ON sale_return_lines(purchase_id, quantity)");
        exec(db, "CREATE INDEX idx_sretl_item ON sale_return_lines(item_id, quantity)");
        exec(db, "CREATE TABLE sale_return_refunds (id INTEGER PRIMARY KEY AUTOINCREMENT, return_id INTEGER NOT NULL "
                 "REFERENCES sale_returns(id), mode TEXT NOT NULL CHECK(mode IN ('cash','upi','card','credit')), "
                 "amount_paise INTEGER NOT NULL CHECK(amount_paise > 0), buyer_id INTEGER REFERENCES buyers(id), "
                 "refund_date TEXT NOT NULL, CHECK(mode != 'credit' OR buyer_id IS NOT NULL))");
        exec(db, "CREATE INDEX idx_sretr_return ON sale_return_refunds(return_id)");
        exec(db, "CREATE INDEX idx_sretr_date ON sale_return_refunds(refund_date, mode, amount_paise)");
        exec(db, "CREATE INDEX idx_sretr_credit ON sale_return_refunds (buyer_id, amount_paise) WHERE mode = 'credit'");
        exec(db, "CREATE TABLE cash_movements (id INTEGER PRIMARY KEY AUTOINCREMENT, direction TEXT NOT NULL "
                 "CHECK(direction IN ('in','out')), amount_paise INTEGER NOT NULL CHECK(amount_paise > 0), reason TEXT "
                 "NOT NULL CHECK(TRIM(reason) != ''), movement_date TEXT NOT NULL, moved_by INTEGER NOT NULL "
                 "REFERENCES users(id), created_at TEXT NOT NULL)");
        exec(db, "CREATE INDEX idx_cash_date ON cash_movements(movement_date, direction, amount_paise)");
        for (const char *column : {"cash_refunds_paise", "upi_refunds_paise", "card_refunds_paise",
                                   "credit_refunds_paise", "cash_in_paise", "cash_out_paise"})
            db.exec(std::string("ALTER TABLE day_closes ADD COLUMN ") + column + " INTEGER NOT NULL DEFAULT 0");
        exec(db, "CREATE TABLE held_bills (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL CHECK(TRIM(name) "
                 "!= ''), buyer_id INTEGER REFERENCES buyers(id) ON DELETE SET NULL, bill_discount_kind TEXT NOT NULL "
                 "DEFAULT 'none' CHECK(bill_discount_kind IN ('none','percent','amount')), bill_discount_value "
                 "INTEGER NOT NULL DEFAULT 0, lines TEXT NOT NULL, held_by INTEGER REFERENCES users(id) ON DELETE SET "
                 "NULL, held_at TEXT NOT NULL)");
        exec(db, "INSERT INTO sale_returns (return_number, transaction_id, return_date, reason, goods, refund_paise, "
                 "returned_by, created_at) VALUES ('CN-20230105-0001', 'R-1', '2023-01-05', 'Damaged', 'back', 1100, "
                 "1, 't')");
        exec(db, "INSERT INTO sale_return_refunds (return_id, mode, amount_paise, refund_date) VALUES "
                 "(1, 'cash', 1100, '2023-01-05')");
        // The guard of one standing close a day, as every open of that version made it.
        exec(db, "CREATE TRIGGER day_closes_one_standing BEFORE INSERT ON day_closes WHEN EXISTS (SELECT 1 FROM "
                 "day_closes c WHERE c.close_date = NEW.close_date AND NOT EXISTS (SELECT 1 FROM "
                 "day_close_reopenings r WHERE r.close_id = c.id)) BEGIN SELECT RAISE(ABORT, 'This day is already "
                 "closed'); END");
        // A receipt and a credit note of that version's numbering, so that the series are seen to
        // go on after them.
        exec(db, "UPDATE sales SET receipt_number = 'DS-20230104-0007', transaction_id = 'DS-20230104-0007' "
                 "WHERE id = 2");
        exec(db, "UPDATE sale_payments SET transaction_id = 'DS-20230104-0007' WHERE transaction_id = 'R-2'");
        exec(db, "INSERT INTO sale_returns (return_number, transaction_id, return_date, reason, goods, refund_paise, "
                 "returned_by, created_at) VALUES ('CN-20230108-0003', 'R-1', '2023-01-08', 'Torn', 'back', 0, 1, "
                 "'t')");
    }
    db.exec("PRAGMA user_version = " + std::to_string(version));
}
