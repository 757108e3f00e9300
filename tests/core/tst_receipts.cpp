// The receipts of a bill worked by hand: the tax invoice of a Regular shop (to a buyer of another
// state and to one of the shop's own), a Composition shop's bill of supply, the roll receipts,
// and the receipt of a shop that is not registered, which stays as it was. Each document is
// written to build/test-documents/ and read back with pdftotext.
#include "models/gst.h"
#include "providers/providers.h"
#include "providers/sale_provider.h"
#include "services/business_service.h"
#include "services/pdf_service.h"
#include "services/sale_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"
#include "utils/money.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString ShopGstin = u"29AAGCB7383J1Z4"_s;  // Karnataka
const QString OtherGstin = u"27AAPFU0939F1ZV"_s; // Maharashtra

QString sameStateGstin()
{
    const QString first14 = u"29AAACH7409R1Z"_s;
    return first14 + gstinCheckCharacter(first14);
}

QString writeDocument(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
    const QString path = QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u'/' + name + u".pdf"_s;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Each line of the text as pdftotext -layout sets it, its blanks collapsed to one.
QStringList textLines(const QString &path)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("pdftotext failed");
    QStringList out;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (const QString s = line.simplified(); !s.isEmpty())
            out.append(s);
    return out;
}

// pdftotext keeps or drops the narrow blank before a percent sign by its width: read without it.
QString unspaced(const QString &text)
{
    return QString(text).replace(u" %"_s, u"%"_s);
}

// Every text expected, each on a line of its own or within one, in this order (other lines may
// stand between them; a line may hold the next expected text too).
void expectInOrder(const QStringList &text, const QStringList &expected)
{
    qsizetype line = 0;
    qsizetype from = 0;
    for (const QString &e : expected) {
        const QString wanted = unspaced(e);
        bool found = false;
        for (; line < text.size() && !found; ++line, from = 0) {
            const QString at = unspaced(text.at(line));
            const qsizetype i = at.indexOf(wanted, from);
            if (i >= 0) {
                found = true;
                from = i + wanted.size();
                break;
            }
        }
        QVERIFY2(found, qPrintable(u"\"%1\" not found in order in:\n%2"_s.arg(e, text.join(u'\n'))));
    }
}

Business shop(GstRegistration registration)
{
    Business b;
    b.name = u"Asha Stores"_s;
    b.address = u"12 Market Road, Mysuru"_s;
    b.phone = u"98450 12345"_s;
    b.signatoryName = u"Asha Rao"_s;
    b.gstRegistration = registration;
    if (registration != GstRegistration::NotRegistered)
        b.gstin = ShopGstin;
    b.state = u"29"_s;
    b.roundToRupee = registration != GstRegistration::NotRegistered;
    return b;
}

Sale saleLine(qint64 id, qint64 itemId, const QString &name, const QString &unit, double qty, qint64 ratePaise)
{
    Sale s;
    s.id = id;
    s.itemId = itemId;
    s.itemName = name;
    s.itemUnit = unit;
    s.quantity = qty;
    s.salePricePerUnit = ratePaise / 100.0;
    s.purchasePriceRef = 1;
    s.saleDate = u"2026-12-15"_s;
    s.receiptNumber = u"DS-20261215-0007"_s;
    s.transactionId = s.receiptNumber;
    s.soldByName = u"Ravi"_s;
    s.createdAt = u"2026-12-15T10:42:00.000"_s;
    s.listRatePaise = ratePaise;
    return s;
}

struct Figures
{
    qint64 discount, billShare, taxable, tax, amount;
    int rateBp;
    QString hsn;
};

// Worked by hand. Three MRP items whose prices include GST: Toor Dal 2 kg at 110.00 (MRP 120.00,
// 5 %, ₹10.00 off the line), Soap 3 at 40.00 (MRP 45.00, 18 %), Shampoo 1 at 236.00 (MRP 250.00,
// 18 %), and ₹19.60 off the bill.
//   after the line's own discount: 210.00, 120.00, 236.00 = 566.00
//   the bill's 1960 paise by 210 : 120 : 236 is 727.208, 415.548, 817.244: floors 727 + 415 + 817
//   = 1959, the last paisa to the largest remainder (Soap): 727, 416, 817
//   amounts 202.73, 115.84, 227.83 = 546.40; rounded to the rupee: round off −0.40, total 546.00
//   taxable = round(amount × 100 / (100 + r)): 20273 / 1.05 = 19307.62 → 193.08 (tax 9.65);
//   11584 / 1.18 = 9816.95 → 98.17 (tax 17.67); 22783 / 1.18 = 19307.63 → 193.08 (tax 34.75)
//   within the state CGST = round(tax / 2): 4.83 + 4.82, 8.84 + 8.83, 17.38 + 17.37
//   saved against the MRP: 240.00 + 135.00 + 250.00 − 546.40 = 78.60
QList<Sale> handBill(GstRegistration registration, bool interState, const QString &buyerGstin)
{
    const QList<Figures> figures{{1000, 727, 19308, 965, 20273, 500, u"0713"_s},
                                 {0, 416, 9817, 1767, 11584, 1800, u"3401"_s},
                                 {0, 817, 19308, 3475, 22783, 1800, u"3305"_s}};
    QList<Sale> lines{saleLine(1, 1, u"Toor Dal"_s, u"kg"_s, 2, 11000), saleLine(2, 2, u"Soap"_s, u"Nos"_s, 3, 4000),
                      saleLine(3, 3, u"Shampoo"_s, u"Nos"_s, 1, 23600)};
    const bool regular = registration == GstRegistration::Regular;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Sale &s = lines[i];
        const Figures &f = figures.at(i);
        s.discountPaise = f.discount;
        s.billDiscountPaise = f.billShare;
        s.storedAmountPaise = f.amount;
        s.hsn = f.hsn;
        s.buyerName = u"Kulkarni Traders"_s;
        s.buyerId = 7;
        s.buyerGstin = buyerGstin;
        s.placeOfSupply = interState ? u"27"_s : u"29"_s;
        if (regular) {
            s.taxablePaise = f.taxable;
            s.taxRateBp = f.rateBp;
            const qint64 cgst = (f.tax + 1) / 2;
            s.cgstPaise = interState ? 0 : cgst;
            s.sgstPaise = interState ? 0 : f.tax - cgst;
            s.igstPaise = interState ? f.tax : 0;
        } else {
            s.taxablePaise = f.amount;
        }
    }
    lines.first().roundOffPaise = -40;
    return lines;
}

ReceiptDetails handDetails(bool interState)
{
    Buyer buyer;
    buyer.id = 7;
    buyer.name = u"Kulkarni Traders"_s;
    buyer.address = interState ? u"4 Station Road, Kolhapur"_s : u"9 Temple Street, Mandya"_s;
    buyer.gstin = interState ? OtherGstin : sameStateGstin();
    buyer.state = interState ? u"27"_s : u"29"_s;
    return {buyer, {{1, 12000}, {2, 4500}, {3, 25000}}, {}};
}

// The receipt as a shop that is not registered printed it before prices and tax were kept.
QList<Sale> plainLines()
{
    QList<Sale> lines{saleLine(1, 1, u"Toor Dal"_s, u"kg"_s, 2, 11000), saleLine(2, 2, u"Soap"_s, u"Nos"_s, 3, 4000)};
    lines[1].salePricePerUnit = 40.125; // 3 × 40.125 = 120.375: 120.38
    for (Sale &s : lines) {
        s.listRatePaise.reset();
        s.buyerName = u"Kulkarni Traders"_s;
    }
    return lines;
}

} // namespace

class TstReceipts : public QObject
{
    Q_OBJECT

private slots:
    void taxInvoice_data();
    void taxInvoice();
    void longTaxInvoiceContinues();
    void billOfSupply();
    void rollReceiptsCarryTheTax_data();
    void rollReceiptsCarryTheTax();
    void notRegisteredReceiptIsUnchanged();
    void discountsOnAReceiptWithoutTax();
    void receiptIsReadFromTheStore();
    void aReprintIsMarked_data();
    void aReprintIsMarked();
};

void TstReceipts::taxInvoice_data()
{
    QTest::addColumn<bool>("interState");
    QTest::addColumn<QString>("buyerGstin");
    QTest::addColumn<QStringList>("taxLines");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("to another state: IGST only") << true << OtherGstin
                                                 << QStringList{u"GST rate Taxable value IGST rate IGST Total tax"_s,
                                                                u"5 % 193.08 5 % 9.65 9.65"_s,
                                                                u"18 % 291.25 18 % 52.42 52.42"_s,
                                                                u"Total 484.33 62.07 62.07"_s,
                                                                u"Taxable value 484.33"_s,
                                                                u"IGST 62.07"_s}
                                                 << QStringList{u"CGST"_s, u"SGST"_s};
    QTest::newRow("within the state: CGST and SGST only")
        << false << sameStateGstin()
        << QStringList{u"GST rate Taxable value CGST rate CGST SGST rate SGST Total tax"_s,
                       u"5 % 193.08 2.5 % 4.83 2.5 % 4.82 9.65"_s,
                       u"18 % 291.25 9 % 26.22 9 % 26.20 52.42"_s,
                       u"Total 484.33 31.05 31.02 62.07"_s,
                       u"Taxable value 484.33"_s,
                       u"CGST 31.05"_s,
                       u"SGST 31.02"_s}
        << QStringList{u"IGST"_s};
}

void TstReceipts::taxInvoice()
{
    QFETCH(bool, interState);
    QFETCH(QString, buyerGstin);
    QFETCH(QStringList, taxLines);
    QFETCH(QStringList, absent);
    const QString path =
        writeDocument(interState ? u"tax-invoice-igst"_s : u"tax-invoice-cgst-sgst"_s,
                      PdfService::instance().generateReceipt(
                          handBill(GstRegistration::Regular, interState, buyerGstin), shop(GstRegistration::Regular),
                          {{{PaymentMode::Upi, 546}}, std::nullopt}, handDetails(interState)));
    const QStringList text = textLines(path);
    const QString place = interState ? u"Maharashtra (27)"_s : u"Karnataka (29)"_s;
    const QString address = interState ? u"4 Station Road, Kolhapur"_s : u"9 Temple Street, Mandya"_s;
    QStringList expected;
    for (const QString &copy : {u"ORIGINAL FOR RECIPIENT"_s, u"DUPLICATE FOR SUPPLIER"_s})
        expected << QStringList{u"Asha Stores"_s,
                                u"Tax Invoice"_s,
                                u"Invoice No: DS-20261215-0007"_s,
                                u"Date: 15 Dec 2026"_s,
                                u"GSTIN: "_s + ShopGstin,
                                u"Reverse charge: No"_s,
                                copy,
                                u"Bill to"_s,
                                u"Place of supply"_s,
                                u"Kulkarni Traders"_s,
                                place,
                                address,
                                u"GSTIN: "_s + buyerGstin,
                                u"# Item HSN Qty Rate Discount Taxable value GST Tax Amount"_s,
                                u"1 Toor Dal 0713 2 kg 110.00 17.27 193.08 5 % 9.65 202.73"_s,
                                u"2 Soap 3401 3 Nos 40.00 4.16 98.17 18 % 17.67 115.84"_s,
                                u"3 Shampoo 3305 1 Nos 236.00 8.17 193.08 18 % 34.75 227.83"_s,
                                u"Total 29.60 484.33 62.07 546.40"_s,
                                u"Rates include GST. Discounts include the bill discount of 19.60 (line discounts "
                                "10.00), shared over the lines by their amounts."_s}
                 << taxLines
                 << QStringList{u"Round off −0.40"_s,    u"Total: 546.00"_s,
                                u"Paid by UPI 546.00"_s, u"Amount in words: Rupees Five Hundred Forty Six Only"_s,
                                u"You saved ₹78.60"_s,   u"For Asha Stores"_s,
                                u"Asha Rao"_s,           u"Authorised signatory"_s};
    expectInOrder(text, expected);
    const QString all = text.join(u'\n');
    for (const QString &word : absent)
        QVERIFY2(!all.contains(word), qPrintable(word + u" on the invoice:\n"_s + all));
    QVERIFY(!all.contains(u"RECEIPT"_s));
    QVERIFY(!all.contains(u"SHOP COPY"_s));

    // The minus sign too comes from a font the document embeds, not from the machine's.
    QProcess fonts;
    fonts.start(u"pdffonts"_s, {path});
    QVERIFY(fonts.waitForFinished(30000));
    const QStringList rows = QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(rows.size(), 3);
    for (const QString &row : rows)
        QVERIFY2(row.section(u' ', 0, 0).contains(u"NotoSans"_s) && row.contains(u" yes "_s), qPrintable(row));
}

// An invoice of many lines runs over pages, each copy from a page of its own, and says on each
// further page whose copy it is; the summary and the total close each copy once.
void TstReceipts::longTaxInvoiceContinues()
{
    QList<Sale> lines;
    for (int i = 0; i < 45; ++i) {
        Sale s = saleLine(i + 1, i + 1, u"Basmati Rice %1"_s.arg(i + 1), u"kg"_s, 1, 11800);
        s.storedAmountPaise = 11800;
        s.taxablePaise = 10000;
        s.taxRateBp = 1800;
        s.cgstPaise = 900;
        s.sgstPaise = 900;
        s.hsn = u"10063020"_s;
        s.placeOfSupply = u"29"_s;
        lines.append(s);
    }
    const QString path = writeDocument(u"tax-invoice-long"_s,
                                       PdfService::instance().generateReceipt(lines, shop(GstRegistration::Regular)));
    const QStringList text = textLines(path);
    QStringList expected;
    for (const QString &copy : {u"ORIGINAL FOR RECIPIENT"_s, u"DUPLICATE FOR SUPPLIER"_s})
        expected << copy << u"1 Basmati Rice 1 "_s << copy + u" — DS-20261215-0007 (continued)"_s
                 << u"45 Basmati Rice 45 "_s << u"18 % 4,500.00 9 % 405.00 9 % 405.00 810.00"_s << u"Total: 5,310.00"_s
                 << u"Rupees Five Thousand Three Hundred Ten Only"_s;
    expectInOrder(text, expected);
}

void TstReceipts::billOfSupply()
{
    const QString path = writeDocument(
        u"bill-of-supply"_s,
        PdfService::instance().generateReceipt(handBill(GstRegistration::Composition, false, {}),
                                               shop(GstRegistration::Composition), {}, handDetails(false)));
    const QStringList text = textLines(path);
    expectInOrder(text, {u"Asha Stores"_s, u"Bill of Supply"_s, u"Bill No: DS-20261215-0007"_s,
                         u"GSTIN: "_s + ShopGstin, u"ORIGINAL FOR RECIPIENT"_s,
                         u"Composition taxable person, not eligible to collect tax on supplies"_s,
                         u"# Item HSN Qty Rate Discount Amount"_s, u"1 Toor Dal 0713 2 kg 110.00 17.27 202.73"_s,
                         u"2 Soap 3401 3 Nos 40.00 4.16 115.84"_s, u"3 Shampoo 3305 1 Nos 236.00 8.17 227.83"_s,
                         u"Total 29.60 546.40"_s, u"Round off −0.40"_s, u"Total: 546.00"_s,
                         u"Amount in words: Rupees Five Hundred Forty Six Only"_s, u"You saved ₹78.60"_s,
                         u"Authorised signatory"_s, u"DUPLICATE FOR SUPPLIER"_s});
    const QString all = text.join(u'\n');
    for (const QString &word : {u"Tax Invoice"_s, u"GST rate"_s, u"CGST"_s, u"SGST"_s, u"IGST"_s, u"Taxable"_s})
        QVERIFY2(!all.contains(word), qPrintable(word + u" on the bill of supply:\n"_s + all));

    const QStringList roll = textLines(writeDocument(
        u"roll-bill-of-supply-58"_s,
        PdfService::instance().generateRollReceipt(handBill(GstRegistration::Composition, false, {}),
                                                   shop(GstRegistration::Composition), {}, 58, handDetails(false))));
    expectInOrder(roll, {u"GSTIN: "_s + ShopGstin, u"Bill of Supply"_s, u"Composition taxable person"_s,
                         u"Bill: DS-20261215-0007"_s, u"Discount −17.27"_s, u"HSN 0713 202.73"_s,
                         u"Bill discount 19.60 (in the lines)"_s, u"Round off −0.40"_s, u"TOTAL 546.00"_s});
    QVERIFY(!roll.join(u'\n').contains(u"GST "_s));
}

void TstReceipts::rollReceiptsCarryTheTax_data()
{
    QTest::addColumn<double>("widthMm");
    QTest::newRow("80 mm") << 80.0;
    QTest::newRow("58 mm") << 58.0;
}

void TstReceipts::rollReceiptsCarryTheTax()
{
    QFETCH(double, widthMm);
    const QString path =
        writeDocument(u"roll-tax-invoice-%1"_s.arg(int(widthMm)),
                      PdfService::instance().generateRollReceipt(
                          handBill(GstRegistration::Regular, false, sameStateGstin()), shop(GstRegistration::Regular),
                          {{{PaymentMode::Cash, 546}}, 600.0}, widthMm, handDetails(false)));
    const QStringList text = textLines(path);
    expectInOrder(text, {u"GSTIN: "_s + ShopGstin,
                         u"Tax Invoice"_s,
                         u"Invoice: DS-20261215-0007"_s,
                         u"Reverse charge: No"_s,
                         u"Buyer GSTIN: "_s + sameStateGstin(),
                         u"Place of supply: Karnataka (29)"_s,
                         u"Toor Dal"_s,
                         u"2 kg × 110.00 220.00"_s,
                         u"Discount −17.27"_s,
                         u"HSN 0713 · GST 5 % 202.73"_s,
                         u"Soap"_s,
                         u"3 Nos × 40.00 120.00"_s,
                         u"Discount −4.16"_s,
                         u"HSN 3401 · GST 18 % 115.84"_s,
                         u"Shampoo"_s,
                         u"1 Nos × 236.00 236.00"_s,
                         u"Discount −8.17"_s,
                         u"HSN 3305 · GST 18 % 227.83"_s,
                         u"Bill discount 19.60 (in the lines)"_s,
                         u"Taxable at 5 % 193.08"_s,
                         u"CGST 2.5 % 4.83"_s,
                         u"SGST 2.5 % 4.82"_s,
                         u"Taxable at 18 % 291.25"_s,
                         u"CGST 9 % 26.22"_s,
                         u"SGST 9 % 26.20"_s,
                         u"Total tax 62.07"_s,
                         u"Round off −0.40"_s,
                         u"TOTAL 546.00"_s,
                         u"Paid by Cash 546.00"_s,
                         u"Change 54.00"_s,
                         u"You saved ₹78.60"_s});
    QVERIFY(!text.join(u'\n').contains(u"IGST"_s));
    // Nothing runs off the roll: every word lies within the paper, inside its margins.
    QProcess p;
    p.start(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s});
    QVERIFY(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    const double width = widthMm * 72 / 25.4;
    static const QRegularExpression box(uR"re(<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)")re"_s);
    int words = 0;
    for (auto it = box.globalMatch(html); it.hasNext(); ++words) {
        const auto m = it.next();
        QVERIFY2(m.captured(1).toDouble() >= 7 && m.captured(2).toDouble() <= width - 7, qPrintable(m.captured(0)));
    }
    QVERIFY(words > 50);
}

// A shop that is not registered and gives no discount prints what it printed before, whether
// its lines are older ones or carry the figures they were sold at; the texts are those of the
// receipts printed before prices and tax were kept.
void TstReceipts::notRegisteredReceiptIsUnchanged()
{
    const QStringList copy{u"Asha Stores RECEIPT"_s,
                           u"12 Market Road, Mysuru DS-20261215-0007"_s,
                           u"Ph: 98450 12345 Date: 15 Dec 2026"_s,
                           u"@COPY"_s,
                           u"Buyer: Kulkarni Traders"_s,
                           u"Item Qty Rate Amount"_s,
                           u"Toor Dal 2 kg 110.00 220.00"_s,
                           u"Soap 3 Nos 40.13 120.38"_s,
                           u"Total: 340.38"_s,
                           u"Paid by Cash 340.38"_s,
                           u"Cash received 400.00"_s,
                           u"Change 59.62"_s,
                           u"Thank you for your purchase!"_s,
                           u"For Asha Stores"_s,
                           u"Asha Rao"_s,
                           u"Authorized Signatory"_s};
    QStringList a4;
    for (const QString &label : {u"SHOP COPY"_s, u"CUSTOMER COPY"_s})
        a4 << QStringList(copy).replaceInStrings(u"@COPY"_s, label);
    const QStringList roll{u"Asha Stores"_s,
                           u"12 Market Road, Mysuru"_s,
                           u"Ph: 98450 12345"_s,
                           u"Receipt: DS-20261215-0007"_s,
                           u"Date: 15 Dec 2026, 10:42"_s,
                           u"Seller: Ravi"_s,
                           u"Buyer: Kulkarni Traders"_s,
                           u"Toor Dal"_s,
                           u"2 kg × 110.00 220.00"_s,
                           u"Soap"_s,
                           u"3 Nos × 40.13 120.38"_s,
                           u"TOTAL 340.38"_s,
                           u"Paid by Cash 340.38"_s,
                           u"Cash received 400.00"_s,
                           u"Change 59.62"_s,
                           u"Thank you for your purchase!"_s};

    QList<Sale> stored = plainLines();
    for (Sale &s : stored) {
        s.listRatePaise = toPaise(s.salePricePerUnit);
        s.discountPaise = 0;
        s.billDiscountPaise = 0;
        s.storedAmountPaise = s.amountPaise();
        s.taxablePaise = s.amountPaise();
        s.roundOffPaise = 0;
    }
    const SalePayments paid{{{PaymentMode::Cash, 340.38}}, 400.0};
    const Business business = shop(GstRegistration::NotRegistered);
    // The MRP of Toor Dal is what it sold at: nothing saved.
    const ReceiptDetails details{std::nullopt, {{1, 11000}}, {}};
    auto &pdf = PdfService::instance();
    for (const auto &[name, lines] : {std::pair{u"old"_s, plainLines()}, std::pair{u"stored"_s, stored}}) {
        QCOMPARE(textLines(writeDocument(u"receipt-not-registered-"_s + name,
                                         pdf.generateReceipt(lines, business, paid, details))),
                 a4);
        for (const double width : {80.0, 58.0})
            QCOMPARE(textLines(writeDocument(u"roll-not-registered-%1-%2"_s.arg(name).arg(width),
                                             pdf.generateRollReceipt(lines, business, paid, width, details))),
                     roll);
    }
}

// Without tax a line's own discount stands beside it and the bill's comes off under the lines.
void TstReceipts::discountsOnAReceiptWithoutTax()
{
    const QList<Sale> lines = handBill(GstRegistration::NotRegistered, false, {});
    const Business business = shop(GstRegistration::NotRegistered);
    const QStringList a4 = textLines(writeDocument(
        u"receipt-discounts"_s, PdfService::instance().generateReceipt(lines, business, {}, handDetails(false))));
    expectInOrder(a4, {u"SHOP COPY"_s, u"Item Qty Rate Discount Amount"_s, u"Toor Dal 2 kg 110.00 10.00 210.00"_s,
                       u"Soap 3 Nos 40.00 — 120.00"_s, u"Shampoo 1 Nos 236.00 — 236.00"_s, u"Subtotal 566.00"_s,
                       u"Bill discount −19.60"_s, u"Round off −0.40"_s, u"Total: 546.00"_s, u"You saved ₹78.60"_s,
                       u"Authorized Signatory"_s, u"CUSTOMER COPY"_s});
    QVERIFY(!a4.join(u'\n').contains(u"GST"_s));
    const QStringList roll = textLines(
        writeDocument(u"roll-discounts-58"_s,
                      PdfService::instance().generateRollReceipt(lines, business, {}, 58, handDetails(false))));
    expectInOrder(roll, {u"Receipt: DS-20261215-0007"_s, u"2 kg × 110.00 220.00"_s, u"Discount −10.00"_s, u"210.00"_s,
                         u"3 Nos × 40.00 120.00"_s, u"Subtotal 566.00"_s, u"Bill discount −19.60"_s,
                         u"Round off −0.40"_s, u"TOTAL 546.00"_s, u"You saved ₹78.60"_s});
}

// The receipt holder reads what each line was sold at from the store (the log's lines carry only
// what the log shows), the buyer's address and the items' MRPs, whatever the caller hands it.
void TstReceipts::receiptIsReadFromTheStore()
{
    TempStore store;
    store.open();
    Providers::reset();
    const qint64 user = TempStore::addUser(u"ravi"_s);
    const QList<Sale> bill = handBill(GstRegistration::Regular, true, OtherGstin);
    TempStore::sync([&] {
        Business business = shop(GstRegistration::Regular);
        business.authorizedSignatoryId = user;
        BusinessService::instance().saveBusiness(business);
        const qint64 buyer = TempStore::db().rawInsert(
            u"INSERT INTO buyers (name, address, phone, gstin, state, created_at) VALUES (?, ?, '', ?, '27', 't')"_s,
            {u"Kulkarni Traders"_s, u"4 Station Road, Kolhapur"_s, OtherGstin});
        const QList<qint64> mrps{12000, 4500, 25000};
        for (qsizetype i = 0; i < bill.size(); ++i) {
            const Sale &s = bill.at(i);
            const qint64 item = StockFixture::item(s.itemName, s.itemUnit);
            TempStore::db().rawUpdate(u"UPDATE items SET mrp_paise = ?, hsn = ?, gst_rate_bp = ? WHERE id = ?"_s,
                                      {mrps.at(i), s.hsn, *s.taxRateBp, item});
            TempStore::db().rawInsert(
                u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
                "sale_date, receipt_number, transaction_id, sold_by, buyer_id, created_at, list_rate_paise, "
                "discount_paise, bill_discount_paise, taxable_paise, tax_rate_bp, cgst_paise, sgst_paise, "
                "igst_paise, amount_paise, round_off_paise, hsn, place_of_supply, buyer_gstin) "
                "VALUES (?, ?, ?, 1, 0, ?, ?, ?, ?, ?, '2026-12-15T10:42:00.000', ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, "
                "'27', ?)"_s,
                {item, s.quantity, s.salePricePerUnit, s.saleDate, s.receiptNumber, s.transactionId, user, buyer,
                 *s.listRatePaise, *s.discountPaise, *s.billDiscountPaise, *s.taxablePaise, *s.taxRateBp, *s.igstPaise,
                 *s.storedAmountPaise, s.roundOffPaise ? QVariant(*s.roundOffPaise) : QVariant(), s.hsn, OtherGstin});
        }
    });
    const QList<SaleTransaction> log = TempStore::sync([] {
        SaleLogNames names;
        return SaleService::instance().readSalesLogTransactions(u"2026-12-15"_s, u"2026-12-15"_s, names);
    });
    QCOMPARE(log.size(), 1);
    const QString path =
        writeDocument(u"tax-invoice-from-store"_s, QCoro::waitFor(Providers::sale().receiptPdf(log.first().toSales())));
    const QStringList text = textLines(path);
    expectInOrder(text,
                  {u"Asha Stores"_s, u"Tax Invoice"_s, u"GSTIN: "_s + ShopGstin, u"Kulkarni Traders"_s,
                   u"Maharashtra (27)"_s, u"4 Station Road, Kolhapur"_s, u"GSTIN: "_s + OtherGstin,
                   u"1 Toor Dal 0713 2 kg 110.00 17.27 193.08 5 % 9.65 202.73"_s, u"Total 29.60 484.33 62.07 546.40"_s,
                   u"IGST 62.07"_s, u"Round off −0.40"_s, u"Total: 546.00"_s, u"You saved ₹78.60"_s});
    QVERIFY(!text.join(u'\n').contains(u"Reprint"_s));
    // Printed again: the same receipt, marked on both copies.
    const QStringList again = textLines(writeDocument(
        u"tax-invoice-reprint"_s, QCoro::waitFor(Providers::sale().receiptPdf(log.first().toSales(), true))));
    QCOMPARE(again.join(u'\n').count(u"Reprint"_s), 2);
    expectInOrder(again, {u"ORIGINAL FOR RECIPIENT"_s, u"Reprint"_s, u"Total: 546.00"_s, u"DUPLICATE FOR SUPPLIER"_s,
                          u"Reprint"_s, u"Total: 546.00"_s});
    Providers::reset();
}

// "Reprint" on every copy of a receipt printed again, on A4 and on the roll, for a shop that is
// registered and one that is not; never on the first print.
void TstReceipts::aReprintIsMarked_data()
{
    QTest::addColumn<int>("registration");
    QTest::addColumn<double>("widthMm"); // 0: the A4 of two copies
    QTest::addColumn<bool>("reprint");
    QTest::addColumn<int>("marks");
    QTest::newRow("A4 receipt, first") << int(GstRegistration::NotRegistered) << 0.0 << false << 0;
    QTest::newRow("A4 receipt, again") << int(GstRegistration::NotRegistered) << 0.0 << true << 2;
    QTest::newRow("A4 invoice, again") << int(GstRegistration::Regular) << 0.0 << true << 2;
    QTest::newRow("roll receipt, first") << int(GstRegistration::NotRegistered) << 58.0 << false << 0;
    QTest::newRow("roll receipt, again") << int(GstRegistration::NotRegistered) << 58.0 << true << 1;
    QTest::newRow("roll invoice, again") << int(GstRegistration::Regular) << 80.0 << true << 1;
}

void TstReceipts::aReprintIsMarked()
{
    QFETCH(int, registration);
    QFETCH(double, widthMm);
    QFETCH(bool, reprint);
    QFETCH(int, marks);
    const auto kind = GstRegistration(registration);
    const QList<Sale> lines = kind == GstRegistration::Regular ? handBill(kind, false, sameStateGstin()) : plainLines();
    ReceiptDetails details = handDetails(false);
    details.reprint = reprint;
    const PdfService &pdf = PdfService::instance();
    const QByteArray bytes = widthMm > 0 ? pdf.generateRollReceipt(lines, shop(kind), {}, widthMm, details)
                                         : pdf.generateReceipt(lines, shop(kind), {}, details);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u", "_s, u"-"_s).replace(u' ', u'-');
    const QStringList text = textLines(writeDocument(u"reprint-"_s + name, bytes));
    QCOMPARE(text.join(u'\n').count(u"Reprint"_s), marks);
    // On the roll the mark stands under the shop's heading, before the receipt's number.
    if (widthMm > 0 && reprint)
        expectInOrder(text, {u"Asha Stores"_s, u"Reprint"_s, u"DS-20261215-0007"_s});
}

QTEST_MAIN(TstReceipts)
#include "tst_receipts.moc"
