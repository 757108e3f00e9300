// The sale write prices every line by the pricing rule, whoever calls: figures worked by hand.
#include "models/pricing.h"
#include "models/sale.h"
#include "models/sale_log.h"
#include "services/database_service.h"
#include "services/sale_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"
#include "utils/money.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A Regular shop in Karnataka (29) that rounds its bills, three MRP items priced including GST,
// an admin, an operator and a buyer of another state registered for GST.
struct GstShop
{
    TempStore store;
    qint64 admin = 0, operatorId = 0, buyer = 0;
    qint64 dal = 0, soap = 0, tea = 0;
    qint64 dalLot = 0, soapLot = 0, teaLot = 0;

    explicit GstShop(bool registered = true)
    {
        store.open();
        TempStore::sync([&, registered] {
            admin = TempStore::insertUser(u"asha"_s, u"Asha"_s, u"admin"_s).id;
            operatorId = TempStore::insertUser(u"ravi"_s, u"Ravi"_s, u"shop_operator"_s).id;
            auto &db = TempStore::db();
            db.insert(u"business"_s, {{u"id"_s, 1},
                                      {u"name"_s, u"Shop"_s},
                                      {u"phone"_s, u"1"_s},
                                      {u"address"_s, u"x"_s},
                                      {u"authorized_signatory_id"_s, admin},
                                      {u"gst_registration"_s, registered ? u"regular"_s : u"none"_s},
                                      {u"gstin"_s, registered ? QVariant(u"29AABCU9603R1ZM"_s) : QVariant()},
                                      {u"state"_s, u"29"_s},
                                      {u"prices_include_gst"_s, 1},
                                      {u"round_to_rupee"_s, registered ? 1 : 0}});
            buyer = db.insert(u"buyers"_s, {{u"name"_s, u"Mehta Traders"_s},
                                            {u"created_at"_s, u"t"_s},
                                            {u"gstin"_s, u"27AAPFU0939F1ZV"_s},
                                            {u"state"_s, u"27"_s}});
            const auto item = [&](const QString &name, qint64 pricePaise, qint64 mrpPaise, int rateBp) {
                const qint64 id = StockFixture::item(name, u"Nos"_s, 10.0);
                db.rawUpdate(u"UPDATE items SET price_mode = 'fixed', fixed_price_paise = ?, mrp_paise = ?, "
                             "gst_rate_bp = ?, price_includes_gst = 1, hsn = '0713' WHERE id = ?"_s,
                             {pricePaise, mrpPaise, rateBp, id});
                return id;
            };
            dal = item(u"Toor Dal"_s, 11000, 11000, 500);
            soap = item(u"Soap"_s, 5000, 5500, 1800);
            tea = item(u"Tea"_s, 23600, 25000, 1800);
            dalLot = StockFixture::purchase(dal, 100, 50.0);
            soapLot = StockFixture::purchase(soap, 100, 30.0);
            teaLot = StockFixture::purchase(tea, 100, 150.0);
        });
    }

    // A line as the till makes it: the rule's price and the lot's cost, as stored.
    SaleLineItem line(qint64 item, qint64 lot, double qty, Discount discount = {}) const
    {
        return TempStore::sync([=] {
            const double cost =
                TempStore::db().scalar(u"SELECT purchase_price FROM purchases WHERE id = ?"_s, {lot}).toDouble();
            const double price =
                TempStore::db().scalar(u"SELECT fixed_price_paise FROM items WHERE id = ?"_s, {item}).toLongLong() /
                100.0;
            return SaleLineItem(item, lot, qty, price, cost, 10.0, discount);
        });
    }

    // The bill of the cases: 2 Toor Dal less 10 %, 3 Soap, 1 Tea, and ₹20.40 off the bill.
    QList<SaleLineItem> bill() const
    {
        return {line(dal, dalLot, 2, Discount::percent(1000)), line(soap, soapLot, 3), line(tea, teaLot, 1)};
    }

    // Sells and gives back the refusal, or nothing.
    QString sell(const QList<SaleLineItem> &lines, qint64 seller, qint64 paidPaise, Discount billDiscount = {},
                 std::optional<qint64> signer = std::nullopt, std::optional<qint64> to = std::nullopt) const
    {
        return TempStore::sync([=] {
            try {
                SaleService::instance().addSaleTransaction(to, {}, lines, {}, u"2026-12-14"_s, seller,
                                                           {{{PaymentMode::Upi, fromPaise(paidPaise)}}, std::nullopt},
                                                           false, billDiscount, signer);
                return QString();
            } catch (const StoreError &e) {
                return e.message();
            }
        });
    }
};

qint64 scalar(const QString &sql, const QVariantList &args = {})
{
    return TempStore::sync([=] { return TempStore::db().scalar(sql, args).toLongLong(); });
}

} // namespace

class TstSalePricing : public QObject
{
    Q_OBJECT

private slots:
    // Worked by hand. Lists 220.00 (less 10 %: 198.00), 150.00, 236.00; ₹20.40 off the bill
    // spread by 198 : 150 : 236 as 6.92, 5.24, 8.24 (largest remainders to Soap, then Dal);
    // nets 191.08, 144.76, 227.76 including GST: taxable 191.08 × 100/105 = 181.98 (tax 9.10),
    // 144.76 × 100/118 = 122.68 (22.08), 227.76 × 100/118 = 193.02 (34.74); 563.60 rounds to
    // 564.00 with a round-off of +0.40.
    void taxInvoiceFigures_data()
    {
        QTest::addColumn<bool>("toBuyer");
        QTest::addColumn<QString>("lines"); // discount:share:taxable:cgst:sgst:igst:amount per line
        QTest::newRow("another state: IGST")
            << true << u"2200:692:18198:0:0:910:19108 0:524:12268:0:0:2208:14476 0:824:19302:0:0:3474:22776"_s;
        QTest::newRow("within the state: CGST and SGST")
            << false << u"2200:692:18198:455:455:0:19108 0:524:12268:1104:1104:0:14476 0:824:19302:1737:1737:0:22776"_s;
    }
    void taxInvoiceFigures()
    {
        QFETCH(bool, toBuyer);
        QFETCH(QString, lines);
        GstShop shop;
        const std::optional<qint64> buyer = toBuyer ? std::optional(shop.buyer) : std::nullopt;
        QCOMPARE(shop.sell(shop.bill(), shop.admin, 56400, Discount::amount(2040), std::nullopt, buyer), QString());
        QStringList stored;
        TempStore::sync([&] {
            TempStore::db().forEachStep(
                u"SELECT discount_paise, bill_discount_paise, taxable_paise, cgst_paise, sgst_paise, igst_paise, "
                "amount_paise FROM sales ORDER BY id"_s,
                {}, [&](const StepRow &q) {
                    QStringList f;
                    for (int c = 0; c < 7; ++c)
                        f << QString::number(q.integer(c));
                    stored << f.join(u':');
                });
        });
        QCOMPARE(stored.join(u' '), lines);
        QCOMPARE(scalar(u"SELECT round_off_paise FROM sales ORDER BY id LIMIT 1"_s), 40);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM sales WHERE round_off_paise IS NOT NULL"_s), 1);
        QCOMPARE(scalar(u"SELECT COUNT(DISTINCT place_of_supply) FROM sales WHERE place_of_supply = ?"_s,
                        {toBuyer ? u"27"_s : u"29"_s}),
                 1);
        // The lines and the round-off are what was paid, in the log as in the store.
        QCOMPARE(scalar(u"SELECT SUM(amount_paise) + SUM(COALESCE(round_off_paise, 0)) FROM sales"_s), 56400);
        const QList<SaleTransaction> log = TempStore::sync([] {
            SaleLogNames names;
            return SaleService::instance().readSalesLogTransactions(u"2026-12-14"_s, u"2026-12-14"_s, names);
        });
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().totalPaise, 56400);
        QCOMPARE(log.first().billDiscountPaise, 2040);
        QCOMPARE(log.first().lineDiscountPaise, 2200);
        // A paisa short of the round-off is refused.
        QCOMPARE(shop.sell(shop.bill(), shop.admin, 56360, Discount::amount(2040)),
                 u"The payment of ₹563.60 does not add up to the total of ₹564.00"_s);
    }

    // The rule holds whoever calls: the price, the MRP, the operators' limit and the cost.
    void refusals_data()
    {
        QTest::addColumn<QString>("setup"); // run on the store before the sale
        QTest::addColumn<int>("caseNo");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a caller's price") << QString() << 0 << u"The price of Toor Dal changed; add the line again"_s;
        QTest::newRow("above the MRP") << u"UPDATE items SET fixed_price_paise = 11200 WHERE name = 'Toor Dal'"_s << 1
                                       << u"Toor Dal: ₹112.00 is above its MRP of ₹110.00"_s;
        QTest::newRow("an operator over the limit")
            << QString() << 2 << u"Toor Dal: a discount above 5 % needs an admin's signature"_s;
        QTest::newRow("signed by an admin") << QString() << 3 << QString();
        QTest::newRow("signed by an operator") << QString() << 4 << u"Only an admin can sign for this sale"_s;
        QTest::newRow("an operator below cost") << u"UPDATE purchases SET purchase_price = 49 WHERE item_id = "
                                                   "(SELECT id FROM items WHERE name = 'Soap')"_s
                                                << 5 << u"Soap is sold below its cost; an admin must sign for it"_s;
        QTest::newRow("an operator within the limit") << QString() << 6 << QString();
    }
    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(int, caseNo);
        QFETCH(QString, refusal);
        GstShop shop;
        if (!setup.isEmpty())
            TempStore::sync([&] { TempStore::db().rawUpdate(setup, {}); });
        QString outcome;
        switch (caseNo) {
        case 0: {
            SaleLineItem wrong = shop.line(shop.dal, shop.dalLot, 1);
            wrong.salePricePerUnit = 100.0;
            outcome = shop.sell({wrong}, shop.admin, 10000);
            break;
        }
        case 1:
            outcome = shop.sell({shop.line(shop.dal, shop.dalLot, 1)}, shop.admin, 11200);
            break;
        case 2:
            outcome = shop.sell(shop.bill(), shop.operatorId, 56400, Discount::amount(2040));
            break;
        case 3:
            outcome = shop.sell(shop.bill(), shop.operatorId, 56400, Discount::amount(2040), shop.admin);
            // Only the lines past the limit carry the admin's name.
            QCOMPARE(scalar(u"SELECT COUNT(*) FROM sales WHERE signed_by = ?"_s, {shop.admin}), 1);
            break;
        case 4:
            outcome = shop.sell(shop.bill(), shop.operatorId, 56400, Discount::amount(2040), shop.operatorId);
            break;
        case 5:
            outcome = shop.sell({shop.line(shop.soap, shop.soapLot, 1)}, shop.operatorId, 5000);
            break;
        case 6:
            // 3 % of 150.00 is 4.50: within the operators' 5 %; 145.50 rounds to 146.00.
            outcome =
                shop.sell({shop.line(shop.soap, shop.soapLot, 3, Discount::percent(300))}, shop.operatorId, 14600);
            break;
        }
        QCOMPARE(outcome, refusal);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM sales"_s), refusal.isEmpty() ? (caseNo == 6 ? 1 : 3) : 0);
    }

    // A shop not registered, selling by margin without a discount, keeps the figures it had:
    // amount = quantity × rate rounded to paise once, no tax, no round-off.
    void notRegisteredKeepsItsFigures()
    {
        GstShop shop(false);
        const auto [rice, lot] = TempStore::sync([] {
            const qint64 i = StockFixture::item(u"Rice"_s, u"Kg"_s, 16.67);
            return std::pair{i, StockFixture::purchase(i, 100, 33.3333)};
        });
        const double rate = 33.3333 * (1 + 16.67 / 100); // 38.88895…
        QCOMPARE(shop.sell({SaleLineItem(rice, lot, 1.5, rate, 33.3333, 16.67)}, shop.operatorId,
                           lineAmountPaise(1.5, rate)),
                 QString());
        QCOMPARE(lineAmountPaise(1.5, rate), 5833);
        QCOMPARE(scalar(u"SELECT amount_paise FROM sales"_s), 5833);
        QCOMPARE(scalar(u"SELECT taxable_paise FROM sales"_s), 5833);
        QCOMPARE(scalar(u"SELECT COUNT(*) FROM sales WHERE tax_rate_bp IS NULL AND cgst_paise IS NULL "
                        "AND igst_paise IS NULL AND round_off_paise = 0"_s),
                 1);
    }
};

QTEST_GUILESS_MAIN(TstSalePricing)
#include "tst_sale_pricing.moc"
