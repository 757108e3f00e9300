#include "services/report_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"
#include "utils/date_utils.h"
#include "utils/prediction_utils.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

qint64 buyer(const QString &name)
{
    return TempStore::db().rawInsert(u"INSERT INTO buyers (name, created_at) VALUES (?, 't')"_s, {name});
}

// A sale line with its own cost, transaction and buyer.
void saleLine(qint64 itemId, double qty, double price, double cost, const QString &date, const QString &txn,
              const QVariant &buyerId = {})
{
    TempStore::db().rawInsert(
        u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, sale_date, "
        "receipt_number, transaction_id, sold_by, buyer_id, created_at) VALUES (?, ?, ?, ?, 0, ?, ?, ?, 1, ?, 't')"_s,
        {itemId, qty, price, cost, date, txn, txn, buyerId});
}

void demand(qint64 itemId, double qty, const QString &date, const QVariant &buyerId, bool approved)
{
    TempStore::db().rawInsert(u"INSERT INTO demand_log (item_id, demand_date, quantity, buyer_id, recorded_by, "
                              "created_at, is_approved) VALUES (?, ?, ?, ?, 1, 't', ?)"_s,
                              {itemId, date, qty, buyerId, approved ? 1 : 0});
}

DemandEntry entry(double quantity)
{
    DemandEntry e;
    e.quantity = quantity;
    return e;
}

} // namespace

// One store for every case; each case reads its own range of days.
class TstReportService : public QObject
{
    Q_OBJECT

    TempStore store_;

private slots:
    void initTestCase()
    {
        store_.open();
        TempStore::addUser(u"owner"_s);
        TempStore::sync([] {
            using namespace StockFixture;
            // March 2025: no sales, one damaged purchase.
            const qint64 rice = item(u"Rice"_s, u"kg"_s);
            purchase(rice, 10, 5, u"2025-03-02"_s, 3);
            // April 2025: 10 at 5 with 2 damaged and 1 returned, all in the range.
            const qint64 oil = item(u"Oil"_s, u"L"_s);
            const qint64 lot = purchase(oil, 10, 5, u"2025-04-02"_s, 2);
            returnRow(lot, oil, 1, u"2025-04-03"_s);
            // May 2025: a return against the April lot.
            returnRow(lot, oil, 2, u"2025-05-10"_s);
            // June 2025: seven items sold, the seventh the smallest; one item inactive.
            for (int i = 1; i <= 7; ++i) {
                const qint64 id = item(u"Item %1"_s.arg(i), u"Nos"_s, 10, i != 2);
                saleLine(id, 1, 100.0 * i, 50.0 * i, u"2025-06-0%1"_s.arg(i % 3 + 1), u"T%1"_s.arg(i % 4));
            }
            // Bought in June, not sold: listed in the P&L with zeros.
            const qint64 salt = item(u"Salt"_s, u"kg"_s);
            purchase(salt, 4, 2, u"2025-06-15"_s);
            // Stock of all time: bought 20 in 2024 (1 damaged), sold 6 in 2024 and 3 in July 2025,
            // 2 returned in 2024.
            const qint64 tea = item(u"Tea"_s, u"kg"_s);
            const qint64 teaLot = purchase(tea, 20, 10, u"2024-01-05"_s, 1);
            saleLine(tea, 6, 15, 10, u"2024-02-01"_s, u"A1"_s);
            returnRow(teaLot, tea, 2, u"2024-03-01"_s);
            saleLine(tea, 3, 15, 10, u"2025-07-04"_s, u"A2"_s);

            // August 2025: demand against sales per buyer.
            const qint64 asha = buyer(u"Asha"_s), bala = buyer(u"Bala"_s);
            const qint64 dal = item(u"Dal"_s, u"kg"_s), gur = item(u"Gur"_s, u"kg"_s), jam = item(u"Jam"_s);
            const qint64 ghee = item(u"Ghee"_s), soap = item(u"Soap"_s);
            demand(dal, 3, u"2025-08-01"_s, asha, true);
            demand(dal, 2, u"2025-08-02"_s, asha, true); // 5 in all
            saleLine(dal, 5 - 0.0005, 1, 1, u"2025-08-03"_s, u"D1"_s, asha);
            demand(gur, 5, u"2025-08-01"_s, asha, true);
            saleLine(gur, 4.9, 1, 1, u"2025-08-03"_s, u"D1"_s, asha);
            demand(jam, 5, u"2025-08-01"_s, bala, true);
            saleLine(ghee, 2, 1, 1, u"2025-08-04"_s, u"D2"_s, bala);
            // Left out: unapproved demand, demand without buyer, a sale without buyer, and
            // demand outside the range.
            demand(soap, 4, u"2025-08-01"_s, bala, false);
            demand(soap, 4, u"2025-08-01"_s, QVariant(), true);
            saleLine(soap, 1, 1, 1, u"2025-08-05"_s, u"D3"_s);
            demand(jam, 9, u"2025-09-01"_s, bala, true);
        });
    }

    void stats_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<double>("revenue");
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("profit");
        QTest::addColumn<qint64>("transactions");
        QTest::addColumn<qint64>("purchases");
        QTest::addColumn<double>("purchaseTotal");
        QTest::addColumn<int>("days");
        // No sales: the profit is minus the damage of the purchases dated in the range.
        QTest::newRow("no sales") << u"2025-03-01"_s << u"2025-03-31"_s << 0.0 << 0.0 << -15.0 << qint64(0)
                                  << qint64(1) << 50.0 << 0;
        QTest::newRow("damage and return") << u"2025-04-01"_s << u"2025-04-30"_s << 0.0 << 0.0 << -10.0 << qint64(0)
                                           << qint64(1) << 45.0 << 0;
        QTest::newRow("return of an older lot") << u"2025-05-01"_s << u"2025-05-31"_s << 0.0 << 0.0 << 0.0
                                                << qint64(0) << qint64(0) << -10.0 << 0;
        QTest::newRow("seven items") << u"2025-06-01"_s << u"2025-06-30"_s << 2800.0 << 1400.0 << 1400.0
                                     << qint64(4) << qint64(1) << 8.0 << 3;
        QTest::newRow("one day") << u"2025-06-02"_s << u"2025-06-02"_s << 1200.0 << 600.0 << 600.0 << qint64(3)
                                 << qint64(0) << 0.0 << 1;
    }
    void stats()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const DashboardStats s = TempStore::sync([=] { return ReportService::instance().getDashboard(from, to).first; });
        QTEST(s.revenue, "revenue");
        QTEST(s.cost, "cost");
        QTEST(s.profit, "profit");
        QTEST(s.transactionCount, "transactions");
        QTEST(s.purchaseCount, "purchases");
        QTEST(s.purchaseTotal, "purchaseTotal");
        QTEST(int(s.dailyStats.size()), "days");
        if (s.revenue == 0.0)
            QVERIFY(s.topItems.isEmpty());
    }

    void dailyAndTopItems()
    {
        const DashboardStats s =
            TempStore::sync([] { return ReportService::instance().getDashboard(u"2025-06-01"_s, u"2025-06-30"_s).first; });
        // Days oldest first: items 3 and 6 on the 1st, 1, 4 and 7 on the 2nd, 2 and 5 on the 3rd.
        QCOMPARE(s.dailyStats.size(), 3);
        QCOMPARE(s.dailyStats[0].date, u"2025-06-01"_s);
        QCOMPARE(s.dailyStats[0].revenue, 900.0);
        QCOMPARE(s.dailyStats[0].cost, 450.0);
        QCOMPARE(s.dailyStats[0].soldQty, 2.0);
        QCOMPARE(s.dailyStats[2].date, u"2025-06-03"_s);
        // Six of seven, highest first; the inactive Item 2 takes part.
        QStringList names;
        for (const ItemStat &i : s.topItems)
            names << i.itemName;
        QCOMPARE(names, (QStringList{u"Item 7"_s, u"Item 6"_s, u"Item 5"_s, u"Item 4"_s, u"Item 3"_s, u"Item 2"_s}));
        QCOMPARE(s.topItems.first().revenue, 700.0);
    }

    void pnl()
    {
        const QList<PnlItemRow> rows =
            TempStore::sync([] { return ReportService::instance().getPnlReport(u"2025-06-01"_s, u"2025-06-30"_s); });
        QStringList names;
        for (const PnlItemRow &r : rows)
            names << r.itemName;
        // The inactive item is left out; Salt, bought and not sold, is listed.
        QCOMPARE(names, (QStringList{u"Item 1"_s, u"Item 3"_s, u"Item 4"_s, u"Item 5"_s, u"Item 6"_s, u"Item 7"_s,
                                     u"Salt"_s}));
        const PnlItemRow &salt = rows.last();
        QCOMPARE(salt.soldQty, 0.0);
        QCOMPARE(salt.saleValue, 0.0);
        QCOMPARE(salt.inventoryOnHand, 4.0);
        const PnlItemRow &seven = rows[5];
        QCOMPARE(seven.saleValue, 700.0);
        QCOMPARE(seven.pvOfSold, 350.0);
        QCOMPARE(seven.profitLoss(), 350.0);
        // Sold without purchases: negative stock.
        QCOMPARE(seven.inventoryOnHand, -1.0);
    }

    void pnlStockIsOfAllTime()
    {
        const QList<PnlItemRow> rows =
            TempStore::sync([] { return ReportService::instance().getPnlReport(u"2025-07-01"_s, u"2025-07-31"_s); });
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].itemName, u"Tea"_s);
        QCOMPARE(rows[0].soldQty, 3.0);
        QCOMPARE(rows[0].inventoryOnHand, 20.0 - 1 - 6 - 3 - 2);
        // Damage is of the purchases dated in the range.
        const QList<PnlItemRow> april =
            TempStore::sync([] { return ReportService::instance().getPnlReport(u"2025-04-01"_s, u"2025-04-30"_s); });
        QCOMPARE(april.size(), 1);
        QCOMPARE(april[0].lossQty, 2.0);
        QCOMPARE(april[0].lossValue, 10.0);
        QCOMPARE(april[0].profitLoss(), -10.0);
        QCOMPARE(april[0].inventoryOnHand, 10.0 - 2 - 1 - 2);
    }

    // Stock of all time from lots used up and archived, lots still open, damage, returns and
    // sales without a lot, against the plain sums over the whole history. January 2026 is
    // otherwise empty.
    void pnlStockOfArchivedAndOpenLots_data()
    {
        QTest::addColumn<QList<double>>("archived"); // bought, damaged, sold, returned
        QTest::addColumn<QList<double>>("open");
        QTest::addColumn<double>("soldWithoutLot");
        QTest::addColumn<double>("expected");
        QTest::newRow("archived only") << QList<double>{10, 1, 6, 3} << QList<double>{} << 0.0 << 0.0;
        QTest::newRow("archived and open") << QList<double>{10, 2, 8, 0} << QList<double>{20, 1, 4, 2} << 0.0 << 13.0;
        QTest::newRow("open and no lot") << QList<double>{} << QList<double>{5, 0, 2, 0} << 7.0 << -4.0;
        QTest::newRow("all kinds") << QList<double>{12.5, 0.5, 9, 3} << QList<double>{8, 1, 2.25, 1} << 1.5
                                   << 2.25;
        QTest::newRow("no lot only") << QList<double>{} << QList<double>{} << 2.5 << -2.5;
    }

    void pnlStockOfArchivedAndOpenLots()
    {
        QFETCH(QList<double>, archived);
        QFETCH(QList<double>, open);
        QFETCH(double, soldWithoutLot);
        QFETCH(double, expected);
        const QString name = u"Kept "_s + QString::fromLatin1(QTest::currentDataTag());
        const auto [listed, plain] = TempStore::sync([&] {
            using namespace StockFixture;
            const qint64 id = item(name);
            // A lot is sold and returned while open, then archived as a used-up lot is.
            auto lot = [id](const QList<double> &f, bool archive) {
                if (f.isEmpty())
                    return;
                const qint64 lotId = purchase(id, f[0], 4, u"2025-12-01"_s, f[1]);
                sale(id, f[2], lotId, u"2026-01-10"_s);
                if (f[3] > 0)
                    returnRow(lotId, id, f[3], u"2026-01-11"_s);
                if (archive)
                    TempStore::db().rawUpdate(u"UPDATE purchases SET is_archived = 1 WHERE id = ?"_s, {lotId});
            };
            lot(archived, true);
            lot(open, false);
            if (soldWithoutLot > 0)
                sale(id, soldWithoutLot, 0, u"2026-01-12"_s);
            double onHand = qQNaN();
            for (const PnlItemRow &r : ReportService::instance().getPnlReport(u"2026-01-01"_s, u"2026-01-31"_s))
                if (r.itemName == name)
                    onHand = r.inventoryOnHand;
            const double sums =
                TempStore::db()
                    .scalar(u"SELECT (SELECT COALESCE(SUM(quantity) - SUM(loss_qty), 0) FROM purchases WHERE item_id = ?1) "
                            "- (SELECT COALESCE(SUM(quantity), 0) FROM sales WHERE item_id = ?1) "
                            "- (SELECT COALESCE(SUM(return_qty), 0) FROM purchase_returns WHERE item_id = ?1)"_s,
                            {id})
                    .toDouble();
            return std::make_pair(onHand, sums);
        });
        QCOMPARE(listed, plain);
        QCOMPARE(listed, expected);
    }

    void demandVsSale()
    {
        const QList<DemandVsSaleRow> rows = TempStore::sync(
            [] { return ReportService::instance().getDemandVsSale(u"2025-08-01"_s, u"2025-08-31"_s); });
        QStringList keys;
        for (const DemandVsSaleRow &r : rows)
            keys << r.buyerName + u'/' + r.itemName;
        QCOMPARE(keys, (QStringList{u"Asha/Dal"_s, u"Asha/Gur"_s, u"Bala/Ghee"_s, u"Bala/Jam"_s}));
        QCOMPARE(rows[0].demandedQty, 5.0);
        QVERIFY(rows[0].isFullyMet());
        QVERIFY(rows[1].isPartial());
        QVERIFY(qAbs(rows[1].shortfall() - 0.1) < 1e-9);
        QVERIFY(rows[2].extraSale());
        QCOMPARE(rows[2].shortfall(), 0.0);
        QVERIFY(rows[3].noSale());
        QCOMPARE(rows[3].shortfall(), 5.0);
        QCOMPARE(rows[3].unit, u"Nos"_s);
    }

    void demandTolerances_data()
    {
        QTest::addColumn<double>("demanded");
        QTest::addColumn<double>("sold");
        QTest::addColumn<QString>("kind");
        QTest::newRow("met exactly") << 10.0 << 10.0 << u"met"_s;
        QTest::newRow("met within 0.001") << 10.0 << 9.9995 << u"met"_s;
        QTest::newRow("over-met") << 10.0 << 12.0 << u"met"_s;
        QTest::newRow("partial") << 10.0 << 4.0 << u"partial"_s;
        QTest::newRow("just short") << 10.0 << 9.998 << u"partial"_s;
        QTest::newRow("no sale") << 10.0 << 0.0 << u"none"_s;
        QTest::newRow("sold a trace") << 10.0 << 0.0005 << u"none"_s;
        QTest::newRow("extra") << 0.0 << 2.0 << u"extra"_s;
        QTest::newRow("trace of demand") << 0.0005 << 2.0 << u"extra"_s;
    }
    void demandTolerances()
    {
        QFETCH(double, demanded);
        QFETCH(double, sold);
        QFETCH(QString, kind);
        DemandVsSaleRow r;
        r.demandedQty = demanded;
        r.soldQty = sold;
        const bool flags[] = {r.isFullyMet(), r.isPartial(), r.noSale(), r.extraSale()};
        const QStringList kinds{u"met"_s, u"partial"_s, u"none"_s, u"extra"_s};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(flags[i], kinds[i] == kind);
    }

    void monthOfFebruary2028_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::newRow("first") << QDate(2028, 2, 1);
        QTest::newRow("middle") << QDate(2028, 2, 14);
        QTest::newRow("leap day") << QDate(2028, 2, 29);
    }
    void monthOfFebruary2028()
    {
        QFETCH(QDate, day);
        QCOMPARE(monthStartStr(day), u"2028-02-01"_s);
        QCOMPARE(monthEndStr(day), u"2028-02-29"_s);
    }

    void predict_data()
    {
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("predicted");
        QTest::addColumn<double>("confidence");
        QTest::addColumn<QList<double>>("forecast");
        QTest::newRow("none") << QList<double>{} << u"none"_s << 0.0 << 0.0 << QList<double>{};
        QTest::newRow("one") << QList<double>{3} << u"average"_s << 3.0 << 0.0 << QList<double>(7, 3.0);
        QTest::newRow("4, 6") << QList<double>{4, 6} << u"average"_s << 5.0 << 0.0 << QList<double>(7, 5.0);
        QTest::newRow("2, 4, 6") << QList<double>{2, 4, 6} << u"linear_regression"_s << 8.0 << 1.0
                                 << QList<double>{8, 10, 12, 14, 16, 18, 20};
        QTest::newRow("5, 5, 5") << QList<double>{5, 5, 5} << u"linear_regression"_s << 5.0 << 0.0
                                 << QList<double>(7, 5.0);
        QTest::newRow("9, 5, 1") << QList<double>{9, 5, 1} << u"linear_regression"_s << 0.0 << 1.0
                                 << QList<double>(7, 0.0);
    }
    void predict()
    {
        QFETCH(QList<double>, quantities);
        QList<DemandEntry> history;
        for (double q : quantities)
            history.append(entry(q));
        const PredictionResult r = predictDemand(history);
        QTEST(r.method, "method");
        QTEST(r.predicted, "predicted");
        QTEST(r.confidence, "confidence");
        QTEST(r.forecast, "forecast");
    }
};

QTEST_GUILESS_MAIN(TstReportService)
#include "tst_report_service.moc"
