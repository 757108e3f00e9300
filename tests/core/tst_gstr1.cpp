#include "models/gstr1.h"
#include "models/pricing.h"

#include <QRandomGenerator>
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
};

QTEST_GUILESS_MAIN(TstGstr1)
#include "tst_gstr1.moc"
