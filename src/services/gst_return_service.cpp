#include "services/gst_return_service.h"

#include "services/business_service.h"
#include "services/database_service.h"
#include "utils/money.h"

#include <QDir>
#include <QSaveFile>

using namespace Qt::StringLiterals;

GstReturnService &GstReturnService::instance()
{
    static GstReturnService service;
    return service;
}

QList<GstSaleLine> GstReturnService::saleLines(const QDate &month)
{
    const QDate first(month.year(), month.month(), 1);
    // A line without a tax rate charged none (sold before registration, or under composition)
    // and is no part of the return.
    const Rows rows = DatabaseService::instance().db().rawQuery(
        u"SELECT s.receipt_number, s.sale_date, s.quantity, s.buyer_gstin, s.place_of_supply, s.tax_rate_bp, "
        "s.hsn, s.taxable_paise, s.cgst_paise, s.sgst_paise, s.igst_paise, s.amount_paise, s.round_off_paise, "
        "i.unit, b.name AS buyer_name FROM sales s JOIN items i ON i.id = s.item_id "
        "LEFT JOIN buyers b ON b.id = s.buyer_id "
        "WHERE s.sale_date >= ? AND s.sale_date < ? AND s.tax_rate_bp IS NOT NULL "
        "ORDER BY s.receipt_number, s.id"_s,
        {first.toString(Qt::ISODate), first.addMonths(1).toString(Qt::ISODate)});
    QList<GstSaleLine> lines;
    lines.reserve(rows.size());
    for (const Row &r : rows) {
        GstSaleLine l;
        l.receiptNumber = r.toText(u"receipt_number"_s);
        l.saleDate = r.toText(u"sale_date"_s);
        l.buyerName = r.toText(u"buyer_name"_s);
        l.buyerGstin = r.toText(u"buyer_gstin"_s);
        l.placeOfSupply = r.toText(u"place_of_supply"_s);
        l.taxRateBp = int(r.toInt(u"tax_rate_bp"_s));
        l.quantity = r.toReal(u"quantity"_s);
        l.unit = r.toText(u"unit"_s);
        l.hsn = r.toText(u"hsn"_s);
        l.taxablePaise = r.toInt(u"taxable_paise"_s);
        l.cgstPaise = r.toInt(u"cgst_paise"_s);
        l.sgstPaise = r.toInt(u"sgst_paise"_s);
        l.igstPaise = r.toInt(u"igst_paise"_s);
        l.amountPaise = r.toInt(u"amount_paise"_s);
        l.roundOffPaise = r.toInt(u"round_off_paise"_s);
        lines.append(l);
    }
    return lines;
}

QList<GstNoteLine> GstReturnService::noteLines(const QDate &month)
{
    const QDate first(month.year(), month.month(), 1);
    // The month's returns along the date index, their lines and sale lines by id; each invoice's
    // value (to tell b2cl from b2cs) summed once over the invoices these notes name.
    const QString range = u"r.return_date >= ?1 AND r.return_date < ?2"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(
        u"WITH inv AS (SELECT transaction_id, SUM(COALESCE(amount_paise, 0) + COALESCE(round_off_paise, 0)) AS value "
        "FROM sales WHERE transaction_id IN (SELECT r.transaction_id FROM sale_returns r WHERE "_s +
            range +
            u") GROUP BY transaction_id) "
            "SELECT r.return_number, r.return_date, r.round_off_paise AS note_round_off, l.id AS line_id, "
            "s.receipt_number, s.sale_date, s.buyer_gstin, s.place_of_supply, l.tax_rate_bp, l.quantity, s.hsn, "
            "l.taxable_paise, l.cgst_paise, l.sgst_paise, l.igst_paise, l.refund_paise, i.unit, "
            "b.name AS buyer_name, inv.value AS invoice_value "
            "FROM sale_returns r JOIN sale_return_lines l ON l.return_id = r.id JOIN sales s ON s.id = l.sale_id "
            "JOIN items i ON i.id = l.item_id LEFT JOIN buyers b ON b.id = s.buyer_id "
            "JOIN inv ON inv.transaction_id = r.transaction_id "
            "WHERE "_s +
            range + u" AND l.tax_rate_bp IS NOT NULL ORDER BY r.return_number, l.id"_s,
        {first.toString(Qt::ISODate), first.addMonths(1).toString(Qt::ISODate)});
    QList<GstNoteLine> lines;
    lines.reserve(rows.size());
    for (const Row &r : rows) {
        GstNoteLine l;
        l.noteNumber = r.toText(u"return_number"_s);
        l.noteDate = r.toText(u"return_date"_s);
        l.invoiceNumber = r.toText(u"receipt_number"_s);
        l.invoiceDate = r.toText(u"sale_date"_s);
        l.invoiceValuePaise = r.toInt(u"invoice_value"_s);
        l.buyerName = r.toText(u"buyer_name"_s);
        l.buyerGstin = r.toText(u"buyer_gstin"_s);
        l.placeOfSupply = r.toText(u"place_of_supply"_s);
        l.taxRateBp = int(r.toInt(u"tax_rate_bp"_s));
        l.quantity = r.toReal(u"quantity"_s);
        l.unit = r.toText(u"unit"_s);
        l.hsn = r.toText(u"hsn"_s);
        l.taxablePaise = r.toInt(u"taxable_paise"_s);
        l.cgstPaise = r.toInt(u"cgst_paise"_s);
        l.sgstPaise = r.toInt(u"sgst_paise"_s);
        l.igstPaise = r.toInt(u"igst_paise"_s);
        l.refundPaise = r.toInt(u"refund_paise"_s);
        // The note's round-off once, on its first line.
        if (lines.isEmpty() || lines.last().noteNumber != l.noteNumber)
            l.roundOffPaise = r.toInt(u"note_round_off"_s);
        lines.append(l);
    }
    return lines;
}

Gstr1 GstReturnService::gstr1(const QDate &month)
{
    const std::optional<Business> shop = BusinessService::instance().getBusiness();
    return buildGstr1(saleLines(month), noteLines(month), shop ? shop->state : QString());
}

namespace {

Business regularShop()
{
    const std::optional<Business> shop = BusinessService::instance().getBusiness();
    if (!shop || shop->gstRegistration != GstRegistration::Regular)
        throw StoreError(u"The shop is not registered for GST as a regular taxpayer; it files no GSTR-1"_s);
    return *shop;
}

QPair<QString, QString> monthBounds(const QDate &month)
{
    const QDate first(month.year(), month.month(), 1);
    return {first.toString(Qt::ISODate), first.addMonths(1).toString(Qt::ISODate)};
}

RateSummary rateSummaryOf(const Row &r)
{
    return {int(r.toInt(u"rate"_s)), r.toInt(u"taxable"_s), r.toInt(u"cgst"_s), r.toInt(u"sgst"_s), r.toInt(u"igst"_s)};
}

} // namespace

QStringList GstReturnService::writeGstr1(const QDate &month, const QString &folder, const Progress &progress)
{
    const Business shop = regularShop();
    const Gstr1 r = buildGstr1(saleLines(month), noteLines(month), shop.state);
    const int steps = int(r.sheets().size()) + 1;
    const auto step = [&](int done) {
        if (progress && !progress(done, steps))
            throw StoreError(u"The export was cancelled"_s);
    };
    step(1);
    if (!QDir().mkpath(folder))
        throw StoreError(u"Cannot create the folder %1"_s.arg(QDir::toNativeSeparators(folder)));
    QStringList written;
    for (const Gstr1Sheet *sheet : r.sheets()) {
        const QString path = QDir(folder).filePath(sheet->name + u".csv"_s);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(gstr1CsvBytes(*sheet)) < 0 || !file.commit())
            throw StoreError(u"Cannot write %1: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
        written << path;
        step(int(written.size()) + 1);
    }
    return written;
}

QList<RateSummary> GstReturnService::outputTaxByRate(const QDate &month)
{
    const auto [from, to] = monthBounds(month);
    QList<RateSummary> rates;
    DatabaseService::instance().db().forEachRow(
        u"SELECT tax_rate_bp AS rate, SUM(taxable_paise) AS taxable, SUM(cgst_paise) AS cgst, "
        "SUM(sgst_paise) AS sgst, SUM(igst_paise) AS igst FROM (SELECT tax_rate_bp, taxable_paise, cgst_paise, "
        "sgst_paise, igst_paise FROM sales WHERE sale_date >= ?1 AND sale_date < ?2 AND tax_rate_bp IS NOT NULL "
        "UNION ALL SELECT l.tax_rate_bp, -l.taxable_paise, -l.cgst_paise, -l.sgst_paise, -l.igst_paise "
        "FROM sale_returns r JOIN sale_return_lines l ON l.return_id = r.id "
        "WHERE r.return_date >= ?1 AND r.return_date < ?2 AND l.tax_rate_bp IS NOT NULL) "
        "GROUP BY tax_rate_bp ORDER BY 1"_s,
        {from, to}, [&](const Row &r) { rates.append(rateSummaryOf(r)); });
    return rates;
}

QList<RateSummary> GstReturnService::inputTaxByRate(const QDate &month)
{
    const auto [from, to] = monthBounds(month);
    // Each lot's tax rounded on its own, as its supplier's invoice has it, then halved; goods
    // sent back to the supplier in the month give back their share of it (the supplier's credit
    // note), at the lot's rate or in proportion to the amount entered.
    const QString bought = linePaiseSql(u"quantity"_s, u"purchase_price"_s);
    const QString returned = linePaiseSql(u"r.return_qty"_s, u"p.purchase_price"_s);
    QList<RateSummary> rates;
    DatabaseService::instance().db().forEachRow(
        u"SELECT rate, SUM(taxable) AS taxable, SUM(cgst) AS cgst, SUM(tax - cgst) AS sgst, 0 AS igst FROM ("
        "SELECT rate, taxable, tax, CASE WHEN tax >= 0 THEN (tax + 1) / 2 ELSE -((1 - tax) / 2) END AS cgst FROM ("
        "SELECT COALESCE(gst_rate_bp, -1) AS rate, "_s +
            bought + u" AS taxable, COALESCE(gst_paise, ("_s + bought +
            u" * gst_rate_bp + 5000) / 10000) AS tax FROM purchases "
            "WHERE purchase_date >= ? AND purchase_date < ? AND (gst_rate_bp IS NOT NULL OR gst_paise IS NOT NULL) "
            "UNION ALL SELECT COALESCE(p.gst_rate_bp, -1), -"_s +
            returned + u", -COALESCE(CAST(ROUND(p.gst_paise * r.return_qty / p.quantity) AS INTEGER), ("_s + returned +
            u" * p.gst_rate_bp + 5000) / 10000) FROM purchase_returns r JOIN purchases p ON p.id = r.purchase_id "
            "WHERE r.return_date >= ? AND r.return_date < ? AND (p.gst_rate_bp IS NOT NULL OR p.gst_paise IS NOT NULL) "
            "AND p.quantity > 0)) GROUP BY rate ORDER BY rate"_s,
        {from, to, from, to}, [&](const Row &r) { rates.append(rateSummaryOf(r)); });
    return rates;
}

GstTaxSummary GstReturnService::taxSummary(const QDate &month)
{
    regularShop();
    return {QDate(month.year(), month.month(), 1), outputTaxByRate(month), inputTaxByRate(month)};
}
