#include "services/sale_service.h"

#include "services/database_service.h"

using namespace Qt::StringLiterals;

SaleService &SaleService::instance()
{
    static SaleService service;
    return service;
}

QList<Sale> SaleService::getSales(std::optional<qint64> purchaseId)
{
    QString sql = u"SELECT s.*, i.name AS item_name, i.unit AS item_unit, u.display_name AS sold_by_name, "
                  "b.name AS buyer_name FROM sales s JOIN items i ON i.id = s.item_id "
                  "JOIN users u ON u.id = s.sold_by LEFT JOIN buyers b ON b.id = s.buyer_id"_s;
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
