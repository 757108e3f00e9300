#include "models/store_error.h"
#include "services/account_service.h"
#include "services/buyer_service.h"
#include "services/day_close_service.h"
#include "services/held_bill_service.h"
#include "services/purchase_service.h"
#include "services/report_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"
#include "utils/date_utils.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What a held bill must not move: the lot's stock, the buyer's dues, the day's close and the
// day's profit and loss.
QStringList figures(qint64 itemId, qint64 buyerId)
{
    return TempStore::sync([=] {
        const QList<PurchaseLot> lots = PurchaseService::instance().getLotsWithRemainingForItem(itemId);
        const DayCloseFigures day = DayCloseService::instance().figures(todayStr());
        const QList<PnlItemRow> pnl = ReportService::instance().getPnlReport(todayStr(), todayStr());
        double sold = 0;
        for (const PnlItemRow &row : pnl)
            sold += row.soldQty;
        return QStringList{QString::number(lots.isEmpty() ? 0.0 : lots.first().remainingQty()),
                           QString::number(AccountService::instance().duesOf(buyerId)),
                           QString::number(day.transactions),
                           QString::number(day.cashSales),
                           QString::number(day.creditSales),
                           QString::number(sold)};
    });
}

QString refusalOf(const HeldBill &bill)
{
    return TempStore::sync([bill] {
        try {
            HeldBillService::instance().hold(bill, 1, std::nullopt);
        } catch (const StoreError &e) {
            return e.message();
        }
        return QString();
    });
}

} // namespace

class TstHeldBills : public QObject
{
    Q_OBJECT

private slots:
    // A held bill is kept as it was held through a reopen of the store, and counts nowhere: not
    // in stock, dues, the day's close or the reports. Held again it replaces the bill it was
    // recalled from.
    void survivesAReopenAndCountsNowhere()
    {
        TempStore store;
        store.open();
        const qint64 admin = TempStore::addUser(u"meera"_s);
        const auto [buyer, item, lot] = TempStore::sync([] {
            const qint64 b = BuyerService::instance().getOrCreate(u"RAVI"_s).id;
            const qint64 i = StockFixture::item(u"Toor Dal"_s, u"Nos"_s);
            return std::tuple{b, i, StockFixture::purchase(i, 10, 40.0, u"2026-01-01"_s)};
        });
        const QStringList before = figures(item, buyer);

        HeldBill bill;
        bill.name = u"  RAVI  "_s;
        bill.buyerId = buyer;
        bill.billDiscount = Discount::percent(500);
        bill.lines = {{item, lot, u"Toor Dal"_s, u"4"_s, Discount::amount(1000)},
                      {item, lot, u"Toor Dal"_s, u"2.5"_s, {}}};
        const HeldBill held =
            TempStore::sync([=] { return HeldBillService::instance().hold(bill, admin, std::nullopt); });
        QCOMPARE(held.name, u"RAVI"_s);
        QCOMPARE(figures(item, buyer), before);

        store.close();
        store.open();
        const QList<HeldBill> kept = TempStore::sync([] { return HeldBillService::instance().heldBills(); });
        QCOMPARE(kept.size(), 1);
        const HeldBill &k = kept.first();
        QCOMPARE(k.id, held.id);
        QCOMPARE(k.name, u"RAVI"_s);
        QCOMPARE(k.buyerId, std::optional<qint64>(buyer));
        QCOMPARE(k.heldBy, admin);
        QCOMPARE(k.billDiscount.kind, Discount::Kind::Percent);
        QCOMPARE(k.billDiscount.value, 500);
        QCOMPARE(k.lines.size(), 2);
        QCOMPARE(k.lines.at(0).itemId, item);
        QCOMPARE(k.lines.at(0).lotId, lot);
        QCOMPARE(k.lines.at(0).quantityText, u"4"_s);
        QCOMPARE(k.lines.at(0).discount.kind, Discount::Kind::Amount);
        QCOMPARE(k.lines.at(0).discount.value, 1000);
        QCOMPARE(k.lines.at(1).quantityText, u"2.5"_s);
        QVERIFY(k.lines.at(1).discount.isNone());
        QCOMPARE(figures(item, buyer), before);

        // Recalled and held again: the one bill, not two.
        HeldBill again = k;
        again.lines.removeLast();
        TempStore::sync([=] { HeldBillService::instance().hold(again, admin, k.id); });
        QList<HeldBill> now = TempStore::sync([] { return HeldBillService::instance().heldBills(); });
        QCOMPARE(now.size(), 1);
        QCOMPARE(now.first().lines.size(), 1);
        // Sold: held no longer.
        TempStore::sync([id = now.first().id] { HeldBillService::instance().remove(id); });
        QVERIFY(TempStore::sync([] { return HeldBillService::instance().heldBills(); }).isEmpty());
    }

    void refusedWithoutANameOrALine()
    {
        TempStore store;
        store.open();
        TempStore::addUser(u"meera"_s);
        const auto [item, lot] = TempStore::sync([] {
            const qint64 i = StockFixture::item(u"Toor Dal"_s, u"Nos"_s);
            return std::pair{i, StockFixture::purchase(i, 10, 40.0, u"2026-01-01"_s)};
        });
        HeldBill bill;
        bill.name = u"   "_s;
        bill.lines = {{item, lot, u"Toor Dal"_s, u"1"_s, {}}};
        QCOMPARE(refusalOf(bill), u"Enter a name for the held bill"_s);
        bill.name = u"Counter 2"_s;
        bill.lines.clear();
        QCOMPARE(refusalOf(bill), u"The cart is empty"_s);
        QVERIFY(TempStore::sync([] { return HeldBillService::instance().heldBills(); }).isEmpty());
    }
};

QTEST_MAIN(TstHeldBills)
#include "tst_held_bills.moc"
