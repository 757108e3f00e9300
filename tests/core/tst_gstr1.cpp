#include "models/gst.h"
#include "models/gstr1.h"
#include "models/pricing.h"
#include "models/sale_return.h"
#include "services/gst_return_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A line priced by the one rule, as the sale service stores it.
GstSaleLine line(const QString &invoice, const QString &gstin, const QString &state, qint64 pricePaise, int rateBp,
                 double quantity, const QString &hsn, qint64 roundOff = 0)
{
    Item item;
    item.priceMode = PriceMode::Fixed;
    item.fixedPricePaise = pricePaise;
    item.gstRateBp = rateBp;
    item.priceIncludesGst = true;
    PurchaseLot lot;
    const PricedLine p = priceLine(item, lot, quantity, {}, {GstRegistration::Regular, u"29"_s, state});
    GstSaleLine l;
    l.receiptNumber = invoice;
    l.saleDate = u"2026-12-05"_s;
    l.buyerName = gstin.isEmpty() ? QString() : u"Kumar Traders"_s;
    l.buyerGstin = gstin;
    l.placeOfSupply = state;
    l.taxRateBp = rateBp;
    l.quantity = quantity;
    l.unit = u"kg"_s;
    l.hsn = hsn;
    l.taxablePaise = p.taxablePaise;
    l.cgstPaise = p.cgstPaise;
    l.sgstPaise = p.sgstPaise;
    l.igstPaise = p.igstPaise;
    l.amountPaise = p.amountPaise;
    l.roundOffPaise = roundOff;
    return l;
}

// A sheet read back from its file: the header line, then each row split at its commas (the
// fixture's names and states have none).
QList<QStringList> readSheet(const QString &folder, const QString &name)
{
    QFile file(QDir(folder).filePath(name + u".csv"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        rows.append(line.trimmed().split(u','));
    return rows;
}

qint64 paiseAt(const QStringList &row, int column)
{
    return paiseFromText(row.at(column)).value_or(-1);
}

// A month of bills written as the sale service stores priced lines: eight items of four rates,
// buyers registered and not, of the shop's state and of others, and a bill above the b2cl
// threshold; lines before the registration and in the months around it are no part of it.
void writeMonth(const QDate &month)
{
    auto &db = TempStore::db();
    const qint64 admin = TempStore::insertUser(u"owner"_s, u"Owner"_s, u"admin"_s).id;
    db.rawInsert(u"INSERT INTO business (id, name, phone, address, authorized_signatory_id, gst_registration, gstin, "
                 "state, round_to_rupee) VALUES (1, 'Shop', '1', 'Road', ?, 'regular', '29AAGCS4821K1Z0', '29', 1)"_s,
                 {admin});
    const QList<std::pair<const char16_t *, int>> kinds{{u"0713", 500},  {u"1006", 500}, {u"3401", 1800},
                                                        {u"8539", 1800}, {u"0401", 0},   {u"7113", 300},
                                                        {u"0802", 25},   {u"2402", 4000}};
    QList<Item> items;
    QList<PurchaseLot> lots;
    for (int i = 0; i < kinds.size(); ++i) {
        Item item;
        item.id = StockFixture::item(u"Item %1"_s.arg(i), i % 2 ? u"kg"_s : u"Nos"_s, 12.5);
        item.profitMargin = 12.5;
        item.hsn = QString::fromUtf16(kinds.at(i).first);
        item.gstRateBp = kinds.at(i).second;
        // Half the items have a fixed price that includes the GST.
        if (i % 2 == 0) {
            item.priceMode = PriceMode::Fixed;
            item.fixedPricePaise = 5999 + 1000 * i;
            item.priceIncludesGst = true;
        }
        db.rawInsert(u"UPDATE items SET hsn = ?, gst_rate_bp = ? WHERE id = ?"_s, {item.hsn, item.gstRateBp, item.id});
        PurchaseLot lot;
        lot.purchasePrice = 37.33 + 11 * i;
        lot.id = StockFixture::purchase(item.id, 100000, lot.purchasePrice, month.toString(Qt::ISODate));
        items.append(item);
        lots.append(lot);
    }
    struct Buyer
    {
        QString gstin;
        QString state;
    };
    const QList<Buyer> buyers{
        {}, {}, {u"27AAPFU0939F1ZV"_s, u"27"_s}, {u"29AAPFU0939F1Z8"_s, u"29"_s}, {{}, u"33"_s}, {{}, u"29"_s}};
    QRandomGenerator random(20261201);
    int number = 0;
    const auto bill = [&](const QDate &day, const Buyer &buyer, QList<BillLine> lines, bool taxed,
                          const Discount &discount = {}) {
        const QString receipt = u"DS-%1-%2"_s.arg(day.toString(u"yyyyMMdd"_s)).arg(++number, 4, 10, QChar(u'0'));
        const PricedBill priced = priceBill(lines, discount, {GstRegistration::Regular, u"29"_s, buyer.state}, true);
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const PricedLine &p = priced.lines.at(k);
            QVariantMap row{{u"item_id"_s, lines.at(k).item.id},
                            {u"quantity"_s, p.quantity},
                            {u"sale_price_per_unit"_s, p.rate},
                            {u"purchase_price_ref"_s, lines.at(k).lot.purchasePrice},
                            {u"margin_used"_s, 12.5},
                            {u"sale_date"_s, day.toString(Qt::ISODate)},
                            {u"receipt_number"_s, receipt},
                            {u"transaction_id"_s, receipt},
                            {u"sold_by"_s, admin},
                            {u"purchase_id"_s, lines.at(k).lot.id},
                            {u"created_at"_s, QString(day.toString(Qt::ISODate) + u"T10:00:00.000"_s)}};
            if (taxed) {
                row.insert(QVariantMap{{u"list_rate_paise"_s, p.listRatePaise},
                                       {u"discount_paise"_s, p.lineDiscountPaise},
                                       {u"bill_discount_paise"_s, p.billDiscountPaise},
                                       {u"taxable_paise"_s, p.taxablePaise},
                                       {u"tax_rate_bp"_s, p.taxRateBp},
                                       {u"cgst_paise"_s, p.cgstPaise},
                                       {u"sgst_paise"_s, p.sgstPaise},
                                       {u"igst_paise"_s, p.igstPaise},
                                       {u"amount_paise"_s, p.amountPaise},
                                       {u"round_off_paise"_s, k == 0 ? priced.roundOffPaise : 0},
                                       {u"hsn"_s, p.hsn},
                                       {u"place_of_supply"_s, buyer.state.isEmpty() ? u"29"_s : buyer.state}});
                if (!buyer.gstin.isEmpty())
                    row.insert(u"buyer_gstin"_s, buyer.gstin);
            }
            db.insert(u"sales"_s, row);
        }
    };
    const auto randomLines = [&] {
        QList<BillLine> lines;
        QList<int> taken;
        for (int n = 1 + random.bounded(4); lines.size() < n;) {
            const int i = random.bounded(int(items.size()));
            if (taken.contains(i))
                continue;
            taken.append(i);
            lines.append({items.at(i), lots.at(i), double(1 + random.bounded(12)) / (i % 2 ? 4 : 1),
                          random.bounded(5) == 0 ? Discount::percent(250) : Discount{}});
        }
        return lines;
    };
    for (int d = 0; d < month.daysInMonth(); ++d)
        for (int b = 0; b < 8; ++b)
            bill(month.addDays(d), buyers.at(random.bounded(int(buyers.size()))), randomLines(), true,
                 b == 3 ? Discount::amount(150) : Discount{});
    // Above ₹1,00,000 to an unregistered buyer of another state: b2cl.
    bill(month.addDays(9), buyers.at(4), {{items.at(3), lots.at(3), 4000, {}}}, true);
    // Before the registration, and the months around: not in the return.
    bill(month.addDays(2), buyers.at(0), randomLines(), false);
    bill(month.addDays(-1), buyers.at(2), randomLines(), true);
    bill(month.addMonths(1), buyers.at(3), randomLines(), true);

    // Credit notes, as the return service keeps them: half of the first line of every fifth bill
    // and of the b2cl one on the day after its sale (those of the month's last day fall in the
    // next month), and of the bill of the month before on the month's first day.
    QList<Sale> firstLines;
    db.forEachRow(u"SELECT * FROM sales WHERE tax_rate_bp IS NOT NULL AND id IN "
                  "(SELECT MIN(id) FROM sales GROUP BY transaction_id) ORDER BY id"_s,
                  {}, [&](const Row &r) { firstLines.append(Sale::fromMap(r)); });
    QMap<QString, int> serials;
    for (qsizetype k = 0; k < firstLines.size(); ++k) {
        const Sale &s = firstLines.at(k);
        const QDate sold = QDate::fromString(s.saleDate, Qt::ISODate);
        if (sold >= month && k % 5 != 0 && s.amountPaise() <= B2clThresholdPaise)
            continue;
        const QDate day = sold < month ? month : sold.addDays(1);
        const QString note =
            u"CN-%1-%2"_s.arg(day.toString(u"yyyyMMdd"_s)).arg(++serials[day.toString()], 4, 10, QChar(u'0'));
        const ReturnedMoney m = returnedShare(s, 0, s.quantity / 2);
        const qint64 id = db.rawInsert(
            u"INSERT INTO sale_returns (return_number, transaction_id, return_date, reason, goods, refund_paise, "
            "returned_by, created_at) VALUES (?, ?, ?, 'Damaged', 'back', ?, ?, 't')"_s,
            {note, s.transactionId, day.toString(Qt::ISODate), m.refundPaise, admin});
        db.rawInsert(
            u"INSERT INTO sale_return_lines (return_id, sale_id, item_id, purchase_id, quantity, refund_paise, "
            "taxable_paise, tax_rate_bp, cgst_paise, sgst_paise, igst_paise) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {id, s.id, s.itemId, *s.purchaseId, s.quantity / 2, m.refundPaise, m.taxablePaise, *s.taxRateBp,
             m.cgstPaise, m.sgstPaise, m.igstPaise});
    }
}

// February 2026 of a Karnataka shop, worked by hand. Invoices (soap 3401 at 18 % by Nos, rice 1006
// at 5 % by kg):
//   DS-20260110-0001, January, to Kumar Traders (27AAPFU0939F1ZV, Maharashtra): 3 kg rice for
//     ₹156.99 with GST (taxable round(15699 × 100 / 105) = 149.51, IGST 7.48), round-off +0.01;
//   DS-20260205-0001 to Shah Stores (29AAPFU0939F1Z8, Karnataka): 3 soaps at ₹118.00 (taxable
//     300.00, CGST and SGST 27.00 each);
//   DS-20260206-0002, unregistered, Karnataka: 5 kg rice for ₹262.50 (taxable 250.00, CGST and
//     SGST 6.25 each);
//   DS-20260207-0003, unregistered, Tamil Nadu: 1,000 soaps for ₹1,18,000.00, above the b2cl
//     threshold (taxable 1,00,000.00, IGST 18,000.00).
// Credit notes (each line's figure × returned / sold, as the return service keeps them):
//   CN-20260203-0001: the whole January invoice back, in February: refund 156.99 and the
//     round-off 0.01, note value 157.00: cdnr;
//   CN-20260210-0001: 1 of Shah Stores' 3 soaps: 118.00, taxable 100.00, 9.00 + 9.00: cdnr;
//   CN-20260212-0001: 2 of the 5 kg of rice, partly: 105.00, taxable 100.00, 2.50 + 2.50: off the
//     b2cs row (250.00 − 100.00 = 150.00);
//   CN-20260220-0001: 10 of the 1,000 soaps: 1,180.00, taxable 1,000.00, IGST 180.00: cdnur (B2CL);
//   CN-20260302-0001: 1 more kg of the rice in March: no part of February.
void writeFebruary()
{
    auto &db = TempStore::db();
    const qint64 admin = TempStore::insertUser(u"owner"_s, u"Owner"_s, u"admin"_s).id;
    db.rawInsert(u"INSERT INTO business (id, name, phone, address, authorized_signatory_id, gst_registration, gstin, "
                 "state) VALUES (1, 'Shop', '1', 'Road', ?, 'regular', '29AAGCS4821K1Z0', '29')"_s,
                 {admin});
    const qint64 soap = StockFixture::item(u"Bath Soap"_s, u"Nos"_s, 10);
    const qint64 rice = StockFixture::item(u"Sona Rice"_s, u"kg"_s, 10);
    const qint64 soapLot = StockFixture::purchase(soap, 2000, 80, u"2026-01-02"_s);
    const qint64 riceLot = StockFixture::purchase(rice, 100, 40, u"2026-01-02"_s);
    const qint64 kumar = db.rawInsert(u"INSERT INTO buyers (name, created_at) VALUES ('Kumar Traders', 't')"_s);
    const qint64 shah = db.rawInsert(u"INSERT INTO buyers (name, created_at) VALUES ('Shah Stores', 't')"_s);
    const auto sale = [&](const QString &receipt, const QString &date, qint64 item, qint64 lot, double qty,
                          qint64 taxable, int rateBp, qint64 cgst, qint64 sgst, qint64 igst, qint64 roundOff,
                          const QVariant &buyer, const QVariant &gstin, const QString &state) {
        const qint64 amount = taxable + cgst + sgst + igst;
        return db.rawInsert(
            u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, sale_date, "
            "receipt_number, transaction_id, sold_by, purchase_id, created_at, taxable_paise, tax_rate_bp, "
            "cgst_paise, sgst_paise, igst_paise, amount_paise, round_off_paise, hsn, buyer_id, buyer_gstin, "
            "place_of_supply) VALUES (?, ?, ?, 1, 0, ?, ?, ?, ?, ?, 't', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {item, qty, amount / 100.0 / qty, date, receipt, receipt, admin, lot, taxable, rateBp, cgst, sgst, igst,
             amount, roundOff, item == soap ? u"3401"_s : u"1006"_s, buyer, gstin, state});
    };
    const qint64 january = sale(u"DS-20260110-0001"_s, u"2026-01-10"_s, rice, riceLot, 3, 14951, 500, 0, 0, 748, 1,
                                kumar, u"27AAPFU0939F1ZV"_s, u"27"_s);
    const qint64 toShah = sale(u"DS-20260205-0001"_s, u"2026-02-05"_s, soap, soapLot, 3, 30000, 1800, 2700, 2700, 0, 0,
                               shah, u"29AAPFU0939F1Z8"_s, u"29"_s);
    const qint64 local =
        sale(u"DS-20260206-0002"_s, u"2026-02-06"_s, rice, riceLot, 5, 25000, 500, 625, 625, 0, 0, {}, {}, u"29"_s);
    const qint64 large = sale(u"DS-20260207-0003"_s, u"2026-02-07"_s, soap, soapLot, 1000, 10000000, 1800, 0, 0,
                              1800000, 0, {}, {}, u"33"_s);
    const auto note = [&](const QString &number, const QString &date, const QString &receipt, qint64 saleId,
                          qint64 item, qint64 lot, double qty, qint64 refund, qint64 taxable, int rateBp, qint64 cgst,
                          qint64 sgst, qint64 igst, qint64 roundOff) {
        const qint64 id = db.rawInsert(
            u"INSERT INTO sale_returns (return_number, transaction_id, return_date, reason, goods, refund_paise, "
            "round_off_paise, returned_by, created_at) VALUES (?, ?, ?, 'Damaged', 'back', ?, ?, ?, 't')"_s,
            {number, receipt, date, refund + roundOff, roundOff, admin});
        db.rawInsert(
            u"INSERT INTO sale_return_lines (return_id, sale_id, item_id, purchase_id, quantity, refund_paise, "
            "taxable_paise, tax_rate_bp, cgst_paise, sgst_paise, igst_paise) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {id, saleId, item, lot, qty, refund, taxable, rateBp, cgst, sgst, igst});
    };
    note(u"CN-20260203-0001"_s, u"2026-02-03"_s, u"DS-20260110-0001"_s, january, rice, riceLot, 3, 15699, 14951, 500, 0,
         0, 748, 1);
    note(u"CN-20260210-0001"_s, u"2026-02-10"_s, u"DS-20260205-0001"_s, toShah, soap, soapLot, 1, 11800, 10000, 1800,
         900, 900, 0, 0);
    note(u"CN-20260212-0001"_s, u"2026-02-12"_s, u"DS-20260206-0002"_s, local, rice, riceLot, 2, 10500, 10000, 500, 250,
         250, 0, 0);
    note(u"CN-20260220-0001"_s, u"2026-02-20"_s, u"DS-20260207-0003"_s, large, soap, soapLot, 10, 118000, 100000, 1800,
         0, 0, 18000, 0);
    note(u"CN-20260302-0001"_s, u"2026-03-02"_s, u"DS-20260206-0002"_s, local, rice, riceLot, 1, 5250, 5000, 500, 125,
         125, 0, 0);
}
} // namespace

class TstGstr1 : public QObject
{
    Q_OBJECT

private slots:
    void sheetsOfAMonth()
    {
        const QList<GstSaleLine> lines{
            // To a registered buyer of Maharashtra: ₹118 at 18 % (taxable 100.00) and ₹105 at 5 %.
            line(u"R-0001"_s, u"27AAPFU0939F1ZV"_s, u"27"_s, 11800, 1800, 1, u"0713"_s),
            line(u"R-0001"_s, u"27AAPFU0939F1ZV"_s, u"27"_s, 10500, 500, 1, u"0405"_s),
            // Unregistered, another state, above ₹1,00,000: 2 × ₹59,000 at 18 %.
            line(u"R-0002"_s, {}, u"33"_s, 5900000, 1800, 2, u"8517"_s),
            // Unregistered, another state, small; and two within the state.
            line(u"R-0003"_s, {}, u"33"_s, 11800, 1800, 1, u"0713"_s),
            line(u"R-0004"_s, {}, u"29"_s, 11800, 1800, 1, u"0713"_s),
            // No place of supply kept: the shop's own.
            line(u"R-0005"_s, {}, {}, 23600, 1800, 2, u"0713"_s),
        };
        const Gstr1 r = buildGstr1(lines, u"29"_s);
        QCOMPARE(r.b2b.headers.join(u", "_s),
                 u"GSTIN/UIN of Recipient, Receiver Name, Invoice Number, Invoice date, Invoice Value, Place Of "
                 "Supply, Reverse Charge, Applicable % of Tax Rate, Invoice Type, E-Commerce GSTIN, Rate, Taxable "
                 "Value, Cess Amount"_s);
        QCOMPARE(r.b2cs.headers.join(u", "_s),
                 u"Type, Place Of Supply, Applicable % of Tax Rate, Rate, Taxable Value, Cess Amount, E-Commerce "
                 "GSTIN"_s);
        QCOMPARE(r.b2b.rows.size(), 2); // one per rate
        QCOMPARE(r.b2b.rows.at(0), (QStringList{u"27AAPFU0939F1ZV"_s, u"Kumar Traders"_s, u"R-0001"_s, u"05-Dec-2026"_s,
                                                u"223.00"_s, u"27-Maharashtra"_s, u"N"_s, QString(), u"Regular B2B"_s,
                                                QString(), u"5"_s, u"100.00"_s, QString()}));
        QCOMPARE(r.b2b.rows.at(1).at(10), u"18"_s);
        QCOMPARE(r.b2b.rows.at(1).at(11), u"100.00"_s);
        QCOMPARE(r.b2cl.rows.size(), 1);
        QCOMPARE(r.b2cl.rows.first(), (QStringList{u"R-0002"_s, u"05-Dec-2026"_s, u"118000.00"_s, u"33-Tamil Nadu"_s,
                                                   QString(), u"18"_s, u"100000.00"_s, QString(), QString()}));
        // By place of supply and rate: Tamil Nadu ₹100, Karnataka ₹100 + ₹400.
        QCOMPARE(r.b2cs.rows.size(), 2);
        QCOMPARE(r.b2cs.rows.at(0),
                 (QStringList{u"OE"_s, u"29-Karnataka"_s, QString(), u"18"_s, u"500.00"_s, QString(), QString()}));
        QCOMPARE(r.b2cs.rows.at(1).at(1), u"33-Tamil Nadu"_s);
        QCOMPARE(r.b2cs.rows.at(1).at(4), u"100.00"_s);
        // HSN: B2B and B2C apart, by code, unit and rate.
        QCOMPARE(r.hsnB2b.rows.size(), 2);
        QCOMPARE(r.hsnB2c.rows.size(), 2);
        QCOMPARE(r.hsnB2c.rows.at(0),
                 (QStringList{u"0713"_s, QString(), u"KGS-KILOGRAMS"_s, u"4.000"_s, u"708.00"_s, u"18"_s, u"600.00"_s,
                              u"18.00"_s, u"45.00"_s, u"45.00"_s, QString()}));
        QCOMPARE(r.doc.rows,
                 (QList<QStringList>{{u"Invoices for outward supply"_s, u"R-0001"_s, u"R-0005"_s, u"5"_s, u"0"_s}}));
        QCOMPARE(r.invoices.taxablePaise, r.hsn.taxablePaise);
        QCOMPARE(r.invoices.igstPaise, r.hsn.igstPaise);
        QCOMPARE(gstr1CsvBytes(r.b2cs).left(5), QByteArray("Type,"));
        QCOMPARE(gstr1CsvBytes(r.b2cs).count('\n'), 3);
    }

    // Whatever the month holds, b2b + b2cl + b2cs and the HSN sheets add up to the lines.
    void sheetsAgreeWithTheLines()
    {
        QRandomGenerator random(202612);
        const QStringList states{u"29"_s, u"27"_s, u"33"_s, QString()};
        const QList<int> rates{0, 25, 300, 500, 1800, 4000};
        QList<GstSaleLine> lines;
        for (int invoice = 0; invoice < 400; ++invoice) {
            const QString number = u"R-%1"_s.arg(invoice, 4, 10, QChar(u'0'));
            const QString gstin = random.bounded(10) == 0 ? u"27AAPFU0939F1ZV"_s : QString();
            const QString state = states.at(random.bounded(4));
            for (int i = 0, n = 1 + random.bounded(5); i < n; ++i)
                lines.append(line(number, gstin, state, 1 + random.bounded(8000000), rates.at(random.bounded(6)),
                                  1 + random.bounded(3), u"%1"_s.arg(1000 + random.bounded(20))));
        }
        Gstr1Totals sum;
        for (const GstSaleLine &l : lines) {
            sum.taxablePaise += l.taxablePaise;
            sum.cgstPaise += l.cgstPaise;
            sum.sgstPaise += l.sgstPaise;
            sum.igstPaise += l.igstPaise;
        }
        const Gstr1 r = buildGstr1(lines, u"29"_s);
        for (const Gstr1Totals &t : {r.invoices, r.hsn}) {
            QCOMPARE(t.taxablePaise, sum.taxablePaise);
            QCOMPARE(t.cgstPaise, sum.cgstPaise);
            QCOMPARE(t.sgstPaise, sum.sgstPaise);
            QCOMPARE(t.igstPaise, sum.igstPaise);
        }
        // The sheets' own taxable columns say the same.
        auto column = [](const Gstr1Sheet &s, int at) {
            qint64 total = 0;
            for (const QStringList &row : s.rows)
                total += *paiseFromText(row.at(at));
            return total;
        };
        QCOMPARE(column(r.b2b, 11) + column(r.b2cl, 6) + column(r.b2cs, 4), sum.taxablePaise);
        QCOMPARE(column(r.hsnB2b, 6) + column(r.hsnB2c, 6), sum.taxablePaise);
        QCOMPARE(column(r.hsnB2b, 7) + column(r.hsnB2c, 7), sum.igstPaise);
        QCOMPARE(r.doc.rows.first().at(3), u"400"_s);
    }

    // The files written for a month of stored lines say what the lines add up to: the taxable
    // value and each tax by rate and by HSN code, and the invoice sheets the same as the HSN ones.
    void filesOfAStoredMonthAgreeWithTheLines()
    {
        TempStore store;
        store.open();
        const QDate month(2026, 12, 1);
        TempStore::sync([&] { writeMonth(month); });
        QTemporaryDir out;
        const QStringList files =
            TempStore::sync([&] { return GstReturnService::instance().writeGstr1(month, out.filePath(u"dec"_s)); });
        QCOMPARE(files.size(), 8);
        const QString folder = out.filePath(u"dec"_s);

        struct Sums
        {
            qint64 taxable = 0, cgst = 0, sgst = 0, igst = 0;
            bool operator==(const Sums &) const = default;
        };
        // What the stored lines of the month add up to, by rate and by HSN code and rate.
        QMap<QString, Sums> byRate;
        QMap<QString, Sums> byHsn;
        qint64 invoices = 0;
        qint64 notes = 0;
        TempStore::sync([&] {
            const QString where = u" FROM sales WHERE sale_date >= '2026-12-01' AND sale_date < '2027-01-01' "
                                  "AND tax_rate_bp IS NOT NULL"_s;
            TempStore::db().forEachRow(
                u"SELECT tax_rate_bp AS rate, hsn, SUM(taxable_paise) AS t, "
                "SUM(cgst_paise) AS c, SUM(sgst_paise) AS s, SUM(igst_paise) AS i"_s +
                    where + u" GROUP BY tax_rate_bp, hsn"_s,
                {}, [&](const Row &r) {
                    const Sums sums{r.toInt(u"t"_s), r.toInt(u"c"_s), r.toInt(u"s"_s), r.toInt(u"i"_s)};
                    const QString rate = returnRateText(int(r.toInt(u"rate"_s)));
                    byHsn[r.toText(u"hsn"_s) + u'/' + rate] = sums;
                    Sums &total = byRate[rate];
                    total.taxable += sums.taxable;
                    total.cgst += sums.cgst;
                    total.sgst += sums.sgst;
                    total.igst += sums.igst;
                });
            invoices = TempStore::db().scalar(u"SELECT COUNT(DISTINCT receipt_number)"_s + where).toLongLong();
            // Less the credit notes of the month, whatever the month of their invoice.
            TempStore::db().forEachRow(
                u"SELECT l.tax_rate_bp AS rate, s.hsn, SUM(l.taxable_paise) AS t, SUM(l.cgst_paise) AS c, "
                "SUM(l.sgst_paise) AS s, SUM(l.igst_paise) AS i FROM sale_return_lines l "
                "JOIN sale_returns r ON r.id = l.return_id JOIN sales s ON s.id = l.sale_id "
                "WHERE r.return_date >= '2026-12-01' AND r.return_date < '2027-01-01' GROUP BY l.tax_rate_bp, s.hsn"_s,
                {}, [&](const Row &r) {
                    const Sums sums{r.toInt(u"t"_s), r.toInt(u"c"_s), r.toInt(u"s"_s), r.toInt(u"i"_s)};
                    const QString rate = returnRateText(int(r.toInt(u"rate"_s)));
                    for (Sums *total : {&byHsn[r.toText(u"hsn"_s) + u'/' + rate], &byRate[rate]}) {
                        total->taxable -= sums.taxable;
                        total->cgst -= sums.cgst;
                        total->sgst -= sums.sgst;
                        total->igst -= sums.igst;
                    }
                });
            notes = TempStore::db()
                        .scalar(u"SELECT COUNT(*) FROM sale_returns WHERE return_date >= '2026-12-01' "
                                "AND return_date < '2027-01-01'"_s)
                        .toLongLong();
        });
        QCOMPARE(byRate.size(), 6);

        // The invoice sheets' taxable value by rate: b2b (column 10 the rate, 11 the value),
        // b2cl (5, 6) and b2cs (3, 4).
        QMap<QString, qint64> invoiceTaxable;
        int b2clRows = 0;
        for (const auto &[sheet, rateAt, valueAt] :
             {std::tuple{u"b2b"_s, 10, 11}, std::tuple{u"b2cl"_s, 5, 6}, std::tuple{u"b2cs"_s, 3, 4}}) {
            const QList<QStringList> rows = readSheet(folder, sheet);
            QVERIFY2(!rows.isEmpty(), qPrintable(sheet));
            for (const QStringList &row : rows.mid(1))
                invoiceTaxable[row.at(rateAt)] += paiseAt(row, valueAt);
            if (sheet == u"b2cl"_s)
                b2clRows = int(rows.size()) - 1;
        }
        // Less the notes: cdnr (10, 11) and cdnur (7, 8).
        int cdnurRows = 0;
        for (const auto &[sheet, rateAt, valueAt] : {std::tuple{u"cdnr"_s, 10, 11}, std::tuple{u"cdnur"_s, 7, 8}}) {
            const QList<QStringList> rows = readSheet(folder, sheet);
            QVERIFY2(!rows.isEmpty(), qPrintable(sheet));
            for (const QStringList &row : rows.mid(1))
                invoiceTaxable[row.at(rateAt)] -= paiseAt(row, valueAt);
            if (sheet == u"cdnur"_s)
                cdnurRows = int(rows.size()) - 1;
        }
        QCOMPARE(b2clRows, 1);
        QCOMPARE(cdnurRows, 1);
        QVERIFY(notes > 40);
        // The HSN sheets, B2B and B2C: by code and rate, the value and each tax.
        QMap<QString, Sums> hsnSheets;
        for (const QString &sheet : {u"hsn_b2b"_s, u"hsn_b2c"_s}) {
            const QList<QStringList> rows = readSheet(folder, sheet);
            QCOMPARE(rows.first().first(), u"HSN"_s);
            for (const QStringList &row : rows.mid(1)) {
                Sums &sums = hsnSheets[row.at(0) + u'/' + row.at(5)];
                sums.taxable += paiseAt(row, 6);
                sums.igst += paiseAt(row, 7);
                sums.cgst += paiseAt(row, 8);
                sums.sgst += paiseAt(row, 9);
            }
        }
        QCOMPARE(hsnSheets.keys(), byHsn.keys());
        for (auto it = byHsn.cbegin(); it != byHsn.cend(); ++it)
            QVERIFY2(hsnSheets.value(it.key()) == it.value(), qPrintable(it.key()));
        QMap<QString, Sums> hsnByRate;
        for (auto it = hsnSheets.cbegin(); it != hsnSheets.cend(); ++it) {
            Sums &sums = hsnByRate[it.key().section(u'/', 1)];
            sums.taxable += it->taxable;
            sums.cgst += it->cgst;
            sums.sgst += it->sgst;
            sums.igst += it->igst;
        }
        for (auto it = byRate.cbegin(); it != byRate.cend(); ++it) {
            QCOMPARE(invoiceTaxable.value(it.key()), it->taxable);
            QVERIFY2(hsnByRate.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        const QList<QStringList> doc = readSheet(folder, u"doc"_s);
        QCOMPARE(doc.size(), 3);
        QCOMPARE(doc.at(1).at(3).toLongLong(), invoices);
        QCOMPARE(doc.at(2).at(3).toLongLong(), notes);

        // The tax summary's output tax is the same sum.
        const GstTaxSummary summary = TempStore::sync([&] { return GstReturnService::instance().taxSummary(month); });
        QCOMPARE(summary.output.size(), byRate.size());
        for (const RateSummary &r : summary.output) {
            const Sums sums = byRate.value(returnRateText(r.taxRateBp));
            QCOMPARE(r.taxablePaise, sums.taxable);
            QCOMPARE(r.cgstPaise, sums.cgst);
            QCOMPARE(r.sgstPaise, sums.sgst);
            QCOMPARE(r.igstPaise, sums.igst);
        }
    }

    // The hand-worked February: each sheet's file, line by line.
    void creditNotesOfAMonth_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("b2b") << u"b2b"_s
                             << QStringList{u"29AAPFU0939F1Z8,Shah Stores,DS-20260205-0001,05-Feb-2026,354.00,"
                                            "29-Karnataka,N,,Regular B2B,,18,300.00,"_s};
        QTest::addRow("b2cl") << u"b2cl"_s
                              << QStringList{u"DS-20260207-0003,07-Feb-2026,118000.00,33-Tamil Nadu,,18,100000.00,,"_s};
        QTest::addRow("b2cs netted") << u"b2cs"_s << QStringList{u"OE,29-Karnataka,,5,150.00,,"_s};
        QTest::addRow("cdnr") << u"cdnr"_s
                              << QStringList{u"27AAPFU0939F1ZV,Kumar Traders,CN-20260203-0001,03-Feb-2026,C,"
                                             "27-Maharashtra,N,Regular B2B,157.00,,5,149.51,"_s,
                                             u"29AAPFU0939F1Z8,Shah Stores,CN-20260210-0001,10-Feb-2026,C,"
                                             "29-Karnataka,N,Regular B2B,118.00,,18,100.00,"_s};
        QTest::addRow("cdnur") << u"cdnur"_s
                               << QStringList{
                                      u"B2CL,CN-20260220-0001,20-Feb-2026,C,33-Tamil Nadu,1180.00,,18,1000.00,"_s};
        QTest::addRow("hsn_b2b") << u"hsn_b2b"_s
                                 << QStringList{u"1006,,KGS-KILOGRAMS,-3.000,-156.99,5,-149.51,-7.48,0.00,0.00,"_s,
                                                u"3401,,NOS-NUMBERS,2.000,236.00,18,200.00,0.00,18.00,18.00,"_s};
        QTest::addRow("hsn_b2c") << u"hsn_b2c"_s
                                 << QStringList{
                                        u"1006,,KGS-KILOGRAMS,3.000,157.50,5,150.00,0.00,3.75,3.75,"_s,
                                        u"3401,,NOS-NUMBERS,990.000,116820.00,18,99000.00,17820.00,0.00,0.00,"_s};
        QTest::addRow("doc") << u"doc"_s
                             << QStringList{u"Invoices for outward supply,DS-20260205-0001,DS-20260207-0003,3,0"_s,
                                            u"Credit Note,CN-20260203-0001,CN-20260220-0001,4,0"_s};
    }
    void creditNotesOfAMonth()
    {
        QFETCH(QString, sheet);
        QFETCH(QStringList, lines);
        TempStore store;
        store.open();
        TempStore::sync([] { writeFebruary(); });
        QTemporaryDir out;
        const QDate february(2026, 2, 1);
        TempStore::sync([&] { return GstReturnService::instance().writeGstr1(february, out.path()); });
        QFile file(QDir(out.path()).filePath(sheet + u".csv"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList written = QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
        QVERIFY(!written.isEmpty());
        written.removeFirst();
        QCOMPARE(written, lines);
        // Whatever the sheet, the invoices less the notes are what the HSN sheets hold.
        const Gstr1 r = TempStore::sync([&] { return GstReturnService::instance().gstr1(february); });
        QCOMPARE(r.invoices.taxablePaise, 9920049);
        QCOMPARE(r.hsn.taxablePaise, r.invoices.taxablePaise);
        QCOMPARE(r.hsn.igstPaise, r.invoices.igstPaise);
        QCOMPARE(r.hsn.cgstPaise, r.invoices.cgstPaise);
    }

    // The tax summary of the month: the sales' tax by rate less what the month's notes credit,
    // whatever the month of their invoice.
    void taxSummaryNetsTheCreditNotes()
    {
        TempStore store;
        store.open();
        TempStore::sync([] { writeFebruary(); });
        const GstTaxSummary summary =
            TempStore::sync([] { return GstReturnService::instance().taxSummary(QDate(2026, 2, 1)); });
        // 5 %: 250.00 − 100.00 − 149.51 taxable, CGST and SGST 6.25 − 2.50, IGST −7.48. 18 %:
        // 300.00 + 1,00,000.00 − 100.00 − 1,000.00, CGST and SGST 27.00 − 9.00, IGST 18,000 − 180.
        QCOMPARE(summary.output.size(), 2);
        const RateSummary &five = summary.output.at(0);
        QCOMPARE(five.taxRateBp, 500);
        QCOMPARE(five.taxablePaise, 49);
        QCOMPARE(five.cgstPaise, 375);
        QCOMPARE(five.sgstPaise, 375);
        QCOMPARE(five.igstPaise, -748);
        const RateSummary &eighteen = summary.output.at(1);
        QCOMPARE(eighteen.taxRateBp, 1800);
        QCOMPARE(eighteen.taxablePaise, 9920000);
        QCOMPARE(eighteen.cgstPaise, 1800);
        QCOMPARE(eighteen.sgstPaise, 1800);
        QCOMPARE(eighteen.igstPaise, 1782000);
        // January's summary keeps its own sale whole: its return is February's.
        const GstTaxSummary january =
            TempStore::sync([] { return GstReturnService::instance().taxSummary(QDate(2026, 1, 1)); });
        QCOMPARE(january.output.size(), 1);
        QCOMPARE(january.output.first().igstPaise, 748);
    }

    // Only a regular registration files the return; the folder is left unmade.
    void aShopNotRegularFilesNoReturn()
    {
        TempStore store;
        store.open();
        TempStore::sync([] {
            TempStore::db().rawInsert(u"INSERT INTO business (id, name, phone, address, authorized_signatory_id, "
                                      "gst_registration) VALUES (1, 'Shop', '1', 'Road', ?, 'composition')"_s,
                                      {TempStore::insertUser(u"owner"_s, u"Owner"_s, u"admin"_s).id});
        });
        QTemporaryDir out;
        const QString folder = out.filePath(u"dec"_s);
        QVERIFY_THROWS_EXCEPTION(StoreError, TempStore::sync([&] {
                                     return GstReturnService::instance().writeGstr1(QDate(2026, 12, 1), folder);
                                 }));
        QVERIFY(!QDir(folder).exists());
    }
};

QTEST_GUILESS_MAIN(TstGstr1)
#include "tst_gstr1.moc"
