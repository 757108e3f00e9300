#include "models/day_close.h"
#include "services/account_service.h"
#include "services/buyer_service.h"
#include "services/cash_drawer_service.h"
#include "services/day_close_service.h"
#include "services/pdf_service.h"
#include "services/return_service.h"
#include "services/sale_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"
#include "utils/date_utils.h"
#include "utils/money.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString First = u"Counter 1"_s;
const QString Second = u"Counter 2"_s;

// A store with an admin, a buyer, and an item sold at its lot's cost (no margin, no tax), so that
// a rate of ₹10.00 is the pricing rule's.
struct Shop
{
    TempStore store;
    qint64 user = 0;
    qint64 buyer = 0;
    qint64 item = 0;
    qint64 lot = 0;
    Shop()
    {
        store.open();
        user = TempStore::addUser(u"meera"_s);
        std::tie(buyer, item, lot) = TempStore::sync([] {
            const qint64 b = BuyerService::instance().getOrCreate(u"RAVI"_s).id;
            const qint64 i = StockFixture::item(u"Dal"_s, u"Kg"_s, 0.0);
            return std::tuple{b, i, StockFixture::purchase(i, 1000, 10.0, u"2026-01-01"_s)};
        });
    }
    ~Shop() { DatabaseService::instance().setCounter({}); }

    static void at(const QString &counter) { DatabaseService::instance().setCounter(counter); }

    // One transaction of `qty` at ₹10.00 from the lot, paid as given; its receipt number.
    QString sell(double qty, QList<SalePayment> parts = {}, std::optional<double> received = std::nullopt,
                 const QString &key = {}, const QString &date = todayStr()) const
    {
        return TempStore::sync([=, this] {
            return SaleService::instance()
                .addSaleTransaction(std::nullopt, {}, {{item, lot, qty, 10.0, 10.0, 0.0}}, {}, date, user,
                                    {parts, received}, false, {}, std::nullopt, 0, key)
                .first()
                .transactionId;
        });
    }

    // Takes back `qty` of the transaction's one line; the credit note's number.
    QString giveBack(const QString &transactionId, double qty) const
    {
        return TempStore::sync([=, this] {
            const qint64 line = TempStore::db()
                                    .scalar(u"SELECT id FROM sales WHERE transaction_id = ?"_s, {transactionId})
                                    .toLongLong();
            SaleReturnRequest request;
            request.transactionId = transactionId;
            request.lines = {{line, qty}};
            request.reason = u"Torn bag"_s;
            request.returnedBy = user;
            return ReturnService::instance().addReturn(request).returnNumber;
        });
    }

    DayClose close(std::optional<double> openingFloat, double counted) const
    {
        return TempStore::sync([=, this] {
            return DayCloseService::instance().closeDay(todayStr(), openingFloat, counted, user, todayStr());
        });
    }

    // The refusal of a call that waits for the store, or nothing when it went through.
    template <typename F> static QString refusal(F fn)
    {
        try {
            fn();
        } catch (const StoreError &e) {
            return e.message();
        }
        return {};
    }
};

} // namespace

class TstCounters : public QObject
{
    Q_OBJECT

private slots:
    // Two counters sell, receive, refund and move cash on one day: each close counts its own
    // drawer, and the shop's close adds them up to the paisa. Worked by hand:
    //   Counter 1: float 500 + cash sales 36.60 + received 100 − paid out 20 = 616.60
    //   Counter 2: float 200 + cash sales 50 − refunded 20 + paid in 10 = 240.00, counted 235
    void closesOfTwoCountersOnOneDay_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        QTest::addColumn<qint64>("shop");
        QTest::newRow("opening float") << u"openingFloat"_s << qint64(500'00) << qint64(200'00) << qint64(700'00);
        QTest::newRow("cash sales") << u"cashSales"_s << qint64(36'60) << qint64(50'00) << qint64(86'60);
        QTest::newRow("UPI sales") << u"upiSales"_s << qint64(0) << qint64(30'00) << qint64(30'00);
        QTest::newRow("card sales") << u"cardSales"_s << qint64(12'00) << qint64(0) << qint64(12'00);
        QTest::newRow("cash received") << u"cashReceived"_s << qint64(100'00) << qint64(0) << qint64(100'00);
        QTest::newRow("cash refunds") << u"cashRefunds"_s << qint64(0) << qint64(20'00) << qint64(20'00);
        QTest::newRow("cash in") << u"cashIn"_s << qint64(0) << qint64(10'00) << qint64(10'00);
        QTest::newRow("cash out") << u"cashOut"_s << qint64(20'00) << qint64(0) << qint64(20'00);
        QTest::newRow("expected cash") << u"expectedCash"_s << qint64(616'60) << qint64(240'00) << qint64(856'60);
        QTest::newRow("counted cash") << u"countedCash"_s << qint64(616'60) << qint64(235'00) << qint64(851'60);
    }
    void closesOfTwoCountersOnOneDay()
    {
        QFETCH(QString, figure);
        QFETCH(qint64, first);
        QFETCH(qint64, second);
        QFETCH(qint64, shop);
        Shop s;
        Shop::at(First);
        s.sell(3.66, {{PaymentMode::Cash, 36.6}}, 50.0);
        s.sell(1.2, {{PaymentMode::Card, 12.0}});
        TempStore::sync([&] {
            AccountService::instance().receivePayment(s.buyer, 100.0, PaymentMode::Cash, todayStr(), {}, s.user);
            CashDrawerService::instance().addMovement(CashDirection::Out, 20'00, u"Tea"_s, s.user);
        });
        Shop::at(Second);
        const QString fifty = s.sell(5, {{PaymentMode::Cash, 50.0}});
        s.sell(3, {{PaymentMode::Upi, 30.0}});
        s.giveBack(fifty, 2);
        TempStore::sync([&] {
            CashDrawerService::instance().addMovement(CashDirection::In, 10'00, u"Change from bank"_s, s.user);
        });

        // Each counter's figures are its own; each takes its first float as typed.
        Shop::at(First);
        const DayClose one = s.close(500.0, 616.60);
        Shop::at(Second);
        const DayCloseFigures before = TempStore::sync([] { return DayCloseService::instance().figures(todayStr()); });
        QVERIFY(!before.floatFromClose);
        QCOMPARE(before.transactions, 2);
        QCOMPARE(before.returns, 1);
        const DayClose two = s.close(200.0, 235.0);
        QCOMPARE(one.counter, First);
        QCOMPARE(two.counter, Second);
        QCOMPARE(cashDifferenceText(one.expectedCash, one.countedCash), u"Balanced"_s);
        QCOMPARE(cashDifferenceText(two.expectedCash, two.countedCash), u"Short ₹5.00"_s);

        const ShopClose shopClose = TempStore::sync([] { return DayCloseService::instance().shopClose(todayStr()); });
        QCOMPARE(shopClose.closes.size(), 2);
        QCOMPARE(shopClose.closes.at(0).id, one.id);
        QCOMPARE(shopClose.closes.at(1).id, two.id);
        const DayClose sum = shopClose.total();
        const auto paise = [&](const DayClose &c) -> qint64 {
            const QHash<QString, qint64> figures{{u"openingFloat"_s, toPaise(c.openingFloat)},
                                                 {u"cashSales"_s, toPaise(c.cashSales)},
                                                 {u"upiSales"_s, toPaise(c.upiSales)},
                                                 {u"cardSales"_s, toPaise(c.cardSales)},
                                                 {u"cashReceived"_s, toPaise(c.cashReceived)},
                                                 {u"cashRefunds"_s, c.cashRefundsPaise},
                                                 {u"cashIn"_s, c.cashInPaise},
                                                 {u"cashOut"_s, c.cashOutPaise},
                                                 {u"expectedCash"_s, toPaise(c.expectedCash)},
                                                 {u"countedCash"_s, toPaise(c.countedCash)}};
            return figures.value(figure, -1);
        };
        QCOMPARE(paise(shopClose.closes.at(0)), first);
        QCOMPARE(paise(shopClose.closes.at(1)), second);
        QCOMPARE(paise(sum), shop);
        QCOMPARE(cashDifferenceText(sum.expectedCash, sum.countedCash), u"Short ₹5.00"_s);

        if (figure == u"expectedCash") {
            const QByteArray pdf = PdfService::instance().generateShopClose(shopClose, std::nullopt);
            QVERIFY(pdf.startsWith("%PDF"));
            QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
            QFile out(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u"/shop-close.pdf"_s);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(pdf);
            // The list and one close of a shop of several counters name the counter.
            const QList<DayClose> closes = TempStore::sync([] { return DayCloseService::instance().getCloses(); });
            QFile list(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u"/day-closes-counters.pdf"_s);
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(PdfService::instance().generateDayClosesReport(closes, std::nullopt, {}, true));
            QFile single(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u"/day-close-counter-2.pdf"_s);
            QVERIFY(single.open(QIODevice::WriteOnly));
            single.write(PdfService::instance().generateDayClose(two, std::nullopt, true));
        }
    }

    // A day closed at one counter takes the other's sales until that one closes too; the next
    // close of a counter carries its own float.
    void aDayClosesPerCounter()
    {
        Shop s;
        Shop::at(First);
        s.sell(1);
        s.close(100.0, 110.0);
        const QString closed = dayClosedMessage(todayStr());
        QCOMPARE(Shop::refusal([&] { s.sell(1); }), closed);
        QCOMPARE(TempStore::sync([] { return DayCloseService::closedReason(TempStore::db(), todayStr(), Second); }),
                 QString());

        Shop::at(Second);
        QCOMPARE(Shop::refusal([&] { s.sell(2); }), QString());
        QCOMPARE(Shop::refusal([&] {
                     TempStore::sync([&] {
                         CashDrawerService::instance().addMovement(CashDirection::In, 5'00, u"Float top-up"_s, s.user);
                     });
                 }),
                 QString());
        // Counter 2 closes today for the first time: its float is typed, never Counter 1's.
        const DayClose two = s.close(50.0, 75.0);
        QCOMPARE(two.number(), u"Z-2"_s);
        QCOMPARE(toPaise(two.expectedCash), 50'00 + 20'00 + 5'00);
        QCOMPARE(Shop::refusal([&] { s.sell(1); }), closed);
        // Closing it again is refused as for one counter.
        QCOMPARE(Shop::refusal([&] { s.close(std::nullopt, 75.0); }), closed);
    }

    // Receipts and credit notes of one day, from both counters, with a sale refused and rolled
    // back in between: every number once, none skipped.
    void numbersAreUniqueAndGapless()
    {
        Shop s;
        QStringList receipts;
        QStringList creditNotes;
        for (int n = 0; n < 40; ++n) {
            Shop::at(n % 2 ? Second : First);
            if (n == 17)
                QVERIFY(!Shop::refusal([&] { s.sell(5000); }).isEmpty());
            receipts << s.sell(1);
            if (n % 4 == 3)
                creditNotes << s.giveBack(receipts.last(), 1);
        }
        const QString day = QString(todayStr()).remove(u'-');
        QStringList expectedReceipts;
        for (int n = 1; n <= 40; ++n)
            expectedReceipts << u"DS-%1-%2"_s.arg(day).arg(n, 4, 10, QLatin1Char('0'));
        QCOMPARE(receipts, expectedReceipts);
        QStringList expectedNotes;
        for (int n = 1; n <= 10; ++n)
            expectedNotes << u"CN-%1-%2"_s.arg(day).arg(n, 4, 10, QLatin1Char('0'));
        QCOMPARE(creditNotes, expectedNotes);
        // Another day's receipts start their own run.
        QCOMPARE(s.sell(1, {}, std::nullopt, {}, u"2026-12-01"_s), u"DS-20261201-0001"_s);
    }

    // The till's key of a bill, sent again after the answer was lost: the same sale comes back and
    // nothing is written twice; another bill's key is another sale.
    void aRetriedSaleIsWrittenOnce()
    {
        Shop s;
        const QString key = u"7f0c9a52-6d1e-4b7a-9a31-2c5e8d4f1b60"_s;
        const QString first = s.sell(2, {{PaymentMode::Cash, 20.0}}, 50.0, key);
        const auto counts = [] {
            return TempStore::sync([] {
                auto &db = TempStore::db();
                return std::pair{db.scalar(u"SELECT COUNT(*) FROM sales"_s).toLongLong(),
                                 db.scalar(u"SELECT COUNT(*) FROM sale_payments"_s).toLongLong()};
            });
        };
        const auto written = counts();
        const QList<Sale> again = TempStore::sync([&] {
            return SaleService::instance().addSaleTransaction(
                std::nullopt, {}, {{s.item, s.lot, 2, 10.0, 10.0, 0.0}}, {}, todayStr(), s.user,
                {{{PaymentMode::Cash, 20.0}}, 50.0}, false, {}, std::nullopt, 0, key);
        });
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first().transactionId, first);
        QCOMPARE(again.first().quantity, 2.0);
        QCOMPARE(counts(), written);
        QVERIFY(s.sell(1, {}, std::nullopt, u"another bill"_s) != first);
        const auto withAnother = counts();
        QCOMPARE(withAnother.first, written.first + 1);
        // Even once the day is closed, the sale it made is what the key gives back.
        s.close(0.0, 30.0);
        QCOMPARE(s.sell(2, {}, std::nullopt, key), first);
        QCOMPARE(counts(), withAnother);
    }

    void counterNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("named") << u"Counter 2"_s << QString();
        QTest::newRow("blank") << u"   "_s << u"Enter the counter's name"_s;
        QTest::newRow("30 characters") << QString(30, u'x') << QString();
        QTest::newRow("31 characters") << QString(31, u'x') << u"A counter's name is at most 30 characters"_s;
    }
    void counterNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QCOMPARE(counterNameError(name), error);
    }
};

QTEST_MAIN(TstCounters)
#include "tst_counters.moc"
