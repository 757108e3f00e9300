#include "models/store_error.h"
#include "services/purchase_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Shop
{
    qint64 user = 0;
    qint64 item = 0;
};

Shop openShop(const QString &registration)
{
    return TempStore::sync([registration] {
        Shop shop;
        shop.user = TempStore::insertUser(u"owner"_s, u"Owner"_s, u"super_admin"_s).id;
        TempStore::db().rawInsert(u"INSERT INTO business (id, name, phone, address, authorized_signatory_id, "
                                  "gst_registration) VALUES (1, 'Shop', '1', 'Road', ?, ?)"_s,
                                  {shop.user, registration});
        shop.item = StockFixture::item(u"Toor Dal"_s, u"kg"_s);
        return shop;
    });
}

Purchase buy(const Shop &shop, const QString &date, double price, double quantity, const LotGst &gst)
{
    return TempStore::sync([=] {
        return PurchaseService::instance().addPurchase(shop.user, shop.item, {}, date, {}, price, quantity, {}, gst);
    });
}

LotGst rate(int bp)
{
    return {bp, std::nullopt};
}

} // namespace

class TstInputTax : public QObject
{
    Q_OBJECT

private slots:
    // Lots of December by rate, worked by hand: the rate on quantity × price, the supplier's own
    // amount where typed, an amount without a rate, and a December return of a November lot.
    void monthByRate()
    {
        TempStore store;
        store.open();
        const Shop shop = openShop(u"regular"_s);
        const Purchase a = buy(shop, u"2026-12-01"_s, 100, 10, rate(1800));       // ₹1,000.00: ₹180.00
        buy(shop, u"2026-12-02"_s, 33.335, 3, rate(500));                         // ₹100.01 (100.005): ₹5.00
        buy(shop, u"2026-12-03"_s, 50, 2, {1800, 1801});                          // ₹100.00: ₹18.01 as billed
        buy(shop, u"2026-12-04"_s, 25, 4, {std::nullopt, 1200});                  // ₹100.00: ₹12.00, no rate
        buy(shop, u"2026-12-31"_s, 10, 5, rate(0));                               // ₹50.00 at 0 %
        buy(shop, u"2026-12-05"_s, 9, 9, {});                                     // no GST recorded
        const Purchase november = buy(shop, u"2026-11-30"_s, 20, 10, rate(1800)); // ₹36.00
        buy(shop, u"2027-01-01"_s, 10, 10, rate(1800));
        TempStore::sync([&] {
            TempStore::db().rawInsert(u"INSERT INTO purchase_returns (purchase_id, item_id, return_qty, return_date, "
                                      "returned_by, created_at) VALUES (?, ?, 2.5, '2026-12-10', ?, 't')"_s,
                                      {november.id, shop.item, shop.user});
        });
        QCOMPARE(a.purchasePrice, 100.0);
        QCOMPARE(a.gstPaise, std::optional<qint64>(18000));

        const QList<InputTaxRow> rows =
            TempStore::sync([] { return PurchaseService::instance().inputTaxByRate(u"2026-12"_s); });
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].taxRateBp, std::optional<int>(0));
        QCOMPARE(rows[0].taxablePaise, 5000);
        QCOMPARE(rows[0].taxPaise, 0);
        QCOMPARE(rows[1].taxRateBp, std::optional<int>(500));
        QCOMPARE(rows[1].taxablePaise, 10001);
        QCOMPARE(rows[1].taxPaise, 500);
        // 1,000.00 + 100.00 − 2.5 × 20.00; 180.00 + 18.01 − 36.00 × 2.5 / 10.
        QCOMPARE(rows[2].taxRateBp, std::optional<int>(1800));
        QCOMPARE(rows[2].taxablePaise, 105000);
        QCOMPARE(rows[2].taxPaise, 18901);
        QCOMPARE(rows[2].lots, 2);
        QCOMPARE(rows[3].taxRateBp, std::optional<int>());
        QCOMPARE(rows[3].taxablePaise, 10000);
        QCOMPARE(rows[3].taxPaise, 1200);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("registration");
        QTest::addColumn<int>("rateBp");
        QTest::addColumn<qint64>("paise");
        QTest::addColumn<QString>("error");
        const QString notRegular = u"Only a shop registered for GST (Regular) records the GST paid on a purchase"_s;
        QTest::newRow("not registered") << u"none"_s << 1800 << qint64(-1) << notRegular;
        QTest::newRow("composition") << u"composition"_s << -1 << qint64(500) << notRegular;
        QTest::newRow("no such rate") << u"regular"_s << 700 << qint64(-1) << u"7 % is not a GST rate"_s;
        QTest::newRow("below zero") << u"regular"_s << -1 << qint64(-5) << u"The GST paid cannot be less than zero"_s;
    }
    void refused()
    {
        QFETCH(QString, registration);
        QFETCH(int, rateBp);
        QFETCH(qint64, paise);
        QFETCH(QString, error);
        TempStore store;
        store.open();
        const Shop shop = openShop(registration);
        LotGst gst;
        if (rateBp >= 0)
            gst.rateBp = rateBp;
        if (paise != -1)
            gst.paise = paise;
        QString message;
        try {
            buy(shop, u"2026-12-01"_s, 10, 1, gst);
        } catch (const StoreError &e) {
            message = e.message();
        }
        QCOMPARE(message, error);
        QCOMPARE(TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM purchases"_s).toInt(); }),
                 0);
    }

    // A shop without GST records its lots as before.
    void notRegisteredBuysAsBefore()
    {
        TempStore store;
        store.open();
        const Shop shop = openShop(u"none"_s);
        const Purchase lot = buy(shop, u"2026-12-01"_s, 10, 1, {});
        QCOMPARE(lot.gstPaise, std::optional<qint64>());
        QVERIFY(TempStore::sync([] { return PurchaseService::instance().inputTaxByRate(u"2026-12"_s); }).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstInputTax)
#include "tst_input_tax.moc"
