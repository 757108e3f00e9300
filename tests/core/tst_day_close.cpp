#include "models/day_close.h"
#include "providers/auth_provider.h"
#include "providers/day_close_provider.h"
#include "providers/providers.h"
#include "services/account_service.h"
#include "services/buyer_service.h"
#include "services/day_close_service.h"
#include "services/demand_service.h"
#include "services/pdf_service.h"
#include "services/purchase_service.h"
#include "services/sale_service.h"
#include "support/stock_fixture.h"
#include "support/task_failure.h"
#include "support/temp_store.h"
#include "utils/date_utils.h"
#include "utils/money.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Day = u"2026-12-15"_s;
const QString Today = u"2026-12-20"_s;

// A store with an admin, a buyer and one lot of plenty to sell from.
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
            const qint64 i = StockFixture::item(u"Rice"_s, u"Kg"_s);
            return std::tuple{b, i, StockFixture::purchase(i, 1000, 1.0, u"2026-01-01"_s)};
        });
    }

    // One transaction of `qty` at `price`, paid as given.
    void sell(const QString &date, double qty, double price, QList<SalePayment> parts = {},
              std::optional<double> received = std::nullopt, bool toBuyer = false) const
    {
        TempStore::sync([=, this] {
            SaleService::instance().addSaleTransaction(toBuyer ? std::optional<qint64>(buyer) : std::nullopt, {},
                                                       {{item, 0, qty, price, 1.0, 0.0}}, {}, date, user,
                                                       {parts, received});
        });
    }

    void received(const QString &date, double amount, const QString &mode) const
    {
        TempStore::sync([=, this] {
            TempStore::db().insert(u"buyer_payments"_s, {{u"buyer_id"_s, buyer},
                                                         {u"amount"_s, amount},
                                                         {u"mode"_s, mode},
                                                         {u"payment_date"_s, date},
                                                         {u"received_by"_s, user},
                                                         {u"created_at"_s, QString(date + u"T18:00:00.000"_s)}});
        });
    }

    DayClose close(const QString &date, std::optional<double> openingFloat, double counted) const
    {
        return TempStore::sync(
            [=, this] { return DayCloseService::instance().closeDay(date, openingFloat, counted, user, Today); });
    }

    // The refusal of a call on the store thread; empty when it went through.
    template <typename F> static QString refusal(F fn)
    {
        return TempStore::sync([fn] {
            try {
                fn();
            } catch (const StoreError &e) {
                return e.message();
            }
            return QString();
        });
    }

    static qint64 count(const QString &sql)
    {
        return TempStore::sync([sql] { return TempStore::db().scalar(sql).toLongLong(); });
    }
};

qint64 paise(double rupees)
{
    return toPaise(rupees);
}

} // namespace

class TstDayClose : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Providers::reset(); }

    // A hand-made day: every mode, a split to the paisa, change given, a sale from before
    // payments were kept, payments received with a reversal, and a sale of another day.
    void figuresOfADay()
    {
        Shop shop;
        shop.sell(Day, 3, 12.2, {{PaymentMode::Cash, 36.6}}, 50.0); // 13.40 given back
        shop.sell(Day, 1, 0.3, {{PaymentMode::Cash, 0.1}, {PaymentMode::Upi, 0.2}});
        shop.sell(Day, 2, 6.0, {{PaymentMode::Card, 12.0}});
        shop.sell(Day, 2, 12.1, {{PaymentMode::Credit, 24.2}}, std::nullopt, true);
        TempStore::sync([&] { StockFixture::sale(shop.item, 5, shop.lot, Day, shop.user, 1.0); }); // no payment kept
        shop.sell(u"2026-12-14"_s, 1, 99.0);
        shop.received(Day, 100.0, u"cash"_s);
        shop.received(Day, -30.0, u"cash"_s);
        shop.received(Day, 25.0, u"card"_s);
        shop.received(u"2026-12-16"_s, 40.0, u"upi"_s);

        const DayCloseFigures f = TempStore::sync([] { return DayCloseService::instance().figures(Day); });
        QCOMPARE(paise(f.cashSales), 36'60 + 10 + 5'00);
        QCOMPARE(paise(f.upiSales), 20);
        QCOMPARE(paise(f.cardSales), 12'00);
        QCOMPARE(paise(f.creditSales), 24'20);
        QCOMPARE(paise(f.cashReceived), 70'00);
        QCOMPARE(paise(f.upiReceived), 0);
        QCOMPARE(paise(f.cardReceived), 25'00);
        QCOMPARE(f.transactions, 5);
        QCOMPARE(f.payments, 3);
        QVERIFY(!f.floatFromClose);
        QCOMPARE(paise(f.expectedCashWith(500.0)), 500'00 + 41'70 + 70'00);

        // The first close takes the float given; the count is 20 short.
        const DayClose z = shop.close(Day, 500.0, 591.70);
        QCOMPARE(z.number(), u"Z-1"_s);
        QCOMPARE(paise(z.expectedCash), 611'70);
        QCOMPARE(cashDifferenceText(z.expectedCash, z.countedCash), u"Short ₹20.00"_s);
        const QList<DayClose> stored = TempStore::sync([] { return DayCloseService::instance().getCloses(); });
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().closedByName, u"meera"_s);
        QCOMPARE(paise(stored.first().cashSales), 41'70);
        QCOMPARE(paise(stored.first().difference()), -20'00);

        // The next day carries the float over, whatever is given.
        const DayCloseFigures next =
            TempStore::sync([] { return DayCloseService::instance().figures(u"2026-12-16"_s); });
        QCOMPARE(next.floatFromClose, std::optional<qint64>(z.id));
        QCOMPARE(paise(next.openingFloat), 500'00);
        QCOMPARE(paise(next.upiReceived), 40'00);
        const DayClose z2 = shop.close(u"2026-12-16"_s, 9999.0, 505.0);
        QCOMPARE(z2.number(), u"Z-2"_s);
        QCOMPARE(paise(z2.openingFloat), 500'00);
        QCOMPARE(cashDifferenceText(z2.expectedCash, z2.countedCash), u"Over ₹5.00"_s);

        // Its document carries the close's title.
        const QByteArray pdf = PdfService::instance().generateDayClose(stored.first(), std::nullopt);
        QVERIFY(pdf.startsWith("%PDF"));
        QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
        QFile out(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u"/day-close.pdf"_s);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(pdf);
        const QByteArray list = PdfService::instance().generateDayClosesReport(
            TempStore::sync([] { return DayCloseService::instance().getCloses(); }), std::nullopt);
        QFile listOut(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u"/day-closes.pdf"_s);
        QVERIFY(listOut.open(QIODevice::WriteOnly));
        listOut.write(list);
    }

    void closeRules_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<double>("openingFloat"); // below 0: none given
        QTest::addColumn<double>("counted");
        QTest::addColumn<QString>("refusal");
        // Z-1 closes 15 Dec 2026 before each case.
        QTest::newRow("the same day again") << Day << -1.0 << 10.0 << u"15 Dec 2026 is closed"_s;
        QTest::newRow("a day before the last close")
            << u"2026-12-10"_s << -1.0 << 10.0 << u"Days are closed in order: 15 Dec 2026 was closed as Z-1"_s;
        QTest::newRow("a day not ended") << u"2026-12-21"_s << -1.0 << 10.0 << u"21 Dec 2026 has not ended yet"_s;
        QTest::newRow("no date") << u"2026-02-30"_s << -1.0 << 10.0 << u"Choose the day to close"_s;
        QTest::newRow("counted below zero")
            << u"2026-12-16"_s << -1.0 << -0.01 << u"The cash counted cannot be less than zero"_s;
        QTest::newRow("counted not a number")
            << u"2026-12-16"_s << -1.0 << qQNaN() << u"The cash counted must be a number"_s;
        QTest::newRow("counted infinite")
            << u"2026-12-16"_s << -1.0 << qInf() << u"The cash counted must be a number"_s;
        QTest::newRow("counted too large") << u"2026-12-16"_s << -1.0 << 1e308 << u"The cash counted is too large"_s;
        QTest::newRow("the next day") << u"2026-12-16"_s << -1.0 << 0.0 << QString();
        QTest::newRow("today") << Today << -1.0 << 10.0 << QString();
    }

    // A day is closed once, in order, never before it has ended; nothing is written when refused.
    void closeRules()
    {
        QFETCH(QString, date);
        QFETCH(double, openingFloat);
        QFETCH(double, counted);
        QFETCH(QString, refusal);
        Shop shop;
        shop.close(Day, 100.0, 100.0);
        const std::optional<double> given = openingFloat < 0 ? std::nullopt : std::optional<double>(openingFloat);
        QCOMPARE(Shop::refusal([&] { DayCloseService::instance().closeDay(date, given, counted, shop.user, Today); }),
                 refusal);
        QCOMPARE(Shop::count(u"SELECT COUNT(*) FROM day_closes"_s), refusal.isEmpty() ? 2 : 1);
    }

    void firstCloseNeedsItsFloat_data()
    {
        QTest::addColumn<double>("openingFloat");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("none") << -1.0 << u"Enter the opening float"_s;
        QTest::newRow("below zero") << -0.5 << u"The opening float cannot be less than zero"_s;
        QTest::newRow("zero") << 0.0 << QString();
    }

    void firstCloseNeedsItsFloat()
    {
        QFETCH(double, openingFloat);
        QFETCH(QString, refusal);
        Shop shop;
        const std::optional<double> given = openingFloat == -1.0 ? std::nullopt : std::optional<double>(openingFloat);
        QCOMPARE(Shop::refusal([&] { DayCloseService::instance().closeDay(Day, given, 0.0, shop.user, Today); }),
                 refusal);
    }

    void salesOnAClosedDay_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("on the closed day") << Day << u"15 Dec 2026 is closed"_s;
        // Never closed on its own, but its drawer was counted in the close after it.
        QTest::newRow("the day before") << u"2026-12-14"_s << u"14 Dec 2026 is before the last close, 15 Dec 2026"_s;
        QTest::newRow("a year before") << u"2025-12-15"_s << u"15 Dec 2025 is before the last close, 15 Dec 2026"_s;
        QTest::newRow("the day after") << u"2026-12-16"_s << QString();
    }

    // The sale service refuses a sale dated on a closed day or any day before it, whoever calls
    // it; the lines and the payment go with it. A payment received is refused on it too.
    void salesOnAClosedDay()
    {
        QFETCH(QString, date);
        QFETCH(QString, refusal);
        Shop shop;
        shop.sell(Day, 1, 10.0);
        shop.close(Day, 0.0, 10.0);
        const qint64 lines = Shop::count(u"SELECT COUNT(*) FROM sales"_s);
        QCOMPARE(Shop::refusal([&] {
                     SaleService::instance().addSaleTransaction(std::nullopt, {}, {{shop.item, 0, 1, 5.0, 1.0, 0.0}},
                                                                {}, date, shop.user);
                 }),
                 refusal);
        QCOMPARE(Shop::count(u"SELECT COUNT(*) FROM sales"_s), lines + (refusal.isEmpty() ? 1 : 0));
        QCOMPARE(Shop::count(u"SELECT COUNT(*) FROM sale_payments"_s), lines + (refusal.isEmpty() ? 1 : 0));
        QCOMPARE(Shop::refusal([&] { DayCloseService::ensureOpen(TempStore::db(), date); }), refusal);
        // Nor is a payment received on it.
        const qint64 buyer = TempStore::sync([] { return BuyerService::instance().getOrCreate(u"Asha"_s).id; });
        const qint64 received = Shop::count(u"SELECT COUNT(*) FROM buyer_payments"_s);
        QCOMPARE(Shop::refusal([&] {
                     AccountService::instance().receivePayment(buyer, 5.0, PaymentMode::Cash, date, {}, shop.user);
                 }),
                 refusal);
        QCOMPARE(Shop::count(u"SELECT COUNT(*) FROM buyer_payments"_s), received + (refusal.isEmpty() ? 1 : 0));
    }

    void businessDates_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("empty") << QString() << u"Enter the date"_s;
        QTest::newRow("blank") << u"  "_s << u"Enter the date"_s;
        QTest::newRow("no such day") << u"2026-02-30"_s << u"2026-02-30 is not a date"_s;
        QTest::newRow("not padded") << u"2026-2-3"_s << u"2026-2-3 is not a date"_s;
        QTest::newRow("with a time") << u"2026-02-03T10:00"_s << u"2026-02-03T10:00 is not a date"_s;
        QTest::newRow("1900") << u"1900-01-01"_s
                              << u"01 Jan 1900 is before 01 Jan 2000, the earliest date the books take"_s;
        QTest::newRow("year one") << u"0001-01-01"_s
                                  << u"01 Jan 0001 is before 01 Jan 2000, the earliest date the books take"_s;
        QTest::newRow("the day before the first")
            << u"1999-12-31"_s << u"31 Dec 1999 is before 01 Jan 2000, the earliest date the books take"_s;
        QTest::newRow("the first day") << u"2000-01-01"_s << QString();
        QTest::newRow("a leap day") << u"2024-02-29"_s << QString();
    }

    // One rule for a business date, and every write of one refuses by it: a sale, a payment
    // received, a purchase, a return, demand and a close; nothing is written when refused.
    void businessDates()
    {
        QFETCH(QString, date);
        QFETCH(QString, refusal);
        QCOMPARE(businessDateRefusal(date), refusal);
        if (refusal.isEmpty())
            return;
        Shop shop;
        const qint64 written = Shop::count(u"SELECT (SELECT COUNT(*) FROM sales) + (SELECT COUNT(*) FROM purchases) "
                                           "+ (SELECT COUNT(*) FROM purchase_returns) + (SELECT COUNT(*) FROM "
                                           "demand_log) + (SELECT COUNT(*) FROM day_closes)"_s);
        QCOMPARE(Shop::refusal([&] {
                     SaleService::instance().addSaleTransaction(std::nullopt, {}, {{shop.item, 0, 1, 5.0, 1.0, 0.0}},
                                                                {}, date, shop.user);
                 }),
                 refusal);
        QCOMPARE(Shop::refusal([&] { DayCloseService::ensureOpen(TempStore::db(), date); }), refusal);
        QCOMPARE(Shop::refusal(
                     [&] { PurchaseService::instance().addPurchase(shop.user, shop.item, {}, date, {}, 1.0, 1.0); }),
                 refusal);
        QCOMPARE(Shop::refusal(
                     [&] { PurchaseService::instance().addReturn(shop.item, shop.lot, {}, date, shop.user, 1.0); }),
                 refusal);
        QCOMPARE(Shop::refusal(
                     [&] { DemandService::instance().addDemand(std::nullopt, date, shop.item, {}, 1.0, shop.user); }),
                 refusal);
        // A payment and a close name their own field when there is no day; a real day before
        // 2000 is refused by the rule.
        const QString paid = Shop::refusal([&] {
            AccountService::instance().receivePayment(shop.buyer, 5.0, PaymentMode::Cash, date, {}, shop.user);
        });
        const QString closed =
            Shop::refusal([&] { DayCloseService::instance().closeDay(date, 0.0, 0.0, shop.user, Today); });
        const bool realDay = date.size() == 10 && QDate::fromString(date, Qt::ISODate).isValid();
        QCOMPARE(paid, realDay ? refusal : u"Enter the date of the payment"_s);
        QCOMPARE(closed, realDay ? refusal : u"Choose the day to close"_s);
        QCOMPARE(Shop::count(u"SELECT (SELECT COUNT(*) FROM sales) + (SELECT COUNT(*) FROM purchases) "
                             "+ (SELECT COUNT(*) FROM purchase_returns) + (SELECT COUNT(*) FROM demand_log) "
                             "+ (SELECT COUNT(*) FROM day_closes) + (SELECT COUNT(*) FROM buyer_payments)"_s),
                 written);
    }

    // After an early close an admin reopens the last close: it stays as written with the
    // reopening beside it, the day sells again, no later day closes before it, and its next
    // close is a new number that takes the whole day.
    void reopeningTheLastClose()
    {
        Shop shop;
        shop.sell(Day, 1, 10.0);
        const DayClose z1 = shop.close(Day, 100.0, 110.0);
        const auto reopen = [&](qint64 id, const QString &reason) {
            return Shop::refusal([&] { DayCloseService::instance().reopenClose(id, reason, shop.user); });
        };
        QCOMPARE(reopen(z1.id, u"  "_s), u"Give the reason for reopening the day"_s);
        QCOMPARE(reopen(z1.id + 7, u"late buyer"_s), u"This close no longer exists"_s);
        QCOMPARE(Shop::count(u"SELECT COUNT(*) FROM day_close_reopenings"_s), 0);
        const QString before = DayCloseService::closedReason(TempStore::db(), Day);
        QCOMPARE(before, u"15 Dec 2026 is closed"_s);

        QCOMPARE(reopen(z1.id, u" Closed at five by mistake "_s), QString());
        const DayClose kept = TempStore::sync([] { return *DayCloseService::instance().lastClose(); });
        QCOMPARE(kept.id, z1.id);
        QCOMPARE(paise(kept.countedCash), 110'00);
        QVERIFY(kept.reopening);
        QCOMPARE(kept.reopening->reason, u"Closed at five by mistake"_s);
        QCOMPARE(kept.reopening->reopenedByName, u"meera"_s);
        QVERIFY(kept.reopenedText().startsWith(u"Reopened by meera at "_s));
        QCOMPARE(reopen(z1.id, u"again"_s), u"Z-1 is already reopened"_s);

        // Open again for sales; the days before stay closed; no later day closes first.
        QCOMPARE(Shop::refusal([&] { DayCloseService::ensureOpen(TempStore::db(), Day); }), QString());
        QCOMPARE(DayCloseService::closedReason(TempStore::db(), u"2026-12-14"_s),
                 u"14 Dec 2026 is before the last close, 15 Dec 2026"_s);
        shop.sell(Day, 2, 10.0);
        shop.received(Day, 5.0, u"cash"_s);
        QCOMPARE(Shop::refusal([&] {
                     DayCloseService::instance().closeDay(u"2026-12-16"_s, std::nullopt, 0.0, shop.user, Today);
                 }),
                 u"15 Dec 2026 was reopened: close it again before 16 Dec 2026"_s);
        QCOMPARE(TempStore::sync([] { return DayCloseService::instance().dayToClose(Today); }), Day);

        // Closed again: a new number, the float carried from the reopened close, the whole day.
        const DayCloseFigures f = TempStore::sync([] { return DayCloseService::instance().figures(Day); });
        QCOMPARE(f.floatFromClose, std::optional<qint64>(z1.id));
        const DayClose z2 = shop.close(Day, std::nullopt, 135.0);
        QCOMPARE(z2.number(), u"Z-2"_s);
        QCOMPARE(paise(z2.openingFloat), 100'00);
        QCOMPARE(paise(z2.cashSales), 30'00);
        QCOMPARE(paise(z2.expectedCash), 135'00);
        QCOMPARE(DayCloseService::closedReason(TempStore::db(), Day), u"15 Dec 2026 is closed"_s);
        const QList<DayClose> closes = TempStore::sync([] { return DayCloseService::instance().getCloses(); });
        QCOMPARE(closes.size(), 2);
        QCOMPARE(closes.at(0).id, z2.id);
        QVERIFY(!closes.at(0).reopening);
        QVERIFY(closes.at(1).reopening);

        // Only the last close: Z-1 is behind Z-2 now, and behind the next day's close.
        shop.close(u"2026-12-16"_s, std::nullopt, 100.0);
        QCOMPARE(reopen(z2.id, u"count again"_s),
                 u"Only the last close can be reopened: 16 Dec 2026 was closed later as Z-3"_s);

        // Its document tells of the reopening.
        QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
        QFile out(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u"/day-close-reopened.pdf"_s);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(PdfService::instance().generateDayClose(closes.at(1), std::nullopt));
        QFile listOut(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u"/day-closes-reopened.pdf"_s);
        QVERIFY(listOut.open(QIODevice::WriteOnly));
        listOut.write(PdfService::instance().generateDayClosesReport(
            TempStore::sync([] { return DayCloseService::instance().getCloses(); }), std::nullopt));
        listOut.close();
        // The list shows every close as written; its total counts a reopened day once.
        QProcess text;
        text.start(u"pdftotext"_s, {u"-layout"_s, listOut.fileName(), u"-"_s});
        QVERIFY(text.waitForFinished());
        const QString listed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(listed.contains(u"Reopened by meera at"_s), qPrintable(listed));
        static const QRegularExpression total(u"TOTAL\\s+235\\.00\\s+235\\.00"_s);
        QVERIFY2(listed.contains(total), qPrintable(listed));
    }

    void storeKeepsOneStandingClose_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a second close of the day")
            << u"INSERT INTO day_closes (close_date, opening_float, cash_sales, upi_sales, card_sales, credit_sales, "
               "cash_received, upi_received, card_received, expected_cash, counted_cash, closed_by, closed_at) "
               "SELECT close_date, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, closed_by, 't' FROM day_closes"_s
            << u"This day is already closed"_s;
        QTest::newRow("a reopening without a reason")
            << u"INSERT INTO day_close_reopenings (close_id, reopened_by, reopened_at, reason) "
               "SELECT id, closed_by, 't', ' ' FROM day_closes"_s
            << u"CHECK constraint failed"_s;
    }

    // Below the service: a day has one standing close, and a reopening is kept as written.
    void storeKeepsOneStandingClose()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        Shop shop;
        const DayClose z = shop.close(Day, 100.0, 90.0);
        // PostgreSQL words a CHECK's refusal its own way.
        if (TempStore::onServer() && refusal == u"CHECK constraint failed")
            refusal = u"violates check constraint"_s;
        QVERIFY(Shop::refusal([sql] { TempStore::db().execute(sql); }).contains(refusal));
        TempStore::sync([&] { DayCloseService::instance().reopenClose(z.id, u"recount"_s, shop.user); });
        for (const QString &change :
             {u"UPDATE day_close_reopenings SET reason = 'x'"_s, u"DELETE FROM day_close_reopenings"_s})
            QVERIFY(Shop::refusal([change] { TempStore::db().execute(change); }).contains(u"A reopening cannot be"_s));
        QCOMPARE(Shop::count(u"SELECT COUNT(*) FROM day_close_reopenings"_s), 1);
    }

    void closesAreKept_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("counted changed") << u"UPDATE day_closes SET counted_cash = 0"_s
                                         << u"A day close cannot be changed"_s;
        QTest::newRow("moved to another day")
            << u"UPDATE day_closes SET close_date = '2026-12-16'"_s << u"A day close cannot be changed"_s;
        QTest::newRow("deleted") << u"DELETE FROM day_closes"_s << u"A day close cannot be deleted"_s;
    }

    // Below the service too: the store keeps a close as it was written.
    void closesAreKept()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        Shop shop;
        shop.close(Day, 100.0, 90.0);
        QVERIFY(Shop::refusal([sql] { TempStore::db().execute(sql); }).contains(refusal));
        const DayClose kept = TempStore::sync([] { return *DayCloseService::instance().lastClose(); });
        QCOMPARE(kept.closeDate, Day);
        QCOMPARE(paise(kept.countedCash), 90'00);
    }

    // A close that fails after its row went in leaves no close and the day open.
    void failedCloseLeavesNothing()
    {
        Shop shop;
        shop.sell(Day, 1, 10.0);
        TempStore::sync(
            [] { TempStore::failWrites(u"fail_close"_s, u"AFTER INSERT ON day_closes"_s, u"disk full"_s); });
        QVERIFY(Shop::refusal([&] {
                    DayCloseService::instance().closeDay(Day, 100.0, 110.0, shop.user, Today);
                }).contains(u"disk full"_s));
        QCOMPARE(Shop::count(u"SELECT COUNT(*) FROM day_closes"_s), 0);
        TempStore::sync([] { TempStore::stopFailing(u"fail_close"_s); });
        shop.sell(Day, 1, 10.0);
        QCOMPARE(shop.close(Day, 100.0, 120.0).number(), u"Z-1"_s);
    }

    // The day proposed: the first day after the last close with sales or payments received.
    void dayToClose()
    {
        Shop shop;
        const auto proposed = [] {
            return TempStore::sync([] { return DayCloseService::instance().dayToClose(Today); });
        };
        shop.sell(u"2026-12-01"_s, 1, 10.0);
        QCOMPARE(proposed(), Today); // before the first close
        shop.close(u"2026-12-01"_s, 0.0, 10.0);
        QCOMPARE(proposed(), Today);
        shop.received(u"2026-12-04"_s, 10.0, u"upi"_s);
        shop.sell(u"2026-12-05"_s, 1, 10.0);
        QCOMPARE(proposed(), u"2026-12-04"_s);
        shop.close(u"2026-12-04"_s, std::nullopt, 0.0);
        QCOMPARE(proposed(), u"2026-12-05"_s);
    }

    // The holder stamps the signed-in admin on the close and lists it first.
    void holderStampsTheUser()
    {
        Shop shop;
        const AppUser boss =
            TempStore::sync([] { return TempStore::insertUser(u"boss"_s, u"Anita Rao"_s, u"super_admin"_s); });
        Providers::auth().refreshCurrentUser(boss);
        auto &holder = Providers::dayClose();
        QCoro::waitFor(holder.load());
        const DayClose close = QCoro::waitFor(holder.closeDay(Day, 50.0, 50.0));
        QCOMPARE(close.closedBy, boss.id);
        QCOMPARE(close.closedByName, u"Anita Rao"_s);
        QCOMPARE(holder.closes().size(), 1);
        QCOMPARE(Shop::count(u"SELECT closed_by FROM day_closes"_s), boss.id);
        QCOMPARE(failureOf(holder.closeDay(Day, 50.0, 50.0)), u"15 Dec 2026 is closed"_s);
    }

    // Closes written without their number series (a store made outside the program) are
    // followed by the next number, never one of theirs again.
    void closeNumberFollowsClosesWithoutSeries()
    {
        Shop shop;
        shop.close(u"2026-12-14"_s, 50.0, 50.0);
        shop.close(Day, std::nullopt, 50.0);
        TempStore::sync([] { TempStore::db().execute(u"DELETE FROM number_series WHERE series = 'day_close'"_s); });
        QCOMPARE(shop.close(u"2026-12-16"_s, std::nullopt, 50.0).number(), u"Z-3"_s);
        QCOMPARE(shop.close(u"2026-12-17"_s, std::nullopt, 50.0).number(), u"Z-4"_s);
    }

    // A close or reopening another counter writes reaches the list without a load.
    void holderFollowsAnotherCounter()
    {
        Shop shop;
        auto &holder = Providers::dayClose();
        QCoro::waitFor(holder.load());
        QVERIFY(holder.closes().isEmpty());
        const DayClose theirs = shop.close(Day, 50.0, 50.0);
        QTRY_COMPARE(holder.closes().size(), 1);
        QCOMPARE(holder.closes().first().id, theirs.id);
        TempStore::sync([&] { DayCloseService::instance().reopenClose(theirs.id, u"late buyer"_s, shop.user); });
        QTRY_VERIFY(holder.closes().first().reopening.has_value());
        QCOMPARE(holder.closes().size(), 1);
    }

    // The holder reopens as the signed-in admin only, updates the close in its list, and tells
    // the till why a day is closed.
    void holderReopens()
    {
        Shop shop;
        const AppUser boss =
            TempStore::sync([] { return TempStore::insertUser(u"boss"_s, u"Anita Rao"_s, u"super_admin"_s); });
        const AppUser clerk =
            TempStore::sync([] { return TempStore::insertUser(u"clerk"_s, u"Suresh"_s, u"shop_operator"_s); });
        Providers::auth().refreshCurrentUser(boss);
        auto &holder = Providers::dayClose();
        QCoro::waitFor(holder.load());
        QCOMPARE(QCoro::waitFor(holder.closedReason(Day)), QString());
        const DayClose z1 = QCoro::waitFor(holder.closeDay(u"2026-12-14"_s, 50.0, 50.0));
        const DayClose z2 = QCoro::waitFor(holder.closeDay(Day, 50.0, 50.0));
        QCOMPARE(QCoro::waitFor(holder.closedReason(Day)), u"15 Dec 2026 is closed"_s);
        QCOMPARE(QCoro::waitFor(holder.closedReason(u"2026-12-01"_s)),
                 u"01 Dec 2026 is before the last close, 15 Dec 2026"_s);
        QCOMPARE(QCoro::waitFor(holder.closedReason(QString())), u"Enter the date"_s);
        QVERIFY(holder.canReopen(z2));
        QVERIFY(!holder.canReopen(z1));

        Providers::auth().refreshCurrentUser(clerk);
        QVERIFY(!holder.canReopen(z2));
        QCOMPARE(failureOf(holder.reopenClose(z2, u"late buyer"_s)), u"Only an administrator can do this"_s);

        Providers::auth().refreshCurrentUser(boss);
        const DayClose reopened = QCoro::waitFor(holder.reopenClose(z2, u"late buyer"_s));
        QCOMPARE(reopened.reopening->reopenedBy, boss.id);
        QCOMPARE(holder.closes().size(), 2);
        QCOMPARE(holder.closes().first().id, z2.id);
        QCOMPARE(holder.closes().first().reopening->reopenedByName, u"Anita Rao"_s);
        QVERIFY(!holder.canReopen(holder.closes().first()));
        QCOMPARE(QCoro::waitFor(holder.closedReason(Day)), QString());
        const DayClose z3 = QCoro::waitFor(holder.closeDay(Day, std::nullopt, 50.0));
        QCOMPARE(z3.number(), u"Z-3"_s);
        QCOMPARE(holder.closes().first().id, z3.id);
        QVERIFY(holder.canReopen(z3));
    }
};

QTEST_MAIN(TstDayClose)
#include "tst_day_close.moc"
