#include "providers/auth_provider.h"
#include "providers/buyer_provider.h"
#include "models/name_rules.h"
#include "providers/providers.h"
#include "services/buyer_service.h"
#include "services/catalog_service.h"
#include "services/partner_service.h"
#include "services/purchase_service.h"
#include "support/stock_fixture.h"
#include "support/task_failure.h"
#include "support/temp_store.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Editing and deleting buyers is an administrator's.
void signInAdmin()
{
    Providers::auth().refreshCurrentUser(
        TempStore::sync([] { return TempStore::insertUser(u"boss"_s, u"Boss"_s, u"admin"_s); }));
}

QStringList names(const QList<Buyer> &buyers)
{
    QStringList list;
    for (const Buyer &b : buyers)
        list.append(b.name);
    return list;
}
} // namespace

class TstBuyers : public QObject
{
    Q_OBJECT

private slots:
    void getOrCreateMatchesExactName()
    {
        TempStore store;
        store.open();
        const Buyer first = TempStore::sync([] { return BuyerService::instance().getOrCreate(u"  NORTH CANTEEN "_s); });
        QCOMPARE(first.name, u"NORTH CANTEEN"_s);
        QVERIFY(first.id > 0);
        QCOMPARE(first.phone, QString());
        const Buyer again = TempStore::sync([] { return BuyerService::instance().getOrCreate(u"NORTH CANTEEN"_s); });
        QCOMPARE(again.id, first.id);
        // The match is exact: another case is another buyer, kept as given.
        const Buyer lower = TempStore::sync([] { return BuyerService::instance().getOrCreate(u"north canteen"_s); });
        QVERIFY(lower.id != first.id);
        QCOMPARE(lower.name, u"north canteen"_s);
        const QList<Buyer> all = TempStore::sync([] { return BuyerService::instance().getBuyers(); });
        QCOMPARE(names(all), (QStringList{u"NORTH CANTEEN"_s, u"north canteen"_s}));
    }

    void getOrCreateInsideAnotherTransaction()
    {
        // A caller's transaction that fails takes the new buyer with it.
        TempStore store;
        store.open();
        const bool failed = TempStore::sync([] {
            try {
                TempStore::db().transaction([](StoreConnection &) {
                    BuyerService::instance().getOrCreate(u"RAVI"_s);
                    throw StoreError(u"later step failed"_s);
                });
            } catch (const StoreError &) {
                return true;
            }
            return false;
        });
        QVERIFY(failed);
        QCOMPARE(TempStore::sync([] { return BuyerService::instance().getBuyers().size(); }), 0);
    }

    void providerKeepsListSorted()
    {
        TempStore store;
        store.open();
        signInAdmin();
        BuyerProvider provider;
        await(provider.load());
        QVERIFY(provider.isLoaded());
        QSignalSpy spy(&provider, &BuyerProvider::changed);
        await(provider.getOrCreate(u"ZED"_s));
        const Buyer anil = await(provider.getOrCreate(u"ANIL"_s));
        QCOMPARE(spy.size(), 2);
        // An existing buyer is returned without a notification.
        QCOMPARE(await(provider.getOrCreate(u"ANIL"_s)).id, anil.id);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(names(provider.buyers()), (QStringList{u"ANIL"_s, u"ZED"_s}));

        const Buyer renamed = await(provider.saveBuyer(anil.id, u" ZZ TOP "_s, u" Main Rd "_s, u" 98 "_s));
        QCOMPARE(renamed.name, u"ZZ TOP"_s);
        QCOMPARE(renamed.address, u"Main Rd"_s);
        QCOMPARE(renamed.phone, u"98"_s);
        QCOMPARE(names(provider.buyers()), (QStringList{u"ZED"_s, u"ZZ TOP"_s}));

        await(provider.deleteBuyer(anil.id));
        QCOMPARE(names(provider.buyers()), QStringList{u"ZED"_s});
    }

    // The store refuses a name longer than any a shop uses, whichever form or import sends it,
    // and writes nothing; the longest allowed name goes through.
    void longNamesAreRefused()
    {
        TempStore store;
        store.open();
        const QString longest(MaxNameLength, u'N');
        const QString tooLong = longest + u'N';
        const qint64 user = TempStore::addUser(u"owner"_s);
        const qint64 item = TempStore::sync([] { return StockFixture::item(u"Rice"_s); });
        const qint64 buyer = TempStore::sync([] { return BuyerService::instance().getOrCreate(u"SHOP"_s).id; });
        const auto rows = [] {
            return TempStore::sync([] {
                return TempStore::db()
                    .scalar(u"SELECT (SELECT COUNT(*) FROM buyers) + (SELECT COUNT(*) FROM items)"
                            " + (SELECT COUNT(*) FROM partners) + (SELECT COUNT(*) FROM purchases)"_s)
                    .toLongLong();
            });
        };
        const qint64 before = rows();
        auto &buyers = BuyerService::instance();
        auto &catalog = CatalogService::instance();
        auto &partners = PartnerService::instance();
        auto &purchases = PurchaseService::instance();
        QVERIFY_THROWS_EXCEPTION(StoreError, TempStore::sync([&] { return buyers.getOrCreate(tooLong); }));
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 TempStore::sync([&] { return buyers.updateBuyer(buyer, tooLong, {}, {}); }));
        QVERIFY_THROWS_EXCEPTION(StoreError, TempStore::sync([&] { return catalog.createItem({.name = tooLong, .unit = u"Nos"_s, .profitMargin = 5}); }));
        QVERIFY_THROWS_EXCEPTION(StoreError, TempStore::sync([&] { catalog.updateItem(item, {.name = tooLong, .unit = u"Nos"_s, .profitMargin = 5}); }));
        QVERIFY_THROWS_EXCEPTION(StoreError, TempStore::sync([&] { return partners.addPartner(tooLong, 10); }));
        QVERIFY_THROWS_EXCEPTION(StoreError, TempStore::sync([&] {
                                     return purchases.addPurchase(user, item, {}, u"2026-12-01"_s, tooLong, 10, 1);
                                 }));
        QCOMPARE(rows(), before);
        QCOMPARE(TempStore::sync([&] { return catalog.getItems().first().name; }), u"Rice"_s);

        TempStore::sync([&] {
            buyers.getOrCreate(longest);
            catalog.createItem({.name = longest, .unit = u"Nos"_s, .profitMargin = 5});
            partners.addPartner(longest, 10);
            purchases.addPurchase(user, item, {}, u"2026-12-01"_s, longest, 10, 1);
        });
        QCOMPARE(rows(), before + 4);
    }

    void refusedChangesLeaveTheList()
    {
        TempStore store;
        store.open();
        const qint64 userId = TempStore::addUser(u"owner"_s);
        signInAdmin();
        BuyerProvider provider;
        const Buyer a = await(provider.getOrCreate(u"A"_s));
        await(provider.getOrCreate(u"B"_s));
        // A name another buyer has is refused by the store.
        QCOMPARE(failureOf(provider.saveBuyer(a.id, u"B"_s, {}, {})), u"Another buyer is already named B."_s);
        QCOMPARE(names(provider.buyers()), (QStringList{u"A"_s, u"B"_s}));

        // A buyer with sales stays.
        TempStore::sync([=] {
            const qint64 item = StockFixture::item(u"Rice"_s);
            const qint64 sale = StockFixture::sale(item, 1, 0, u"2025-03-05"_s, userId);
            TempStore::db().update(u"sales"_s, {{u"buyer_id"_s, a.id}}, u"id = ?"_s, {sale});
        });
        QCOMPARE(failureOf(provider.deleteBuyer(a.id)),
                 u"This buyer has sales or demand entries and cannot be deleted."_s);
        QCOMPARE(names(provider.buyers()), (QStringList{u"A"_s, u"B"_s}));
    }

    // A new buyer whose details cannot be written is not left behind half-saved.
    void newBuyerSavedWhole()
    {
        TempStore store;
        store.open();
        BuyerProvider provider;
        TempStore::sync(
            [] { TempStore::failWrites(u"refuse_details"_s, u"BEFORE UPDATE ON buyers"_s, u"details refused"_s); });
        QVERIFY(failureOf(provider.saveBuyer(std::nullopt, u"NEW"_s, u"Main Rd"_s, u"98"_s)).contains(u"details refused"_s));
        QCOMPARE(TempStore::sync([] { return BuyerService::instance().getBuyers().size(); }), 0);
        QVERIFY(provider.buyers().isEmpty());
        // Without details only the name is written.
        QCOMPARE(await(provider.saveBuyer(std::nullopt, u"NEW"_s, {}, {})).name, u"NEW"_s);
        QCOMPARE(names(provider.buyers()), QStringList{u"NEW"_s});
    }
};

QTEST_GUILESS_MAIN(TstBuyers)
#include "tst_buyers.moc"
