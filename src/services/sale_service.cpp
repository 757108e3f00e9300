#include "services/sale_service.h"

#include "services/database_service.h"
#include "services/purchase_service.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"

using namespace Qt::StringLiterals;

namespace {
const QString SaleColumns = u"SELECT s.*, i.name AS item_name, i.unit AS item_unit, u.display_name AS sold_by_name, "
                            "b.name AS buyer_name FROM sales s JOIN items i ON i.id = s.item_id "
                            "JOIN users u ON u.id = s.sold_by LEFT JOIN buyers b ON b.id = s.buyer_id"_s;

// A lot within this of the asked quantity still covers it: sums of doubles leave residues.
constexpr double StockTolerance = 1e-9;
} // namespace

SaleService &SaleService::instance()
{
    static SaleService service;
    return service;
}

QString SaleService::generateReceiptNumber(const QString &saleDate)
{
    const qint64 count =
        DatabaseService::instance()
            .db()
            .scalar(u"SELECT COUNT(DISTINCT transaction_id) AS cnt FROM sales WHERE sale_date = ?"_s, {saleDate})
            .toLongLong();
    return u"DS-"_s + QString(saleDate).remove(u'-') + u'-' + u"%1"_s.arg(count + 1, 4, 10, QLatin1Char('0'));
}

QList<Sale> SaleService::addSaleTransaction(std::optional<qint64> buyerId, const QString &buyerName,
                                            const QList<SaleLineItem> &lines, const QString &notes,
                                            const QString &saleDate, qint64 soldBy)
{
    auto &db = DatabaseService::instance().db();
    return db.transaction([&](StoreConnection &t) {
        const QString receipt = generateReceiptNumber(saleDate);
        const QString now = nowTimestamp();
        const QString seller = t.scalar(u"SELECT display_name FROM users WHERE id = ?"_s, {soldBy}).toString();
        QList<Sale> sales;
        sales.reserve(lines.size());
        for (const SaleLineItem &line : lines) {
            const Rows items = t.query(u"items"_s, u"id = ?"_s, {line.itemId});
            const QString name = items.isEmpty() ? QString() : items.first().toText(u"name"_s);
            const QString unit = items.isEmpty() ? QString() : items.first().toText(u"unit"_s);
            if (!(line.quantity > 0))
                throw StoreError(u"Invalid quantity for %1"_s.arg(name));
            if (line.purchaseId > 0) {
                // What is left now, counting the lines of this sale already written.
                const Rows lot = t.rawQuery(
                    u"SELECT p.quantity - p.loss_qty "
                    "- COALESCE((SELECT SUM(s.quantity) FROM sales s WHERE s.purchase_id = p.id), 0.0) "
                    "- COALESCE((SELECT SUM(r.return_qty) FROM purchase_returns r WHERE r.purchase_id = p.id), 0.0) "
                    "AS remaining FROM purchases p WHERE p.id = ? AND p.item_id = ?"_s,
                    {line.purchaseId, line.itemId});
                if (lot.isEmpty())
                    throw StoreError(u"%1: the purchase lot no longer exists"_s.arg(name));
                const double remaining = std::max(0.0, lot.first().toReal(u"remaining"_s));
                if (line.quantity > remaining + StockTolerance)
                    throw StoreError(u"%1: only %2 %3 available"_s.arg(name, formatQty(remaining), unit));
            }
            Sale s;
            s.id = t.insert(u"sales"_s,
                            {
                                {u"item_id"_s, line.itemId},
                                {u"purchase_id"_s, line.purchaseId > 0 ? QVariant(line.purchaseId) : QVariant()},
                                {u"quantity"_s, line.quantity},
                                {u"sale_price_per_unit"_s, line.salePricePerUnit},
                                {u"purchase_price_ref"_s, line.purchasePriceRef},
                                {u"margin_used"_s, line.marginUsed},
                                {u"sale_date"_s, saleDate},
                                {u"receipt_number"_s, receipt},
                                {u"transaction_id"_s, receipt},
                                {u"notes"_s, notes},
                                {u"sold_by"_s, soldBy},
                                {u"buyer_id"_s, buyerId ? QVariant(*buyerId) : QVariant()},
                                {u"created_at"_s, now},
                            });
            s.itemId = line.itemId;
            s.itemName = name;
            s.itemUnit = unit;
            s.quantity = line.quantity;
            s.salePricePerUnit = line.salePricePerUnit;
            s.purchasePriceRef = line.purchasePriceRef;
            s.marginUsed = line.marginUsed;
            s.saleDate = saleDate;
            s.receiptNumber = receipt;
            s.transactionId = receipt;
            s.notes = notes;
            s.soldBy = soldBy;
            s.soldByName = seller;
            if (line.purchaseId > 0)
                s.purchaseId = line.purchaseId;
            s.buyerId = buyerId;
            s.buyerName = buyerName;
            s.createdAt = now;
            sales.append(s);
            if (line.purchaseId > 0)
                PurchaseService::instance().maybeAutoArchive(line.purchaseId);
        }
        return sales;
    });
}

QList<Sale> SaleService::getSales(std::optional<qint64> purchaseId)
{
    QString sql = SaleColumns;
    QVariantList args;
    if (purchaseId) {
        sql += u" WHERE s.purchase_id = ?"_s;
        args.append(*purchaseId);
    }
    sql += u" ORDER BY s.sale_date DESC, s.id DESC"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql, args);
    QList<Sale> sales;
    sales.reserve(rows.size());
    for (const Row &row : rows)
        sales.append(Sale::fromMap(row));
    return sales;
}

std::optional<SaleLogCursor> SaleService::readSalesLogPage(const std::optional<SaleLogCursor> &after, int limit,
                                                           SaleLogBuilder &builder)
{
    QString sql = SaleColumns;
    QVariantList args;
    if (after) {
        sql += u" WHERE (s.sale_date, s.id) < (?, ?)"_s;
        args << after->saleDate << after->id;
    }
    sql += u" ORDER BY s.sale_date DESC, s.id DESC LIMIT ?"_s;
    args << limit;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql, args);
    if (rows.isEmpty())
        return std::nullopt;
    SaleLogCursor end;
    for (const Row &row : rows) {
        const Sale s = Sale::fromMap(row);
        end = {s.saleDate, s.id};
        builder.add(s);
    }
    return end;
}
