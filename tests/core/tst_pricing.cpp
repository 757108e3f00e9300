#include "models/pricing.h"
#include "utils/money.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

Item fixedItem(qint64 pricePaise, int rateBp, bool includesGst)
{
    Item item;
    item.name = u"Toor Dal"_s;
    item.priceMode = PriceMode::Fixed;
    item.fixedPricePaise = pricePaise;
    item.gstRateBp = rateBp;
    item.priceIncludesGst = includesGst;
    item.hsn = u"0713"_s;
    return item;
}

Item marginItem(double margin, int rateBp)
{
    Item item;
    item.name = u"Butter"_s;
    item.profitMargin = margin;
    item.gstRateBp = rateBp;
    // By margin the GST goes on top, whatever this says.
    item.priceIncludesGst = true;
    return item;
}

PurchaseLot lotAt(double price)
{
    PurchaseLot lot;
    lot.id = 1;
    lot.purchasePrice = price;
    return lot;
}

TaxSettings regular(const QString &buyerState = {})
{
    return {GstRegistration::Regular, u"29"_s, buyerState};
}

TaxSettings unregistered()
{
    return {GstRegistration::NotRegistered, u"29"_s, {}};
}

} // namespace

class TstPricing : public QObject
{
    Q_OBJECT

private slots:
    // Each expected figure worked by hand from the invoice rules.
    void line_data()
    {
        QTest::addColumn<Item>("item");
        QTest::addColumn<double>("lotPrice");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<Discount>("discount");
        QTest::addColumn<TaxSettings>("tax");
        QTest::addColumn<qint64>("list");
        QTest::addColumn<qint64>("discounted");
        QTest::addColumn<qint64>("taxable");
        QTest::addColumn<qint64>("cgst");
        QTest::addColumn<qint64>("sgst");
        QTest::addColumn<qint64>("igst");
        QTest::addColumn<qint64>("amount");
        const Discount none;
        // 10000 × 100 / 118 = 8474.58; the tax 1525 halves to 762.5, CGST takes the half paisa.
        QTest::newRow("incl 18 % intra, tax halves to a half paisa")
            << fixedItem(10000, 1800, true) << 50.0 << 1.0 << none << regular() << 10000ll << 0ll << 8475ll << 763ll
            << 762ll << 0ll << 10000ll;
        QTest::newRow("incl 18 % inter") << fixedItem(10000, 1800, true) << 50.0 << 1.0 << none << regular(u"27"_s)
                                         << 10000ll << 0ll << 8475ll << 0ll << 0ll << 1525ll << 10000ll;
        QTest::newRow("excl 18 % intra") << fixedItem(10000, 1800, false) << 50.0 << 1.0 << none << regular() << 10000ll
                                         << 0ll << 10000ll << 900ll << 900ll << 0ll << 11800ll;
        QTest::newRow("excl 18 % inter") << fixedItem(10000, 1800, false) << 50.0 << 1.0 << none << regular(u"07"_s)
                                         << 10000ll << 0ll << 10000ll << 0ll << 0ll << 1800ll << 11800ll;
        // 1000000 / 105 = 9523.81
        QTest::newRow("incl 5 %") << fixedItem(10000, 500, true) << 50.0 << 1.0 << none << regular() << 10000ll << 0ll
                                  << 9524ll << 238ll << 238ll << 0ll << 10000ll;
        QTest::newRow("excl 5 %") << fixedItem(10000, 500, false) << 50.0 << 1.0 << none << regular() << 10000ll << 0ll
                                  << 10000ll << 250ll << 250ll << 0ll << 10500ll;
        // 1000000 / 100.25 = 9975.06; tax 25 halves to 12.5
        QTest::newRow("incl 0.25 %") << fixedItem(10000, 25, true) << 50.0 << 1.0 << none << regular() << 10000ll << 0ll
                                     << 9975ll << 13ll << 12ll << 0ll << 10000ll;
        QTest::newRow("excl 0.25 %") << fixedItem(10000, 25, false) << 50.0 << 1.0 << none << regular() << 10000ll
                                     << 0ll << 10000ll << 13ll << 12ll << 0ll << 10025ll;
        QTest::newRow("excl 0.25 % inter") << fixedItem(10000, 25, false) << 50.0 << 1.0 << none << regular(u"33"_s)
                                           << 10000ll << 0ll << 10000ll << 0ll << 0ll << 25ll << 10025ll;
        // 1000000 / 103 = 9708.74; tax 291 halves to 145.5
        QTest::newRow("incl 3 %") << fixedItem(10000, 300, true) << 50.0 << 1.0 << none << regular() << 10000ll << 0ll
                                  << 9709ll << 146ll << 145ll << 0ll << 10000ll;
        QTest::newRow("excl 3 %") << fixedItem(10000, 300, false) << 50.0 << 1.0 << none << regular() << 10000ll << 0ll
                                  << 10000ll << 150ll << 150ll << 0ll << 10300ll;
        // 1000000 / 140 = 7142.86; tax 2857 halves to 1428.5
        QTest::newRow("incl 40 %") << fixedItem(10000, 4000, true) << 50.0 << 1.0 << none << regular() << 10000ll << 0ll
                                   << 7143ll << 1429ll << 1428ll << 0ll << 10000ll;
        QTest::newRow("excl 40 %") << fixedItem(10000, 4000, false) << 50.0 << 1.0 << none << regular() << 10000ll
                                   << 0ll << 10000ll << 2000ll << 2000ll << 0ll << 14000ll;
        QTest::newRow("incl 0 %") << fixedItem(10000, 0, true) << 50.0 << 1.0 << none << regular() << 10000ll << 0ll
                                  << 10000ll << 0ll << 0ll << 0ll << 10000ll;
        QTest::newRow("excl 0 %") << fixedItem(10000, 0, false) << 50.0 << 1.0 << none << regular(u"27"_s) << 10000ll
                                  << 0ll << 10000ll << 0ll << 0ll << 0ll << 10000ll;
        // 99 × 5 % = 4.95 → 5, which halves to 2.5
        QTest::newRow("excl 5 % of 99 paise") << fixedItem(99, 500, false) << 0.5 << 1.0 << none << regular() << 99ll
                                              << 0ll << 99ll << 3ll << 2ll << 0ll << 104ll;
        // 3 × 36.30 = 108.90; 18 % of it 19.602 → 19.60
        QTest::newRow("excl 18 % three units inter")
            << fixedItem(3630, 1800, false) << 30.0 << 3.0 << none << regular(u"27"_s) << 10890ll << 0ll << 10890ll
            << 0ll << 0ll << 1960ll << 12850ll;
        QTest::newRow("buyer of the shop's own state")
            << fixedItem(10000, 1800, false) << 50.0 << 1.0 << none << regular(u"29"_s) << 10000ll << 0ll << 10000ll
            << 900ll << 900ll << 0ll << 11800ll;
        // The discount comes off before the tax: 9000 × 100 / 118 = 7627.12; tax 1373 halves to 686.5
        QTest::newRow("incl 18 % less 10 %")
            << fixedItem(10000, 1800, true) << 50.0 << 1.0 << Discount::percent(1000) << regular() << 10000ll << 1000ll
            << 7627ll << 687ll << 686ll << 0ll << 9000ll;
        // 9500 × 5 % = 475, which halves to 237.5
        QTest::newRow("excl 5 % less ₹5") << fixedItem(10000, 500, false) << 50.0 << 1.0 << Discount::amount(500)
                                          << regular() << 10000ll << 500ll << 9500ll << 238ll << 237ll << 0ll << 9975ll;
        // ₹50 × 1.10 = ₹55 before GST, 18 % on top
        QTest::newRow("by margin, GST on top") << marginItem(10, 1800) << 50.0 << 1.0 << none << regular() << 5500ll
                                               << 0ll << 5500ll << 495ll << 495ll << 0ll << 6490ll;
        // A shop not registered keeps today's figures: 52 × 1.08 = 56.16 a unit, 1.5 units 84.24.
        QTest::newRow("not registered, by margin") << marginItem(8, 1800) << 52.0 << 1.5 << none << unregistered()
                                                   << 8424ll << 0ll << 8424ll << 0ll << 0ll << 0ll << 8424ll;
        QTest::newRow("not registered, fixed incl")
            << fixedItem(10000, 1800, true) << 50.0 << 1.0 << none << unregistered() << 10000ll << 0ll << 10000ll << 0ll
            << 0ll << 0ll << 10000ll;
        QTest::newRow("not registered, fixed excl, 5 % off")
            << fixedItem(10000, 1800, false) << 50.0 << 2.0 << Discount::percent(500) << unregistered() << 20000ll
            << 1000ll << 19000ll << 0ll << 0ll << 0ll << 19000ll;
        QTest::newRow("composition charges no tax") << fixedItem(10000, 1800, false) << 50.0 << 1.0 << none
                                                    << TaxSettings{GstRegistration::Composition, u"29"_s, u"27"_s}
                                                    << 10000ll << 0ll << 10000ll << 0ll << 0ll << 0ll << 10000ll;
        // 33.3333 × 1.15 = 38.3333 a unit; 100 units 3833.33 (a rate rounded first would give 3833.00)
        QTest::newRow("unrounded rate times quantity")
            << marginItem(15, 0) << 33.3333 << 100.0 << none << unregistered() << 383333ll << 0ll << 383333ll << 0ll
            << 0ll << 0ll << 383333ll;
    }
    void line()
    {
        QFETCH(Item, item);
        QFETCH(double, lotPrice);
        QFETCH(double, quantity);
        QFETCH(Discount, discount);
        QFETCH(TaxSettings, tax);
        const PricedLine l = priceLine(item, lotAt(lotPrice), quantity, discount, tax);
        QTEST(l.listAmountPaise, "list");
        QTEST(l.lineDiscountPaise, "discounted");
        QTEST(l.taxablePaise, "taxable");
        QTEST(l.cgstPaise, "cgst");
        QTEST(l.sgstPaise, "sgst");
        QTEST(l.igstPaise, "igst");
        QTEST(l.amountPaise, "amount");
        QCOMPARE(l.amountPaise, l.taxablePaise + l.taxPaise());
        QCOMPARE(l.taxRateBp, tax.chargesTax() ? item.gstRateBp : 0);
        QCOMPARE(l.hsn, item.hsn);
        if (!tax.chargesTax() && discount.isNone())
            QCOMPARE(l.amountPaise, lineAmountPaise(quantity, listRate(item, lotAt(lotPrice))));
    }

    void rateByMode()
    {
        Item item = marginItem(8, 0);
        QCOMPARE(listRate(item, lotAt(52)), 52 * 1.08);
        item.priceMode = PriceMode::Fixed;
        item.fixedPricePaise = 6000;
        QCOMPARE(listRate(item, lotAt(52)), 60.0);
        QCOMPARE(listRate(item, lotAt(41)), 60.0);
        // A fixed price never set: the margin still prices it.
        item.fixedPricePaise.reset();
        QCOMPARE(listRate(item, lotAt(50)), 54.0);
    }

    // Bills over lines of ₹0.10, ₹0.20 and ₹36.30 (total ₹36.60).
    void billDiscount_data()
    {
        QTest::addColumn<Discount>("discount");
        QTest::addColumn<bool>("round");
        QTest::addColumn<QList<qint64>>("shares");
        QTest::addColumn<qint64>("linesTotal");
        QTest::addColumn<qint64>("roundOff");
        // 100 × (10, 20, 3630) / 3660 = 0.27, 0.55, 99.18: floors 0, 0, 99 and the last paisa to 0.55.
        QTest::newRow("₹1.00, rounded up")
            << Discount::amount(100) << true << QList<qint64>{0, 1, 99} << 3560ll << 40ll;
        // 50 × (…) / 3660 = 0.14, 0.27, 49.59: the last paisa to 49.59.
        QTest::newRow("₹0.50, rounded down")
            << Discount::amount(50) << true << QList<qint64>{0, 0, 50} << 3610ll << -10ll;
        // 10 % of 3660 = 366, which spreads without a remainder.
        QTest::newRow("10 %") << Discount::percent(1000) << true << QList<qint64>{1, 2, 363} << 3294ll << 6ll;
        // 3660 − 10 = 3650: half a rupee rounds up.
        QTest::newRow("₹0.10, half a rupee")
            << Discount::amount(10) << true << QList<qint64>{0, 0, 10} << 3650ll << 50ll;
        QTest::newRow("not rounded") << Discount::amount(100) << false << QList<qint64>{0, 1, 99} << 3560ll << 0ll;
        QTest::newRow("none") << Discount() << true << QList<qint64>{0, 0, 0} << 3660ll << 40ll;
    }
    void billDiscount()
    {
        QFETCH(Discount, discount);
        QFETCH(bool, round);
        QFETCH(QList<qint64>, shares);
        const QList<BillLine> lines{{fixedItem(10, 0, true), lotAt(0.05), 1.0, {}},
                                    {fixedItem(20, 0, true), lotAt(0.05), 1.0, {}},
                                    {fixedItem(3630, 0, true), lotAt(30), 1.0, {}}};
        const PricedBill bill = priceBill(lines, discount, unregistered(), round);
        QList<qint64> got;
        for (const PricedLine &l : bill.lines)
            got << l.billDiscountPaise;
        QCOMPARE(got, shares);
        QTEST(bill.linesTotalPaise, "linesTotal");
        QTEST(bill.roundOffPaise, "roundOff");
        QCOMPARE(bill.totalPaise, bill.linesTotalPaise + bill.roundOffPaise);
        QCOMPARE(bill.totalPaise % 100 == 0, round);
    }

    // The same three lines at 18 % including GST, ₹1.00 off the bill: each line's tax is worked
    // on what is left of it.
    void billDiscountBeforeTax()
    {
        const QList<BillLine> lines{{fixedItem(10, 1800, true), lotAt(0.05), 1.0, {}},
                                    {fixedItem(20, 1800, true), lotAt(0.05), 1.0, {}},
                                    {fixedItem(3630, 1800, true), lotAt(30), 1.0, {}}};
        const PricedBill bill = priceBill(lines, Discount::amount(100), regular(), true);
        // 10 → 1000/118 = 8.47; 19 → 16.10; 3531 → 2992.37
        QCOMPARE(bill.lines.at(0).taxablePaise, 8);
        QCOMPARE(bill.lines.at(1).taxablePaise, 16);
        QCOMPARE(bill.lines.at(2).taxablePaise, 2992);
        QCOMPARE(bill.lines.at(1).cgstPaise, 2); // 3 halves to 1.5
        QCOMPARE(bill.lines.at(1).sgstPaise, 1);
        QCOMPARE(bill.lines.at(2).cgstPaise, 270); // 539 halves to 269.5
        QCOMPARE(bill.lines.at(2).sgstPaise, 269);
        QCOMPARE(bill.linesTotalPaise, 3560);
        QCOMPARE(bill.taxTotalPaise(), 2 + 3 + 539);
        QCOMPARE(bill.discountTotalPaise(), 100);
        QCOMPARE(bill.roundOffPaise, 40);
        const QList<RateSummary> rates = bill.byRate();
        QCOMPARE(rates.size(), 1);
        QCOMPARE(rates.first().taxablePaise, 8 + 16 + 2992);
        QCOMPARE(rates.first().cgstPaise + rates.first().sgstPaise, 544);
        QCOMPARE(rates.first().igstPaise, 0);
    }

    // Whatever the lines, discounts and settings: the shares add up to the bill's discount, each
    // line's figures to its amount, and the lines to the bill.
    void billLinesAlwaysSumToItsTotal()
    {
        QRandomGenerator random(20261231);
        const QList<int> rates{0, 25, 300, 500, 1200, 1800, 2800, 4000};
        for (int round = 0; round < 2000; ++round) {
            QList<BillLine> lines;
            const int count = 1 + random.bounded(8);
            for (int i = 0; i < count; ++i) {
                Item item = random.bounded(2)
                                ? fixedItem(1 + random.bounded(500000), rates.at(random.bounded(8)), random.bounded(2))
                                : marginItem(random.bounded(5000) / 100.0, rates.at(random.bounded(8)));
                const Discount own = random.bounded(3) == 0 ? Discount::percent(random.bounded(3000)) : Discount();
                lines.append({item, lotAt(random.bounded(100000) / 100.0), 1 + random.bounded(4000) / 1000.0, own});
            }
            const Discount billDiscount =
                random.bounded(2) ? Discount::amount(random.bounded(20000)) : Discount::percent(random.bounded(10001));
            const TaxSettings tax{GstRegistration(random.bounded(3)), u"29"_s, random.bounded(2) ? u"27"_s : QString()};
            const PricedBill bill = priceBill(lines, billDiscount, tax, random.bounded(2));
            qint64 sum = 0;
            qint64 shares = 0;
            for (const PricedLine &l : bill.lines) {
                QCOMPARE(l.amountPaise, l.taxablePaise + l.taxPaise());
                QVERIFY(l.taxablePaise >= 0);
                QVERIFY(l.igstPaise == 0 || l.cgstPaise + l.sgstPaise == 0);
                if (!l.inclusive)
                    QCOMPARE(l.taxablePaise, l.listAmountPaise - l.discountPaise());
                else
                    QCOMPARE(l.amountPaise, l.listAmountPaise - l.discountPaise());
                sum += l.amountPaise;
                shares += l.billDiscountPaise;
            }
            QCOMPARE(sum, bill.linesTotalPaise);
            QCOMPARE(shares, bill.billDiscountPaise);
            QCOMPARE(bill.totalPaise, bill.linesTotalPaise + bill.roundOffPaise);
            QVERIFY(bill.roundOffPaise >= -49 && bill.roundOffPaise <= 50);
        }
    }

    void spread_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<qint64>>("weights");
        QTest::addColumn<QList<qint64>>("parts");
        QTest::newRow("a tie goes to the earlier line") << 1ll << QList<qint64>{10, 10, 10} << QList<qint64>{1, 0, 0};
        QTest::newRow("two over three equal") << 2ll << QList<qint64>{5, 5, 5} << QList<qint64>{1, 1, 0};
        QTest::newRow("all of it") << 3660ll << QList<qint64>{10, 20, 3630} << QList<qint64>{10, 20, 3630};
        QTest::newRow("a line of nothing takes nothing") << 7ll << QList<qint64>{0, 3, 4} << QList<qint64>{0, 3, 4};
        QTest::newRow("nothing to spread over") << 5ll << QList<qint64>{0, 0} << QList<qint64>{0, 0};
    }
    void spread()
    {
        QFETCH(qint64, total);
        QFETCH(QList<qint64>, weights);
        QTEST(spreadByLargestRemainder(total, weights), "parts");
    }

    void belowCost_data()
    {
        QTest::addColumn<Item>("item");
        QTest::addColumn<double>("lotPrice");
        QTest::addColumn<Discount>("discount");
        QTest::addColumn<TaxSettings>("tax");
        QTest::addColumn<bool>("below");
        QTest::newRow("fixed price below the lot's cost")
            << fixedItem(4000, 0, true) << 45.0 << Discount() << unregistered() << true;
        QTest::newRow("fixed price at the lot's cost")
            << fixedItem(4500, 0, true) << 45.0 << Discount() << unregistered() << false;
        // 56.16 less 10 % (5.62) is 50.54, under the lot's 52.
        QTest::newRow("margin less a discount")
            << marginItem(8, 0) << 52.0 << Discount::percent(1000) << unregistered() << true;
        QTest::newRow("margin less a small discount")
            << marginItem(8, 0) << 52.0 << Discount::percent(500) << unregistered() << false;
        // ₹59 including 18 % is ₹50.00 of value: the GST is not the shop's, so ₹51 costs more.
        QTest::newRow("taxable value under cost")
            << fixedItem(5900, 1800, true) << 51.0 << Discount() << regular() << true;
        QTest::newRow("the same shop not registered")
            << fixedItem(5900, 1800, true) << 51.0 << Discount() << unregistered() << false;
    }
    void belowCost()
    {
        QFETCH(Item, item);
        QFETCH(double, lotPrice);
        QFETCH(Discount, discount);
        QFETCH(TaxSettings, tax);
        QTEST(priceLine(item, lotAt(lotPrice), 1.0, discount, tax).isBelowCost(), "below");
    }

    void mrp_data()
    {
        QTest::addColumn<Item>("item");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<Discount>("discount");
        QTest::addColumn<TaxSettings>("tax");
        QTest::addColumn<QString>("error");
        auto withMrp = [](Item item, qint64 mrp) {
            item.mrpPaise = mrp;
            return item;
        };
        QTest::newRow("price above MRP") << withMrp(fixedItem(11200, 0, true), 11000) << 1.0 << Discount()
                                         << unregistered() << u"Toor Dal: ₹112.00 is above its MRP of ₹110.00"_s;
        QTest::newRow("at MRP") << withMrp(fixedItem(11000, 500, true), 11000) << 1.0 << Discount() << regular()
                                << QString();
        // ₹100 + 18 % is ₹118 to pay.
        QTest::newRow("GST on top takes it above") << withMrp(fixedItem(10000, 1800, false), 11000) << 2.0 << Discount()
                                                   << regular() << u"Toor Dal: ₹118.00 is above its MRP of ₹110.00"_s;
        QTest::newRow("a discount brings it under") << withMrp(fixedItem(11200, 0, true), 11000) << 1.0
                                                    << Discount::percent(1000) << unregistered() << QString();
        QTest::newRow("no MRP") << fixedItem(11200, 0, true) << 1.0 << Discount() << unregistered() << QString();
    }
    void mrp()
    {
        QFETCH(Item, item);
        QFETCH(double, quantity);
        QFETCH(Discount, discount);
        QFETCH(TaxSettings, tax);
        QTEST(mrpError(item.name, priceLine(item, lotAt(50), quantity, discount, tax)), "error");
    }

    void discountLimit()
    {
        const Item item = fixedItem(10000, 0, true);
        QVERIFY(priceLine(item, lotAt(50), 1.0, Discount::amount(500), unregistered()).isDiscountWithin(500));
        QVERIFY(!priceLine(item, lotAt(50), 1.0, Discount::amount(501), unregistered()).isDiscountWithin(500));
        // The bill's share counts with the line's own.
        QVERIFY(!priceLine(item, lotAt(50), 1.0, Discount::amount(400), unregistered(), 101).isDiscountWithin(500));
    }

    void discountErrors_data()
    {
        QTest::addColumn<Discount>("discount");
        QTest::addColumn<QString>("error");
        QTest::newRow("none") << Discount() << QString();
        QTest::newRow("the whole line") << Discount::amount(5000) << QString();
        QTest::newRow("more than the line")
            << Discount::amount(5001) << u"A discount cannot be more than the amount of ₹50.00"_s;
        QTest::newRow("all of it in percent") << Discount::percent(10000) << QString();
        QTest::newRow("over 100 %") << Discount::percent(10001) << u"A discount cannot be more than 100 %"_s;
        QTest::newRow("negative") << Discount::amount(-1) << u"A discount cannot be negative"_s;
    }
    void discountErrors()
    {
        QFETCH(Discount, discount);
        QTEST(lineDiscountError(discount, 5000), "error");
    }

    void typedAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("hundredths");
        QTest::newRow("whole") << u"112"_s << std::optional<qint64>(11200);
        QTest::newRow("one place") << u" 112.5 "_s << std::optional<qint64>(11250);
        QTest::newRow("grouped") << u"1,120.05"_s << std::optional<qint64>(112005);
        QTest::newRow("a point alone") << u"3."_s << std::optional<qint64>(300);
        QTest::newRow("a quarter percent") << u"0.25"_s << std::optional<qint64>(25);
        QTest::newRow("three places") << u"1.005"_s << std::optional<qint64>();
        QTest::newRow("negative") << u"-5"_s << std::optional<qint64>();
        QTest::newRow("words") << u"five"_s << std::optional<qint64>();
        QTest::newRow("empty") << QString() << std::optional<qint64>();
    }
    void typedAmounts()
    {
        QFETCH(QString, text);
        QTEST(paiseFromText(text), "hundredths");
        QTEST(hundredthsFromText(text), "hundredths");
        QCOMPARE(paiseText(11250), u"112.50"_s);
        QCOMPARE(paiseText(-40), u"-0.40"_s);
    }

    void rateTexts()
    {
        QCOMPARE(gstRateText(0), u"0 %"_s);
        QCOMPARE(gstRateText(25), u"0.25 %"_s);
        QCOMPARE(gstRateText(250), u"2.5 %"_s);
        QCOMPARE(gstRateText(1800), u"18 %"_s);
        QVERIFY(isKnownGstRateBp(2800));
        QVERIFY(!offeredGstRatesBp().contains(2800));
        QVERIFY(!isKnownGstRateBp(1000));
    }
};

QTEST_GUILESS_MAIN(TstPricing)
#include "tst_pricing.moc"
