#include "services/business_service.h"
#include "services/buyer_service.h"
#include "services/catalog_service.h"
#include "support/temp_store.h"
#include "utils/csv_utils.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString refusal(const std::function<void()> &fn)
{
    try {
        TempStore::sync(fn);
    } catch (const StoreError &e) {
        return e.message();
    }
    return {};
}

ItemFields dal()
{
    ItemFields f;
    f.name = u"Toor Dal"_s;
    f.unit = u"kg"_s;
    f.profitMargin = 8;
    f.priceMode = PriceMode::Fixed;
    f.fixedPricePaise = 11000;
    f.mrpPaise = 11200;
    f.hsn = u" 0713 "_s;
    f.gstRateBp = 500;
    f.priceIncludesGst = true;
    return f;
}

Item storedItem(qint64 id)
{
    return TempStore::sync(
        [id] { return Item::fromMap(TempStore::db().query(u"items"_s, u"id = ?"_s, {id}).first()); });
}

} // namespace

class TstTaxFields : public QObject
{
    Q_OBJECT

private slots:
    void itemKeepsItsPriceAndTax()
    {
        TempStore store;
        store.open();
        const qint64 id = TempStore::sync([] { return CatalogService::instance().createItem(dal()).id; });
        Item item = storedItem(id);
        QCOMPARE(item.priceMode, PriceMode::Fixed);
        QCOMPARE(item.fixedPricePaise, std::optional<qint64>(11000));
        QCOMPARE(item.mrpPaise, std::optional<qint64>(11200));
        QCOMPARE(item.hsn, u"0713"_s);
        QCOMPARE(item.gstRateBp, 500);
        QVERIFY(item.priceIncludesGst);

        ItemFields byMargin = dal();
        byMargin.priceMode = PriceMode::ByMargin;
        byMargin.fixedPricePaise.reset();
        byMargin.mrpPaise.reset();
        byMargin.hsn.clear();
        byMargin.gstRateBp = 1800;
        TempStore::sync([id, byMargin] { CatalogService::instance().updateItem(id, byMargin); });
        item = storedItem(id);
        QCOMPARE(item.priceMode, PriceMode::ByMargin);
        QVERIFY(!item.fixedPricePaise && !item.mrpPaise);
        QCOMPARE(item.hsn, QString());
        QCOMPARE(item.gstRateBp, 1800);
    }

    void itemPricingRefusals_data()
    {
        QTest::addColumn<ItemFields>("fields");
        QTest::addColumn<QString>("error");
        ItemFields f = dal();
        f.fixedPricePaise.reset();
        QTest::newRow("fixed without a price") << f << u"A fixed price needs a price above ₹0.00"_s;
        f = dal();
        f.mrpPaise = 0;
        QTest::newRow("MRP of nothing") << f << u"An MRP must be above ₹0.00"_s;
        f = dal();
        f.hsn = u"07133"_s;
        QTest::newRow("HSN of five digits") << f << u"An HSN code has 4, 6 or 8 digits"_s;
        f = dal();
        f.hsn = u"07A3"_s;
        QTest::newRow("HSN with a letter") << f << u"An HSN code has 4, 6 or 8 digits"_s;
        f = dal();
        f.gstRateBp = 1200;
        QTest::newRow("12 % is no longer given") << f << u"GST is charged at 0, 0.25, 3, 5, 18 or 40 %"_s;
        f = dal();
        f.fixedPricePaise = 11300;
        QTest::newRow("price above MRP") << f << u"Toor Dal: ₹113.00 is above its MRP of ₹112.00"_s;
    }
    void itemPricingRefusals()
    {
        QFETCH(ItemFields, fields);
        TempStore store;
        store.open();
        QTEST(refusal([fields] { CatalogService::instance().createItem(fields); }), "error");
        QCOMPARE(TempStore::sync([] { return CatalogService::instance().getItems().size(); }), 0);
    }

    void importCarriesPrices()
    {
        TempStore store;
        store.open();
        NewItem row;
        row.name = u"Ghee"_s;
        row.unit = u"lt"_s;
        row.priceMode = PriceMode::Fixed;
        row.fixedPricePaise = 65000;
        row.mrpPaise = 65000;
        row.hsn = u"0405"_s;
        row.gstRateBp = 1200; // refused: the row is skipped, the others kept
        NewItem good = row;
        good.name = u"Butter"_s;
        good.gstRateBp = 500;
        const ImportResult result = TempStore::sync([row, good] {
            return CatalogService::instance().importItems({row, good});
        });
        QCOMPARE(result.added, 1);
        QCOMPARE(result.skipped, 1);
        const QList<Item> items = TempStore::sync([] { return CatalogService::instance().getItems(); });
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().fixedPricePaise, std::optional<qint64>(65000));
        QCOMPARE(items.first().hsn, u"0405"_s);
        QCOMPARE(items.first().gstRateBp, 500);
    }

    // Price and tax columns are found by the header's names, in any order and case.
    void csvPricingColumns()
    {
        const QList<CsvItemRow> rows = parseCsv(u"Name,Description,Unit,Margin,GST,HSN,MRP,Price\n"
                                                "Toor Dal,,kg,8,5,0713,112,110.50\n"
                                                "Salt,,kg,10,,,,\n"
                                                "Ghee,,lt,5,18%,04059010,,\n"
                                                "Tea,,pack,5,12,,,\n"
                                                "Jam,,Nos,5,,071,,\n"
                                                "Soap,,Nos,5,,,0,\n"
                                                "Oil,,lt,5,,,,1.234\n"_s);
        QCOMPARE(rows.size(), 7);
        QCOMPARE(rows.at(0).pricePaise, std::optional<qint64>(11050));
        QCOMPARE(rows.at(0).mrpPaise, std::optional<qint64>(11200));
        QCOMPARE(rows.at(0).hsn, u"0713"_s);
        QCOMPARE(rows.at(0).gstRateBp, 500);
        QVERIFY(!rows.at(0).skipped);
        QVERIFY(!rows.at(1).pricePaise && !rows.at(1).mrpPaise && !rows.at(1).skipped);
        QCOMPARE(rows.at(2).gstRateBp, 1800);
        QCOMPARE(rows.at(2).hsn, u"04059010"_s);
        QCOMPARE(rows.at(3).warning, u"GST \"12\" is not a rate of 0, 0.25, 3, 5, 18 or 40 % — row skipped"_s);
        QCOMPARE(rows.at(4).warning, u"HSN \"071\": An HSN code has 4, 6 or 8 digits — row skipped"_s);
        QCOMPARE(rows.at(5).warning, u"MRP \"0\" is not an amount above 0 — row skipped"_s);
        QCOMPARE(rows.at(6).warning, u"Price \"1.234\" is not an amount above 0 — row skipped"_s);
        for (int i : {3, 4, 5, 6})
            QVERIFY(rows.at(i).skipped);
        // Without those columns a file reads as before.
        const QList<CsvItemRow> plain = parseCsv(u"Rice,Basmati,kg,12\n"_s);
        QVERIFY(!plain.first().pricePaise && plain.first().hsn.isEmpty() && !plain.first().skipped);
    }

    void buyerGstin()
    {
        TempStore store;
        store.open();
        auto &service = BuyerService::instance();
        // The state comes from the GSTIN, whatever was chosen.
        const Buyer b = TempStore::sync([&] {
            return service.saveBuyer(std::nullopt, u"Kumar Traders"_s, {}, {}, std::nullopt,
                                     BuyerGst{u" 27aapfu0939f1zv"_s, u"29"_s});
        });
        QCOMPARE(b.gstin, u"27AAPFU0939F1ZV"_s);
        QCOMPARE(b.state, u"27"_s);
        // "Add" over the same name without GST details keeps them.
        const Buyer again =
            TempStore::sync([&] { return service.saveBuyer(std::nullopt, u"Kumar Traders"_s, u"Pune"_s, {}); });
        QCOMPARE(again.gstin, u"27AAPFU0939F1ZV"_s);
        const Buyer read = TempStore::sync([&] { return service.getBuyers().first(); });
        QCOMPARE(read.gstin, u"27AAPFU0939F1ZV"_s);
        QCOMPARE(read.state, u"27"_s);
        // Unregistered, with a state only; then refusals leave the buyer as it was.
        const Buyer plain = TempStore::sync([&] {
            return service.saveBuyer(b.id, u"Kumar Traders"_s, {}, {}, std::nullopt, BuyerGst{{}, u"33"_s});
        });
        QCOMPARE(plain.gstin, QString());
        QCOMPARE(plain.state, u"33"_s);
        QCOMPARE(
            refusal([&] {
                service.saveBuyer(b.id, u"Kumar Traders"_s, {}, {}, std::nullopt, BuyerGst{u"27AAPFU0939F1ZW"_s, {}});
            }),
            u"The last character of this GSTIN does not match the others; check it for a typing mistake"_s);
        QCOMPARE(refusal([&] {
                     service.saveBuyer(b.id, u"Kumar Traders"_s, {}, {}, std::nullopt, BuyerGst{{}, u"28"_s});
                 }),
                 u"28 is not a state code"_s);
        QCOMPARE(TempStore::sync([&] { return service.getBuyers().first().state; }), u"33"_s);
    }

    void businessRegistration()
    {
        TempStore store;
        store.open();
        const qint64 owner = TempStore::addUser(u"owner"_s);
        Business b;
        b.name = u"Asha Stores"_s;
        b.phone = u"98"_s;
        b.address = u"MG Road"_s;
        b.authorizedSignatoryId = owner;
        QCOMPARE(TempStore::sync([] { return BusinessService::instance().operatorDiscountLimitBp(); }), 500);

        b.gstRegistration = GstRegistration::Regular;
        QCOMPARE(refusal([b] { BusinessService::instance().saveBusiness(b); }),
                 u"A shop registered for GST needs its GSTIN"_s);
        b.gstin = u"29aagcb7383j1z4"_s;
        b.state = u"07"_s;
        b.roundToRupee = true;
        b.operatorDiscountLimitBp = 750;
        Business saved = TempStore::sync([b] { return BusinessService::instance().saveBusiness(b); });
        QCOMPARE(saved.gstRegistration, GstRegistration::Regular);
        QCOMPARE(saved.gstin, u"29AAGCB7383J1Z4"_s);
        QCOMPARE(saved.state, u"29"_s);
        QVERIFY(saved.roundToRupee);
        QCOMPARE(saved.operatorDiscountLimitBp, 750);
        QVERIFY(saved.taxSettings(u"27"_s).isInterState());
        QVERIFY(!saved.taxSettings().isInterState());

        // Not registered: no GSTIN kept, the chosen state is.
        b.gstRegistration = GstRegistration::NotRegistered;
        b.state = u"32"_s;
        saved = TempStore::sync([b] { return BusinessService::instance().saveBusiness(b); });
        QCOMPARE(saved.gstin, QString());
        QCOMPARE(saved.state, u"32"_s);
        QVERIFY(!saved.taxSettings().chargesTax());

        b.operatorDiscountLimitBp = 10001;
        QCOMPARE(refusal([b] { BusinessService::instance().saveBusiness(b); }),
                 u"A discount limit is between 0 and 100 %"_s);
        QCOMPARE(TempStore::sync([] { return BusinessService::instance().operatorDiscountLimitBp(); }), 750);
    }
};

QTEST_GUILESS_MAIN(TstTaxFields)
#include "tst_tax_fields.moc"
