#include "models/barcode.h"
#include "models/item_code.h"
#include "services/catalog_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

ItemFields fields(const QString &name, const QString &unit = u"Nos"_s, const QString &code = {}, double margin = 12.5)
{
    ItemFields f;
    f.name = name;
    f.unit = unit;
    f.code = code;
    f.profitMargin = margin;
    return f;
}

QString refusal(const std::function<void()> &write)
{
    try {
        TempStore::sync(write);
    } catch (const StoreError &e) {
        return e.message();
    }
    return {};
}

} // namespace

class TstItemCodes : public QObject
{
    Q_OBJECT

private slots:
    // Worked by hand: weights 1 and 3 from the left of an EAN-13's first twelve (3 and 1 of a
    // UPC-A's eleven), the digit that makes the sum a multiple of 10.
    void checkDigit_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("check");
        QTest::newRow("EAN-13, sum 89") << u"400638133393"_s << 1;
        QTest::newRow("EAN-13, sum 130") << u"890123456789"_s << 0;
        QTest::newRow("UPC-A, sum 58") << u"03600029145"_s << 2;
        QTest::newRow("in-store serial 1, sum 5") << u"200000000001"_s << 5;
        QTest::newRow("in-store serial 42, sum 12") << u"200000000042"_s << 8;
        QTest::newRow("not digits") << u"89012345678A"_s << -1;
    }
    void checkDigit()
    {
        QFETCH(QString, digits);
        QFETCH(int, check);
        QCOMPARE(gtinCheckDigit(digits), check);
    }

    void inStoreCodes()
    {
        QCOMPARE(inStoreCode(1), u"2000000000015"_s);
        QCOMPARE(inStoreCode(42), u"2000000000428"_s);
        QCOMPARE(barcodeError(inStoreCode(987654321)), QString());
    }

    void barcodeErrors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("EAN-13 right") << u"8901234567890"_s << QString();
        QTest::newRow("EAN-13 wrong") << u"8901234567891"_s << u"8901234567891 is not a valid barcode: check digit"_s;
        QTest::newRow("typed with blanks")
            << u" 8901234567891 "_s << u"8901234567891 is not a valid barcode: check digit"_s;
        QTest::newRow("UPC-A right") << u"036000291452"_s << QString();
        QTest::newRow("UPC-A wrong") << u"036000291453"_s << u"036000291453 is not a valid barcode: check digit"_s;
        QTest::newRow("shop's own code") << u"RICE-5"_s << QString();
        QTest::newRow("Code 128 digits of another length") << u"12345678901234"_s << QString();
    }
    void barcodeErrors()
    {
        QFETCH(QString, code);
        QFETCH(QString, error);
        QCOMPARE(::barcodeError(code), error);
    }

    // Worked by hand: 2 00042 01250 and 2 00042 04500 sum to 32 and 39 with weights 3 and 1.
    void weighedCodes_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("item");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("error");
        const int weight = int(WeighedCode::Kind::Weight);
        const int price = int(WeighedCode::Kind::Price);
        QTest::newRow("weight 1250 g") << u"2 IIIII WWWWW C"_s << u"200042012508"_s << true << weight << u"00042"_s
                                       << qint64(1250) << QString();
        QTest::newRow("price ₹45.00") << u"2 IIIII PPPPP C"_s << u"200042045001"_s << true << price << u"00042"_s
                                      << qint64(4500) << QString();
        QTest::newRow("two-digit prefix")
            << u"21 IIII WWWWW C"_s << u"210042012507"_s << true << weight << u"0042"_s << qint64(1250) << QString();
        QTest::newRow("EAN-13 length") << u"20 IIIII WWWWW C"_s << u"2000042012502"_s << true << weight << u"00042"_s
                                       << qint64(1250) << QString();
        QTest::newRow("wrong check digit") << u"2 IIIII WWWWW C"_s << u"200042012509"_s << false << weight << QString()
                                           << qint64(0) << u"200042012509 is not a valid barcode: check digit"_s;
        QTest::newRow("another prefix") << u"2 IIIII WWWWW C"_s << u"890123456789"_s << false << weight << QString()
                                        << qint64(0) << QString();
        QTest::newRow("another length") << u"2 IIIII WWWWW C"_s << u"2000420125008"_s << false << weight << QString()
                                        << qint64(0) << QString();
    }
    void weighedCodes()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, code);
        QFETCH(bool, matches);
        QFETCH(int, kind);
        QFETCH(QString, item);
        QFETCH(qint64, value);
        QFETCH(QString, error);
        const auto parsed = WeighedPattern::parse(pattern);
        QVERIFY(parsed);
        QString checkError;
        const auto read = parsed->read(code, &checkError);
        QCOMPARE(bool(read), matches);
        QCOMPARE(checkError, error);
        if (!read)
            return;
        QCOMPARE(int(read->kind), kind);
        QCOMPARE(read->itemCode, item);
        QCOMPARE(read->value, value);
        QCOMPARE(parsed->make(item, value), std::optional<QString>(code));
    }

    void patternErrors_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("valid");
        QTest::newRow("none") << QString() << true;
        QTest::newRow("weight") << u"2 IIIII WWWWW C"_s << true;
        QTest::newRow("price") << u"2 IIIII PPPPP C"_s << true;
        QTest::newRow("EAN-13 length") << u"20 IIIII WWWWW C"_s << true;
        QTest::newRow("no check digit") << u"2 IIIII WWWWW"_s << false;
        QTest::newRow("no prefix") << u"IIIIII WWWWW C"_s << false;
        QTest::newRow("other letters") << u"2 IIIII XXXXX C"_s << false;
        QTest::newRow("eleven places") << u"2 IIII WWWW C"_s << false;
        QTest::newRow("fourteen places") << u"20 IIIIII WWWWW C"_s << false;
        QTest::newRow("weight and price") << u"2 IIII WWW PP C"_s << false;
        QTest::newRow("no item") << u"2 WWWWWWWWWW C"_s << false;
    }
    void patternErrors()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, valid);
        QCOMPARE(WeighedPattern::error(pattern).isEmpty(), valid);
    }

    void quantities_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<double>("quantity");
        QTest::newRow("1250 g in kg") << qint64(1250) << u"kg"_s << qint64(0) << 1.25;
        QTest::newRow("1250 g in g") << qint64(1250) << u"g"_s << qint64(0) << 1250.0;
        QTest::newRow("₹45 at ₹45.00") << qint64(4500) << QString() << qint64(4500) << 1.0;
        QTest::newRow("₹20 at ₹80.00") << qint64(2000) << QString() << qint64(8000) << 0.25;
        QTest::newRow("₹10 at ₹30.00, to grams") << qint64(1000) << QString() << qint64(3000) << 0.333;
    }
    void quantities()
    {
        QFETCH(qint64, value);
        QFETCH(QString, unit);
        QFETCH(qint64, rate);
        QFETCH(double, quantity);
        const std::optional<double> got = unit.isEmpty() ? quantityOfPrice(value, rate) : quantityOfGrams(value, unit);
        QVERIFY(got);
        QCOMPARE(*got, quantity);
        QVERIFY(!quantityOfGrams(1250, u"Nos"_s));
        QVERIFY(!quantityOfPrice(1000, 0));
    }

    void packTexts()
    {
        QCOMPARE(itemCodeText(u"8901234500012"_s, 1, u"Nos"_s), u"8901234500012 → 1 Nos"_s);
        QCOMPARE(itemCodeText(u"8901234500029"_s, 12, u"Nos"_s), u"8901234500029 → box of 12"_s);
        QCOMPARE(packText(5, u"kg"_s), u"box of 5 kg"_s);
    }

    // Codes are unique across the items' own codes and their further codes whatever their case;
    // a wrong check digit is refused by the store whoever writes.
    void codesStayUnique()
    {
        TempStore store;
        store.open();
        auto &catalog = CatalogService::instance();
        const Item tea = TempStore::sync([&] { return catalog.createItem(fields(u"Tea"_s, u"Nos"_s, u"tea-1"_s)); });
        const Item salt = TempStore::sync([&] { return catalog.createItem(fields(u"Salt"_s)); });
        const ItemCode box = TempStore::sync([&] { return catalog.addItemCode(tea.id, u"8901234500026"_s, 12); });
        QCOMPARE(box.packQty, 12.0);
        QCOMPARE(refusal([&] { catalog.addItemCode(salt.id, u"TEA-1"_s, 1); }),
                 u"The code TEA-1 is already used by Tea"_s);
        QCOMPARE(refusal([&] { catalog.addItemCode(salt.id, u"8901234500026"_s, 6); }),
                 u"The code 8901234500026 is already used by Tea"_s);
        QCOMPARE(refusal([&] { catalog.updateItem(salt.id, fields(u"Salt"_s, u"Nos"_s, u"8901234500026"_s)); }),
                 u"The code 8901234500026 is already used by Tea"_s);
        QCOMPARE(refusal([&] { catalog.addItemCode(salt.id, u"8901234567891"_s, 1); }),
                 u"8901234567891 is not a valid barcode: check digit"_s);
        QCOMPARE(refusal([&] { catalog.createItem(fields(u"Sugar"_s, u"Nos"_s, u"8901234567891"_s)); }),
                 u"8901234567891 is not a valid barcode: check digit"_s);
        QCOMPARE(refusal([&] { catalog.addItemCode(salt.id, u"8901234500036"_s, 0); }), u"A pack holds more than 0"_s);
        QCOMPARE(TempStore::sync([&] { return catalog.getItemCodes(); }).size(), 1);
        TempStore::sync([&] { catalog.removeItemCode(box.id); });
        TempStore::sync([&] { catalog.addItemCode(salt.id, u"8901234500026"_s, 6); });
    }

    // Ten items without a code get ten codes of the shop's serials, a taken one passed over; an
    // item that has a code keeps it; the serial goes on from where it stopped.
    void makeCodes()
    {
        TempStore store;
        store.open();
        auto &catalog = CatalogService::instance();
        QList<qint64> ids;
        for (int i = 0; i < 10; ++i)
            ids.append(TempStore::sync([&] { return catalog.createItem(fields(u"Item %1"_s.arg(i))).id; }));
        // Serial 2's code is on a pack already.
        TempStore::sync([&] { catalog.addItemCode(ids.first(), inStoreCode(2), 6); });
        const qint64 coded =
            TempStore::sync([&] { return catalog.createItem(fields(u"Coded"_s, u"Nos"_s, u"8901234567890"_s)).id; });
        const QList<Item> made = TempStore::sync([&] { return catalog.makeCodes(ids + QList<qint64>{coded}); });
        QCOMPARE(made.size(), 10);
        QSet<QString> codes;
        for (const Item &item : made) {
            QCOMPARE(barcodeError(item.code), QString());
            QVERIFY(item.code.startsWith(u'2'));
            codes.insert(item.code);
        }
        QCOMPARE(codes.size(), 10);
        QVERIFY(!codes.contains(inStoreCode(2)));
        QCOMPARE(made.first().code, inStoreCode(1));
        QCOMPARE(made.last().code, inStoreCode(11));
        const qint64 another = TempStore::sync([&] { return catalog.createItem(fields(u"Later"_s)).id; });
        QCOMPARE(TempStore::sync([&] { return catalog.makeCodes({another}); }).first().code, inStoreCode(12));
        QCOMPARE(TempStore::sync([&] { return catalog.makeCodes({coded}); }).size(), 0);
    }

    // What a scan adds: 1 of the main code, a pack of a further code, a weight in the item's
    // unit, the quantity a price buys at the selling price; refusals say why.
    void lookup_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("item");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("error");
        const QString weight = u"2 IIIII WWWWW C"_s;
        const QString price = u"2 IIIII PPPPP C"_s;
        QTest::newRow("main code, other case") << weight << u"tea-1"_s << u"Tea"_s << 1.0 << QString();
        QTest::newRow("pack code") << weight << u"8901234500026"_s << u"Tea"_s << 12.0 << QString();
        QTest::newRow("1250 g of a kg item") << weight << u"200042012508"_s << u"Rice"_s << 1.25 << QString();
        QTest::newRow("1250 g of a g item") << weight << u"200043012507"_s << u"Saffron"_s << 1250.0 << QString();
        QTest::newRow("weight of a Nos item")
            << weight << u"200044012506"_s << QString() << 0.0 << u"Candle is sold by Nos, not by weight"_s;
        // Rice: its latest open lot at ₹40 by 12.5 % is ₹45.00 a kg; ₹112.50 buys 2.5 kg.
        QTest::newRow("₹112.50 of rice") << price << u"200042112505"_s << u"Rice"_s << 2.5 << QString();
        // Saffron has a fixed price of ₹80.00 a g.
        QTest::newRow("₹20 of saffron") << price << u"200043020007"_s << u"Saffron"_s << 0.25 << QString();
        QTest::newRow("wrong check digit")
            << weight << u"200042012509"_s << QString() << 0.0 << u"200042012509 is not a valid barcode: check digit"_s;
        QTest::newRow("unknown EAN-13, wrong check digit") << weight << u"8901234567891"_s << QString() << 0.0
                                                           << u"8901234567891 is not a valid barcode: check digit"_s;
        QTest::newRow("no such item") << weight << u"200099012506"_s << QString() << 0.0
                                      << u"No item with code 00099"_s;
        QTest::newRow("no pattern set") << QString() << u"200042012508"_s << QString() << 0.0
                                        << u"No item with code 200042012508"_s;
    }
    void lookup()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, code);
        QFETCH(QString, item);
        QFETCH(double, quantity);
        QFETCH(QString, error);
        TempStore store;
        store.open();
        auto &catalog = CatalogService::instance();
        TempStore::sync([&] {
            TempStore::insertUser(u"meera"_s, u"Meera"_s, u"admin"_s);
            const Item tea = catalog.createItem(fields(u"Tea"_s, u"Nos"_s, u"TEA-1"_s));
            catalog.addItemCode(tea.id, u"8901234500026"_s, 12);
            const Item rice = catalog.createItem(fields(u"Rice"_s, u"kg"_s, u"00042"_s));
            StockFixture::purchase(rice.id, 10, 36.0, u"2025-02-01"_s);
            StockFixture::purchase(rice.id, 10, 40.0, u"2025-03-01"_s);
            StockFixture::purchase(rice.id, 10, 50.0, u"2025-04-01"_s, 0, true);
            const Item saffron = catalog.createItem(fields(u"Saffron"_s, u"g"_s, u"43"_s));
            TempStore::db().rawUpdate(u"UPDATE items SET price_mode = 'fixed', fixed_price_paise = 8000 WHERE id = ?"_s,
                                      {saffron.id});
            catalog.createItem(fields(u"Candle"_s, u"Nos"_s, u"00044"_s));
            if (!pattern.isEmpty())
                catalog.setWeighedPattern(pattern);
        });
        const ScannedCode scanned = TempStore::sync([&] { return catalog.lookupCode(code); });
        QCOMPARE(scanned.error, error);
        QCOMPARE(scanned.found(), error.isEmpty());
        if (!scanned.found())
            return;
        QCOMPARE(scanned.item.name, item);
        QCOMPARE(scanned.quantity, quantity);
    }

    // A label's price: the fixed price when the item has one, else its latest open lot's by margin.
    void labelRecords()
    {
        TempStore store;
        store.open();
        auto &catalog = CatalogService::instance();
        const auto [rice, saffron, lot] = TempStore::sync([&] {
            TempStore::insertUser(u"meera"_s, u"Meera"_s, u"admin"_s);
            const Item r = catalog.createItem(fields(u"Rice"_s, u"kg"_s, u"00042"_s));
            const qint64 l = StockFixture::purchase(r.id, 10, 40.0, u"2025-03-01"_s);
            TempStore::db().rawUpdate(u"UPDATE purchases SET expiry_date = '2027-03-12' WHERE id = ?"_s, {l});
            const Item s = catalog.createItem(fields(u"Saffron"_s, u"g"_s));
            TempStore::db().rawUpdate(
                u"UPDATE items SET price_mode = 'fixed', fixed_price_paise = 8000, mrp_paise = 9000 WHERE id = ?"_s,
                {s.id});
            return std::tuple{r.id, s.id, l};
        });
        const QList<LabelRequest> requests{{rice, 2, lot}, {saffron, 1, std::nullopt}};
        const QList<LabelRecord> labels = TempStore::sync([&] { return catalog.labelRecords(requests); });
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels.at(0).pricePaise, std::optional<qint64>(4500));
        QCOMPARE(labels.at(0).useBy, u"2027-03-12"_s);
        QCOMPARE(labels.at(0).mrpPaise, std::nullopt);
        QCOMPARE(labels.at(2).pricePaise, std::optional<qint64>(8000));
        QCOMPARE(labels.at(2).mrpPaise, std::optional<qint64>(9000));
        QCOMPARE(labels.at(2).useBy, QString());
    }
};

QTEST_GUILESS_MAIN(TstItemCodes)
#include "tst_item_codes.moc"
