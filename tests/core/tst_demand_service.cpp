#include "providers/auth_provider.h"
#include "providers/demand_provider.h"
#include "providers/providers.h"
#include "services/database_service.h"
#include "services/demand_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"

#include <QCoroTask>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The store's message when the call fails, empty when it succeeds (waitFor does not return
// when the awaited task throws).
template <typename T>
QCoro::Task<QString> failureOf(QCoro::Task<T> task)
{
    try {
        co_await task;
    } catch (const StoreError &e) {
        co_return e.message();
    }
    co_return QString();
}

template <typename T>
bool fails(QCoro::Task<T> task)
{
    return !QCoro::waitFor(failureOf(std::move(task))).isEmpty();
}

qint64 buyer(const QString &name)
{
    return TempStore::db().rawInsert(u"INSERT INTO buyers (name, created_at) VALUES (?, 't')"_s, {name});
}

// Store calls for one test, run on the store thread.
DemandService &service()
{
    return DemandService::instance();
}

int count(const QString &sql)
{
    return TempStore::sync([sql] { return TempStore::db().scalar(sql).toInt(); });
}

} // namespace

class TstDemandService : public QObject
{
    Q_OBJECT

private:
    TempStore *store_ = nullptr;
    AppUser adminUser_;
    AppUser operatorUser_;
    qint64 admin_ = 0;
    qint64 operator_ = 0;

    // The holders stamp whoever is signed in.
    static void signIn(const AppUser &user) { Providers::auth().refreshCurrentUser(user); }
    qint64 rice_ = 0;
    qint64 oil_ = 0;

private slots:
    void init()
    {
        Providers::reset();
        store_ = new TempStore;
        store_->open();
        // Approving and deleting demand is an administrator's.
        adminUser_ = TempStore::sync([] { return TempStore::insertUser(u"admin1"_s, u"admin1"_s, u"admin"_s); });
        operatorUser_ =
            TempStore::sync([] { return TempStore::insertUser(u"op1"_s, u"op1"_s, u"shop_operator"_s); });
        signIn(adminUser_);
        admin_ = adminUser_.id;
        operator_ = operatorUser_.id;
        rice_ = TempStore::sync([] { return StockFixture::item(u"Rice"_s, u"kg"_s); });
        oil_ = TempStore::sync([] { return StockFixture::item(u"Oil"_s, u"lt"_s); });
    }
    void cleanup()
    {
        Providers::reset();
        delete store_;
        store_ = nullptr;
    }

    void newEntriesStandOnTopWhateverTheirDate()
    {
        auto &provider = Providers::demand();
        TempStore::sync([this] {
            service().addDemand(std::nullopt, u"2026-05-10"_s, rice_, {}, 2, admin_);
            service().addDemand(std::nullopt, u"2026-05-12"_s, oil_, {}, 3, admin_);
        });
        await(provider.load());
        QCOMPARE(provider.demands().size(), 2);
        QCOMPARE(provider.demands().first().itemName, u"Oil"_s);
        signIn(operatorUser_);
        const DemandEntry added = await(provider.addDemand(std::nullopt, u"2021-01-01"_s, rice_, u"n"_s, 1.5));
        QCOMPARE(provider.demands().first().id, added.id);
        QVERIFY(!added.isApproved);
        QVERIFY(!added.isConverted);
        QCOMPARE(added.recordedByName, u"op1"_s);
        QCOMPARE(added.buyerId, std::nullopt);
        // A fresh load sorts it by its date.
        Providers::reset();
        await(Providers::demand().load());
        QCOMPARE(Providers::demand().demands().last().id, added.id);
    }

    void longLogLoadsFirstScreenThenTheRest()
    {
        const int total = Providers::FirstScreenRows * 2 + 7;
        TempStore::sync([this] {
            StoreConnection::Transaction t(TempStore::db());
            for (int i = 0; i < total; ++i)
                service().addDemand(std::nullopt, u"2026-01-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')), rice_, {},
                                    1, admin_);
            t.commit();
        });
        auto &provider = Providers::demand();
        QList<int> sizes;
        connect(&provider, &DemandProvider::changed, this, [&] { sizes << int(provider.demands().size()); });
        await(provider.load());
        // Loading is announced first, with nothing read yet.
        QCOMPARE(sizes, (QList<int>{0, Providers::FirstScreenRows, total}));
        QVERIFY(provider.isLoaded());
        const QList<DemandEntry> all = TempStore::sync([] { return service().getDemands(); });
        QCOMPARE(provider.demands().size(), all.size());
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(provider.demands().at(i).id, all.at(i).id);
    }

    // The log read as columns, in pages, gives back every field of every entry as the joined
    // query reads it, whatever page a text was first met on.
    void logColumnsKeepEveryField()
    {
        const QList<DemandEntry> all = TempStore::sync([this] {
            const qint64 asha = buyer(u"ASHA"_s);
            service().addDemand(asha, u"2026-05-10"_s, rice_, u"call first"_s, 2.5, admin_);
            const DemandEntry approved = service().addDemand(std::nullopt, u"2026-05-11"_s, oil_, {}, 1, operator_);
            service().approveDemand(approved.id, admin_);
            const DemandEntry converted = service().addDemand(asha, u"2026-05-09"_s, oil_, u"call first"_s, 4, admin_);
            service().approveDemand(converted.id, operator_);
            service().markAsConverted({converted.id}, operator_);
            service().addDemand(std::nullopt, u"2026-05-10"_s, rice_, {}, 3, operator_);
            return service().getDemands();
        });
        const DemandLog first = TempStore::sync([] { return service().readDemandLog(std::nullopt, 2); });
        QCOMPARE(first.size(), 2);
        const DemandLog rest = TempStore::sync([&first] {
            return service().readDemandLog(DemandService::LogCursor{first.demandDate(1), first.id(1)}, -1);
        });
        DemandLog log = first;
        log.append(rest);
        QCOMPARE(log.size(), all.size());
        const auto same = [](const DemandEntry &a, const DemandEntry &b) {
            return a.id == b.id && a.itemId == b.itemId && a.itemName == b.itemName && a.itemUnit == b.itemUnit
                   && a.demandDate == b.demandDate && a.quantity == b.quantity && a.buyerId == b.buyerId
                   && a.buyerName == b.buyerName && a.notes == b.notes && a.recordedBy == b.recordedBy
                   && a.recordedByName == b.recordedByName && a.createdAt == b.createdAt
                   && a.isApproved == b.isApproved && a.approvedBy == b.approvedBy
                   && a.approvedByName == b.approvedByName && a.approvedAt == b.approvedAt
                   && a.isConverted == b.isConverted && a.convertedBy == b.convertedBy
                   && a.convertedAt == b.convertedAt;
        };
        for (qsizetype row = 0; row < all.size(); ++row)
            QVERIFY2(same(log.at(row), all.at(row)), qPrintable(u"row %1"_s.arg(row)));
        // Rows changed in place keep the others as they were.
        log.insert(1, all.at(3));
        log.removeAt(0);
        QVERIFY(same(log.at(0), all.at(3)));
        QVERIFY(same(log.at(1), all.at(1)));
        QVERIFY(same(DemandLog::fromEntries(all).last(), all.last()));
    }

    // An entry recorded while the rest of the log is being read stands on top, listed once.
    void entryRecordedWhileTheRestLoadsIsListedOnce()
    {
        const int total = Providers::FirstScreenRows + 20;
        TempStore::sync([this] {
            StoreConnection::Transaction t(TempStore::db());
            for (int i = 0; i < total; ++i)
                service().addDemand(std::nullopt, u"2026-02-%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')), rice_, {}, 1,
                                    admin_);
            t.commit();
        });
        auto &provider = Providers::demand();
        auto loading = provider.load();
        // Older than every entry: the store reads it with the rest.
        const DemandEntry added =
            await(provider.addDemand(std::nullopt, u"2020-01-01"_s, oil_, {}, 1));
        QCoro::waitFor(std::move(loading));
        QVERIFY(provider.isLoaded());
        QCOMPARE(provider.demands().size(), total + 1);
        QCOMPARE(provider.demands().first().id, added.id);
        int listed = 0;
        for (qsizetype row = 0; row < provider.demands().size(); ++row)
            listed += provider.demands().id(row) == added.id;
        QCOMPARE(listed, 1);
    }

    void editKeepsApprovalAndMakesEditorTheRecorder()
    {
        auto &provider = Providers::demand();
        const qint64 b = TempStore::sync([] { return buyer(u"ASHA"_s); });
        const DemandEntry added = await(provider.addDemand(b, u"2026-05-10"_s, rice_, {}, 2));
        const DemandEntry approved = await(provider.approveDemand(added.id));
        QVERIFY(approved.isApproved);
        QCOMPARE(approved.approvedByName, u"admin1"_s);
        QVERIFY(approved.approvedAt.has_value());
        signIn(operatorUser_);
        const DemandEntry edited =
            await(provider.updateDemand(std::nullopt, u"2026-05-11"_s, added.id, oil_, u"call"_s, 4));
        QVERIFY(edited.isApproved);
        QCOMPARE(edited.approvedBy, std::optional<qint64>(admin_));
        QCOMPARE(edited.approvedAt, approved.approvedAt);
        QCOMPARE(edited.recordedBy, operator_);
        QCOMPARE(edited.recordedByName, u"op1"_s);
        QCOMPARE(edited.itemName, u"Oil"_s);
        QCOMPARE(edited.buyerName, QString());
        QCOMPARE(edited.createdAt, added.createdAt);
        QCOMPARE(provider.demands().first().quantity, 4.0);
    }

    void convertedEntriesRefuseChanges()
    {
        auto &provider = Providers::demand();
        const DemandEntry open = await(provider.addDemand(std::nullopt, u"2026-05-10"_s, rice_, {}, 2));
        const DemandEntry pending = await(provider.addDemand(std::nullopt, u"2026-05-10"_s, oil_, {}, 1));
        // Not approved: not converted, whoever asks.
        QVERIFY(fails(provider.markAsConverted({open.id})));
        await(provider.approveDemand(open.id));
        signIn(operatorUser_);
        await(provider.markAsConverted({open.id}));
        signIn(adminUser_);
        QVERIFY(provider.demands().last().isConverted);
        QVERIFY(fails(provider.approveDemand(open.id)));
        QVERIFY(fails(provider.updateDemand(std::nullopt, u"2026-05-10"_s, open.id, rice_, {}, 9)));
        // A list with a converted entry converts nothing of it.
        await(provider.approveDemand(pending.id));
        QVERIFY(fails(provider.markAsConverted({pending.id, open.id})));
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log WHERE is_converted = 1"_s), 1);
        QCOMPARE(count(u"SELECT quantity FROM demand_log WHERE id = %1"_s.arg(open.id)), 2);
        // Deleting a converted entry is allowed.
        await(provider.deleteDemand(open.id));
        QCOMPARE(provider.demands().size(), 1);
    }

    void markAsConvertedWithNoIdsWritesNothing()
    {
        TempStore::sync([this] {
            const DemandEntry e = service().addDemand(std::nullopt, u"2026-05-10"_s, rice_, {}, 2, admin_);
            service().approveDemand(e.id, admin_);
        });
        // The rows written so far; on PostgreSQL, the transactions that last wrote each row.
        const QString written = TempStore::onServer()
                                    ? u"SELECT string_agg(CAST(xmin AS TEXT), ',' ORDER BY id) FROM demand_log"_s
                                    : u"SELECT total_changes()"_s;
        const auto changes = [written] {
            return TempStore::sync([written] { return TempStore::db().scalar(written).toString(); });
        };
        const QString before = changes();
        TempStore::sync([this] { service().markAsConverted({}, admin_); });
        QCOMPARE(changes(), before);
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log WHERE is_converted = 1 OR converted_at IS NOT NULL"_s), 0);
    }

    void lastPricesComeFromTheLaterEnteredLot()
    {
        const QHash<qint64, double> prices = TempStore::sync([this] {
            StockFixture::purchase(rice_, 10, 40.0, u"2026-03-01"_s);
            // Entered later with an earlier purchase date, and archived: still the last price.
            StockFixture::purchase(rice_, 10, 42.5, u"2025-01-01"_s, 0, true);
            StockFixture::purchase(oil_, 5, 150.0, u"2026-03-01"_s);
            const qint64 never = StockFixture::item(u"Salt"_s);
            return service().getLastPurchasePrices({rice_, never});
        });
        QCOMPARE(prices.size(), 1);
        QCOMPARE(prices.value(rice_), 42.5);
        QVERIFY(TempStore::sync([] { return service().getLastPurchasePrices({}); }).isEmpty());
    }

    void conversionIsOneTransaction()
    {
        auto &provider = Providers::demand();
        const DemandEntry a = await(provider.addDemand(std::nullopt, u"2026-05-10"_s, rice_, {}, 2));
        const DemandEntry b = await(provider.addDemand(std::nullopt, u"2026-05-10"_s, oil_, {}, 3));
        await(provider.approveDemand(a.id));
        await(provider.approveDemand(b.id));
        signIn(operatorUser_);
        // The second line names an item that does not exist: the store refuses it part-way.
        QVERIFY(fails(provider.convertToPurchases({{rice_, 2, 40}, {9999, 3, 10}}, u"All Buyers"_s,
                                                                   u"2026-05-12"_s, {a.id, b.id})));
        QCOMPARE(count(u"SELECT COUNT(*) FROM purchases"_s), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log WHERE is_converted = 1"_s), 0);
        QVERIFY(!provider.demands().first().isConverted);

        const QList<Purchase> lots = await(provider.convertToPurchases(
            {{rice_, 2, 40}, {oil_, 3, 0}}, u"All Buyers"_s, u"2026-05-12"_s, {a.id, b.id}));
        QCOMPARE(lots.size(), 2);
        QCOMPARE(count(u"SELECT COUNT(*) FROM purchases WHERE supplier = 'All Buyers' AND notes = "
                       "'Converted from demand' AND purchase_date = '2026-05-12' AND is_archived = 0"_s),
                 2);
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log WHERE is_converted = 1 AND converted_by = %1"_s.arg(operator_)),
                 2);
        QVERIFY(provider.demands().at(0).isConverted && provider.demands().at(1).isConverted);
        // Converting again buys nothing twice.
        QVERIFY(fails(provider.convertToPurchases({{rice_, 2, 40}}, {}, u"2026-05-12"_s, {a.id})));
        QCOMPARE(count(u"SELECT COUNT(*) FROM purchases"_s), 2);
    }

    void historyCoversTheLastNinetyDays()
    {
        const QDate today = QDate::currentDate();
        const QList<DemandEntry> history = TempStore::sync([&] {
            service().addDemand(std::nullopt, today.addDays(-3).toString(u"yyyy-MM-dd"_s), rice_, {}, 5, admin_);
            service().addDemand(std::nullopt, today.addDays(-120).toString(u"yyyy-MM-dd"_s), rice_, {}, 7, admin_);
            service().addDemand(std::nullopt, today.addDays(-30).toString(u"yyyy-MM-dd"_s), rice_, {}, 2, admin_);
            service().addDemand(std::nullopt, today.toString(u"yyyy-MM-dd"_s), oil_, {}, 1, admin_);
            return service().getDemandHistoryForItem(rice_);
        });
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.at(0).quantity, 2.0);
        QCOMPARE(history.at(1).quantity, 5.0);
    }
};

QTEST_GUILESS_MAIN(TstDemandService)
#include "tst_demand_service.moc"
