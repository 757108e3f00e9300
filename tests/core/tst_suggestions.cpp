// The suggested purchases worked out from a small hand-made history, and their creation.
#include "services/suggestion_service.h"
#include "models/store_error.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"
#include "services/catalog_service.h"

#include <QPointF>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QDate Today(2026, 6, 30);

QString daysAgo(int days)
{
    return Today.addDays(-days).toString(Qt::ISODate);
}

// (days ago, quantity) of a sale.
using Sold = QPointF;
// No override of the item's own days.
constexpr int None = -1;

std::optional<int> days(int value)
{
    return value == None ? std::nullopt : std::optional<int>(value);
}
} // namespace

class TstSuggestions : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        store_ = std::make_unique<TempStore>();
        store_->open();
        user_ = TempStore::addUser(u"Meera"_s);
    }
    void cleanup() { store_.reset(); }

    void formula_data();
    void formula();
    void createsTheChosenLotsOnce();
    void expiredStockIsNotCounted();

private:
    std::unique_ptr<TempStore> store_;
    qint64 user_ = 0;
};

void TstSuggestions::formula_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("boughtDaysAgo");
    QTest::addColumn<double>("bought");
    QTest::addColumn<QList<Sold>>("sales");
    QTest::addColumn<double>("approvedDemand");
    QTest::addColumn<int>("leadDays");
    QTest::addColumn<int>("coverDays");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("quantity");

    const int none = None;
    // Settings: lead 7 + cover 14 = 21 days. 45 sold within the 90 days → 0.5 a day; the sale
    // 120 days ago is outside them but still counts against the stock.
    const QList<Sold> someDays{{10, 30}, {50, 15}, {120, 5}};
    QTest::newRow("no sales, stock left") << u"Nos"_s << 200 << 10.0 << QList<Sold>{} << 0.0 << none << none << false
                                          << 0.0 << 0.0;
    QTest::newRow("sales on some days, counted unit rounds up")
        << u"Nos"_s << 200 << 60.0 << someDays << 0.0 << none << none << true << 0.5 << 1.0; // 10.5 − (60 − 50)
    QTest::newRow("sales on some days, weighed unit keeps the fraction")
        << u"kg"_s << 200 << 60.0 << someDays << 0.0 << none << none << true << 0.5 << 0.5;
    QTest::newRow("open demand adds, none sold") << u"box"_s << 200 << 10.0 << QList<Sold>{} << 15.0 << none << none
                                                 << true << 0.0 << 5.0;
    QTest::newRow("stock above the need") << u"Nos"_s << 200 << 100.0 << QList<Sold>{{5, 9}} << 0.0 << none << none
                                          << false << 0.1 << 0.0;
    QTest::newRow("the item's own lead and cover days")
        << u"Nos"_s << 200 << 55.0 << someDays << 0.0 << 10 << 20 << true
        << 0.5 << 10.0; // 0.5 × 30 − 5 (the stock: 55 − 50)
    QTest::newRow("first bought 9 days ago: measured over 14 days, not 10")
        << u"pack"_s << 9 << 20.0 << QList<Sold>{{5, 10}} << 0.0 << none << none << true << 10.0 / 14
        << 5.0; // 10/14 × 21 − 10
    QTest::newRow("first bought 30 days ago: measured over 31 days")
        << u"kg"_s << 30 << 40.0 << QList<Sold>{{5, 31}} << 0.0 << none << none << true << 1.0 << 12.0; // 21 − 9
}

void TstSuggestions::formula()
{
    QFETCH(QString, unit);
    QFETCH(int, boughtDaysAgo);
    QFETCH(double, bought);
    QFETCH(QList<Sold>, sales);
    QFETCH(double, approvedDemand);
    QFETCH(int, leadDays);
    QFETCH(int, coverDays);
    QFETCH(bool, listed);
    QFETCH(double, rate);
    QFETCH(double, quantity);

    const qint64 userId = user_;
    const QList<Suggestion> found = TempStore::sync([&] {
        const qint64 item = CatalogService::instance().createItem({u"Tea"_s, {}, unit, 10, {}, days(leadDays), days(coverDays)}).id;
        const qint64 lot = StockFixture::purchase(item, bought, 4.0, daysAgo(boughtDaysAgo), 0, false, userId);
        for (const Sold &s : sales)
            StockFixture::sale(item, s.y(), lot, daysAgo(int(s.x())), userId);
        auto demand = [&](double qty, int approved) {
            TempStore::db().insert(u"demand_log"_s, {{u"item_id"_s, item},
                                                    {u"demand_date"_s, daysAgo(1)},
                                                    {u"quantity"_s, qty},
                                                    {u"recorded_by"_s, userId},
                                                    {u"created_at"_s, daysAgo(1)},
                                                    {u"is_approved"_s, approved}});
        };
        if (approvedDemand > 0)
            demand(approvedDemand, 1);
        demand(7, 0); // not approved: not counted
        return SuggestionService::instance().getSuggestions(Today, StockSettings{});
    });
    QCOMPARE(found.size(), listed ? 1 : 0);
    if (!listed)
        return;
    const Suggestion &s = found.first();
    QCOMPARE(s.dailyRate, rate);
    QCOMPARE(s.quantity, quantity);
    QCOMPARE(s.openDemand, approvedDemand);
    QCOMPARE(s.value(), quantity * 4.0);
}

// What is left in an expired lot cannot be sold: the suggestion orders as if it were gone.
void TstSuggestions::expiredStockIsNotCounted()
{
    const qint64 userId = user_;
    const QList<Suggestion> found = TempStore::sync([&] {
        const qint64 item = StockFixture::item(u"Bread"_s);
        const qint64 expired = StockFixture::purchase(item, 30, 4.0, daysAgo(200), 0, false, userId);
        TempStore::db().update(u"purchases"_s, {{u"expiry_date"_s, daysAgo(1)}}, u"id = ?"_s, {expired});
        const qint64 lot = StockFixture::purchase(item, 50, 4.0, daysAgo(200), 0, false, userId);
        StockFixture::sale(item, 45, lot, daysAgo(10), userId);
        return SuggestionService::instance().getSuggestions(Today, StockSettings{});
    });
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().stock, 5.0);
    QCOMPARE(found.first().quantity, 6.0); // 0.5 × 21 − 5, rounded up
}

void TstSuggestions::createsTheChosenLotsOnce()
{
    const qint64 userId = user_;
    const auto items = TempStore::sync([&] {
        return std::pair{StockFixture::item(u"Rice"_s, u"kg"_s), StockFixture::item(u"Salt"_s)};
    });
    const qint64 rice = items.first, salt = items.second;
    auto lots = [] { return TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM purchases"_s).toInt(); }); };
    // A line without a price to take: nothing is written.
    QVERIFY_THROWS_EXCEPTION(StoreError, TempStore::sync([&] {
        SuggestionService::instance().createPurchases({{rice, 5, 40.0}, {salt, 2, 0.0}}, Today.toString(Qt::ISODate),
                                                      userId);
    }));
    QCOMPARE(lots(), 0);
    const QList<Purchase> made = TempStore::sync([&] {
        return SuggestionService::instance().createPurchases({{rice, 5, 40.0}, {salt, 2, 12.0}},
                                                             Today.toString(Qt::ISODate), userId);
    });
    QCOMPARE(made.size(), 2);
    QCOMPARE(lots(), 2);
    const Rows rows = TempStore::sync([] {
        return TempStore::db().rawQuery(u"SELECT supplier, purchase_date, quantity, purchase_price FROM purchases "
                                        "ORDER BY id"_s);
    });
    QCOMPARE(rows.at(0).toText(u"supplier"_s), u"Suggested"_s);
    QCOMPARE(rows.at(0).toText(u"purchase_date"_s), u"2026-06-30"_s);
    QCOMPARE(rows.at(1).toReal(u"quantity"_s), 2.0);
    QCOMPARE(rows.at(1).toReal(u"purchase_price"_s), 12.0);
}

QTEST_GUILESS_MAIN(TstSuggestions)
#include "tst_suggestions.moc"
