#include "models/sale_log.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "providers/sale_provider.h"
#include "services/buyer_service.h"
#include "services/database_service.h"
#include "services/purchase_service.h"
#include "services/sale_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

QList<Sale> sell(const QList<SaleLineItem> &lines, const QString &date = u"2026-12-14"_s,
                 std::optional<qint64> buyerId = std::nullopt, qint64 soldBy = 1)
{
    return TempStore::sync([=] {
        return SaleService::instance().addSaleTransaction(buyerId, buyerId ? u"RAVI"_s : QString(), lines, u"note"_s,
                                                          date, soldBy);
    });
}

SaleLineItem line(qint64 item, qint64 lot, double qty, double price = 12.0)
{
    return {item, lot, qty, price, 10.0, 20.0};
}

qint64 count(const QString &sql, const QVariantList &args = {})
{
    return TempStore::sync([=] { return TempStore::db().scalar(sql, args).toLongLong(); });
}

// The log's transactions of one day, as the sales log reads them.
QList<SaleTransaction> logOf(const QString &date)
{
    return TempStore::sync([date] {
        SaleLogNames names;
        return SaleService::instance().readSalesLogTransactions(date, date, names);
    });
}

using Lines = QList<std::pair<double, double>>; // quantity, rate

bool archived(qint64 lot)
{
    return count(u"SELECT is_archived FROM purchases WHERE id = ?"_s, {lot}) == 1;
}

// A store with one user, one item and one lot of 10.
struct Shop
{
    TempStore store;
    qint64 user = 0;
    qint64 item = 0;
    qint64 lot = 0;
    Shop()
    {
        store.open();
        // Signed in: the sale holder stamps the seller.
        const AppUser meera = TempStore::sync([] { return TempStore::insertUser(u"Meera"_s, u"Meera"_s, u"admin"_s); });
        user = meera.id;
        Providers::auth().refreshCurrentUser(meera);
        std::tie(item, lot) = TempStore::sync([] {
            // Priced by a margin of 20 % on a lot at 10: 12.00 a kilo, as line() sells it.
            const qint64 i = StockFixture::item(u"Rice"_s, u"Kg"_s, 20.0);
            return std::pair{i, StockFixture::purchase(i, 10, 10.0)};
        });
    }
};
} // namespace

class TstSaleService : public QObject
{
    Q_OBJECT

private slots:
    void payments_data()
    {
        QTest::addColumn<QList<SalePayment>>("parts");
        QTest::addColumn<double>("received");
        QTest::addColumn<bool>("withBuyer");
        QTest::addColumn<QString>("stored"); // mode:amount:received per row, or the refusal
        using P = QList<SalePayment>;
        // Two lines of 3 x 12.10 and 1 x 0.30: a total of 36.60.
        QTest::newRow("none is the total in cash") << P{} << -1.0 << false << u"cash:36.6:"_s;
        QTest::newRow("cash with change") << P{{PaymentMode::Cash, 36.6}} << 50.0 << false << u"cash:36.6:50"_s;
        QTest::newRow("split to the paisa")
            << P{{PaymentMode::Cash, 0.1}, {PaymentMode::Upi, 0.2}, {PaymentMode::Card, 36.3}} << -1.0 << false
            << u"cash:0.1: upi:0.2: card:36.3:"_s;
        QTest::newRow("credit with a buyer") << P{{PaymentMode::Credit, 36.6}} << -1.0 << true << u"credit:36.6:"_s;
        QTest::newRow("split short by a paisa")
            << P{{PaymentMode::Cash, 20}, {PaymentMode::Upi, 16.59}} << -1.0 << false
            << u"The payment of ₹36.59 does not add up to the total of ₹36.60"_s;
        QTest::newRow("credit without a buyer")
            << P{{PaymentMode::Credit, 36.6}} << -1.0 << false << u"Choose the buyer for a sale on credit"_s;
        QTest::newRow("too little cash received")
            << P{{PaymentMode::Cash, 36.6}} << 36.5 << false << u"The cash received is less than the cash due"_s;
        QTest::newRow("a part of nothing") << P{{PaymentMode::Cash, 36.6}, {PaymentMode::Upi, 0}} << -1.0 << false
                                           << u"A payment of UPI must be more than zero"_s;
        QTest::newRow("not a number") << P{{PaymentMode::Cash, qInf()}} << -1.0 << false
                                      << u"A payment of Cash must be more than zero"_s;
        QTest::newRow("a mode twice") << P{{PaymentMode::Upi, 30}, {PaymentMode::Upi, 6.6}} << -1.0 << false
                                      << u"UPI is given twice in the payment"_s;
    }

    // The payment is written with the sale, or the sale is refused with nothing written.
    void payments()
    {
        QFETCH(QList<SalePayment>, parts);
        QFETCH(double, received);
        QFETCH(bool, withBuyer);
        QFETCH(QString, stored);
        // Lines from no lot: their rates stand as given, and the payment alone is asked.
        Shop shop;
        const std::optional<qint64> buyer = withBuyer ? std::optional<qint64>(TempStore::sync([] {
            return BuyerService::instance().getOrCreate(u"RAVI"_s).id;
        }))
                                                      : std::nullopt;
        SalePayments payment{parts, received >= 0 ? std::optional<double>(received) : std::nullopt};
        const QString outcome = TempStore::sync([&] {
            try {
                const QList<Sale> sales = SaleService::instance().addSaleTransaction(
                    buyer, {}, {line(shop.item, 0, 3, 12.1), line(shop.item, 0, 1, 0.3)}, {}, u"2026-12-14"_s,
                    shop.user, payment);
                QStringList rows;
                const SalePayments read = SaleService::instance().getPayment(sales.first().transactionId);
                for (const SalePayment &p : read.parts)
                    rows << u"%1:%2:%3"_s.arg(paymentModeKey(p.mode))
                                .arg(p.amount)
                                .arg(p.mode == PaymentMode::Cash && read.cashReceived
                                         ? QString::number(*read.cashReceived)
                                         : QString());
                return rows.join(u' ');
            } catch (const StoreError &e) {
                return e.message();
            }
        });
        QCOMPARE(outcome, stored);
        if (!stored.contains(u':'))
            QCOMPARE(count(u"SELECT COUNT(*) FROM sales"_s) + count(u"SELECT COUNT(*) FROM sale_payments"_s), 0);
    }

    // A transaction's total is the sum of its lines, each rounded to paise once (half away from
    // zero as the figure reads); the payment must reach that total and no other.
    void lineAmounts_data()
    {
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<qint64>("totalPaise");
        QTest::newRow("1 x 2.675 is 2.68") << Lines{{1, 2.675}} << qint64(268);
        QTest::newRow("1 x 2.674 is 2.67") << Lines{{1, 2.674}} << qint64(267);
        QTest::newRow("3 x 0.335 is 1.01") << Lines{{3, 0.335}} << qint64(101);
        QTest::newRow("half a kilo at 33.33 is 16.67") << Lines{{0.5, 33.33}} << qint64(1667);
        // 2.675 + 1.005 + 1.335 = 5.015 would be 5.02; line by line it is 2.68 + 1.01 + 1.34.
        QTest::newRow("lines rounded one by one") << Lines{{1, 2.675}, {3, 0.335}, {1, 1.335}} << qint64(503);
        // 0.015 would be 0.02; three lines of half a paisa are a paisa each.
        QTest::newRow("three half paise") << Lines{{1, 0.005}, {1, 0.005}, {1, 0.005}} << qint64(3);
    }
    void lineAmounts()
    {
        QFETCH(Lines, lines);
        QFETCH(qint64, totalPaise);
        Shop shop;
        QList<SaleLineItem> items;
        for (const auto &[qty, rate] : lines)
            items.append(line(shop.item, 0, qty, rate)); // from no lot: the rate stands as given
        const auto pay = [&](qint64 paise) {
            return TempStore::sync([&] {
                try {
                    SaleService::instance().addSaleTransaction(std::nullopt, {}, items, {}, u"2026-12-14"_s, shop.user,
                                                               {{{PaymentMode::Upi, fromPaise(paise)}}, std::nullopt});
                    return QString();
                } catch (const StoreError &e) {
                    return e.message();
                }
            });
        };
        // A paisa short is refused, naming the total as shown.
        QCOMPARE(pay(totalPaise - 1),
                 u"The payment of %1 does not add up to the total of %2"_s.arg(
                     formatCurrency(fromPaise(totalPaise - 1)), formatCurrency(fromPaise(totalPaise))));
        QCOMPARE(pay(totalPaise), QString());
        const QList<SaleTransaction> log = logOf(u"2026-12-14"_s);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().totalPaise, totalPaise);
        QCOMPARE(log.first().payment.parts.size(), 1);
        QCOMPARE(toPaise(log.first().payment.parts.first().amount), totalPaise);
        qint64 lineSum = 0;
        for (const SaleLogLine &l : log.first().lines)
            lineSum += toPaise(l.amount());
        QCOMPARE(lineSum, totalPaise);
    }

    // A sale entered for an earlier day has a row id after the later day's lines: a read of
    // both days still finds every line, in the log's order.
    void backdatedSaleIsRead()
    {
        Shop shop;
        sell({line(shop.item, shop.lot, 1), line(shop.item, shop.lot, 2)}, u"2026-12-14"_s, std::nullopt, shop.user);
        sell({line(shop.item, shop.lot, 3)}, u"2026-12-13"_s, std::nullopt, shop.user);
        sell({line(shop.item, shop.lot, 1)}, u"2026-12-14"_s, std::nullopt, shop.user);
        const QList<SaleTransaction> log = TempStore::sync([] {
            SaleLogNames names;
            return SaleService::instance().readSalesLogTransactions(u"2026-12-13"_s, u"2026-12-14"_s, names);
        });
        QStringList read;
        for (const SaleTransaction &t : log)
            read << u"%1:%2:%3:%4"_s.arg(t.receiptNumber)
                        .arg(t.lines.size())
                        .arg(t.totalPaise)
                        .arg(t.payment.parts.isEmpty() ? 0 : toPaise(t.payment.parts.first().amount));
        QCOMPARE(read, (QStringList{u"DS-20261214-0002:1:1200:1200"_s, u"DS-20261214-0001:2:3600:3600"_s,
                                    u"DS-20261213-0001:1:3600:3600"_s}));
    }

    // SQL sums of paise give what the same rule gives in C++, to the paisa.
    void sqlRoundsAsCpp_data()
    {
        QTest::addColumn<double>("rupees");
        for (const double v : {2.675, 2.665, 1.005, 0.335 * 3, 16.665, 0.015, 0.5, -2.675, -0.005, 1e9 + 0.005, 0.0})
            QTest::addRow("%.17g", v) << v;
    }
    void sqlRoundsAsCpp()
    {
        QFETCH(double, rupees);
        TempStore store;
        store.open();
        const qint64 inSql = TempStore::sync(
            [rupees] { return TempStore::db().scalar(u"SELECT "_s + paiseSql(u"?1"_s), {rupees}).toLongLong(); });
        QCOMPARE(inSql, toPaise(rupees));
    }

    void receiptNumbers()
    {
        Shop shop;
        const QList<Sale> first =
            sell({line(shop.item, shop.lot, 1), line(shop.item, shop.lot, 1), line(shop.item, shop.lot, 1)},
                 u"2026-12-14"_s, std::nullopt, shop.user);
        QCOMPARE(first.size(), 3);
        for (const Sale &s : first) {
            QCOMPARE(s.receiptNumber, u"DS-20261214-0001"_s);
            QCOMPARE(s.transactionId, s.receiptNumber);
            QCOMPARE(s.soldByName, u"Meera"_s);
            QCOMPARE(s.itemName, u"Rice"_s);
            QCOMPARE(s.createdAt, first.first().createdAt);
        }
        // Three lines were one transaction.
        QCOMPARE(sell({line(shop.item, shop.lot, 1)}, u"2026-12-14"_s, std::nullopt, shop.user).first().receiptNumber,
                 u"DS-20261214-0002"_s);
        // A back-dated sale counts only the transactions of its own date.
        QCOMPARE(sell({line(shop.item, shop.lot, 1)}, u"2026-11-02"_s, std::nullopt, shop.user).first().receiptNumber,
                 u"DS-20261102-0001"_s);
    }

    // The serial comes from the day's kept count of transactions; a count that names a receipt
    // already used never puts a sale under another transaction's number.
    void receiptNumberIsNeverReused_data()
    {
        QTest::addColumn<QStringList>("stored"); // serials of the day's transactions
        QTest::addColumn<int>("keptCount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("kept count right") << QStringList{u"0001"_s, u"0002"_s} << 2 << u"DS-20261214-0003"_s;
        QTest::newRow("kept count behind") << QStringList{u"0001"_s, u"0002"_s} << 0 << u"DS-20261214-0003"_s;
        QTest::newRow("a serial skipped") << QStringList{u"0001"_s, u"0003"_s} << 2 << u"DS-20261214-0004"_s;
    }
    void receiptNumberIsNeverReused()
    {
        QFETCH(QStringList, stored);
        QFETCH(int, keptCount);
        QFETCH(QString, expected);
        Shop shop;
        TempStore::sync([&] {
            auto &db = TempStore::db();
            for (const QString &serial : stored) {
                const QString r = u"DS-20261214-"_s + serial;
                db.rawInsert(u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, "
                             "margin_used, sale_date, receipt_number, transaction_id, sold_by, created_at) "
                             "VALUES (?, 0.0001, 1, 1, 0, '2026-12-14', ?, ?, ?, 't')"_s,
                             {shop.item, r, r, shop.user});
            }
            db.rawUpdate(u"UPDATE day_sums SET transactions = ? WHERE day = '2026-12-14'"_s, {keptCount});
        });
        QCOMPARE(sell({line(shop.item, shop.lot, 1)}, u"2026-12-14"_s, std::nullopt, shop.user).first().receiptNumber,
                 expected);
    }

    void receiptSerialGrowsPastFourDigits()
    {
        Shop shop;
        TempStore::sync([&] {
            auto &db = TempStore::db();
            StoreConnection::Transaction t(db);
            for (int n = 1; n <= 9999; ++n) {
                const QString r = u"DS-20261214-%1"_s.arg(n, 4, 10, QLatin1Char('0'));
                db.rawInsert(u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, "
                             "margin_used, sale_date, receipt_number, transaction_id, sold_by, created_at) "
                             "VALUES (?, 0.0001, 1, 1, 0, '2026-12-14', ?, ?, ?, 't')"_s,
                             {shop.item, r, r, shop.user});
            }
            t.commit();
        });
        QCOMPARE(sell({line(shop.item, shop.lot, 1)}, u"2026-12-14"_s, std::nullopt, shop.user).first().receiptNumber,
                 u"DS-20261214-10000"_s);
    }

    void archivesUsedUpLots()
    {
        Shop shop;
        const qint64 other = TempStore::sync([&] { return StockFixture::purchase(shop.item, 5, 10.0); });
        // Two lines from one lot that together empty it; the other lot keeps stock.
        const QList<Sale> sales =
            sell({line(shop.item, shop.lot, 6), line(shop.item, shop.lot, 4), line(shop.item, other, 2)},
                 u"2026-12-14"_s, std::nullopt, shop.user);
        QCOMPARE(sales.size(), 3);
        QVERIFY(archived(shop.lot));
        QVERIFY(!archived(other));
        // No buyer is stored as NULL; a buyer by id.
        QCOMPARE(count(u"SELECT COUNT(*) FROM sales WHERE buyer_id IS NULL"_s), 3);
        const qint64 buyer = TempStore::sync(
            [] { return TempStore::db().rawInsert(u"INSERT INTO buyers (name, created_at) VALUES ('RAVI', 't')"_s); });
        const QList<Sale> withBuyer = sell({line(shop.item, other, 3)}, u"2026-12-14"_s, buyer, shop.user);
        QCOMPARE(withBuyer.first().buyerName, u"RAVI"_s);
        QCOMPARE(count(u"SELECT buyer_id FROM sales WHERE id = ?"_s, {withBuyer.first().id}), buyer);
        QVERIFY(archived(other));
    }

    void refusedSaleWritesNothing_data()
    {
        QTest::addColumn<double>("second");
        QTest::addColumn<bool>("missingItem");
        QTest::addColumn<bool>("fromLot"); // the second line
        QTest::addColumn<QString>("message");
        const double inf = std::numeric_limits<double>::infinity();
        // Over the lot, counting the first line of the same sale (6 + 5 > 10).
        QTest::newRow("oversell") << 5.0 << false << true << u"Rice: only 4 Kg available"_s;
        QTest::newRow("zero quantity") << 0.0 << false << true << u"Invalid quantity for Rice"_s;
        QTest::newRow("infinite quantity") << inf << false << true << u"Invalid quantity for Rice"_s;
        // Without a lot nothing bounds the quantity but the line's own check.
        QTest::newRow("infinite quantity without a lot") << inf << false << false << u"Invalid quantity for Rice"_s;
        QTest::newRow("huge quantity without a lot") << 1e308 << false << false << u"Invalid quantity for Rice"_s;
        QTest::newRow("not a number without a lot") << std::nan("") << false << false << u"Invalid quantity for Rice"_s;
        // A store failure part-way: the second line names an item that does not exist.
        QTest::newRow("store failure") << 1.0 << true << true << QString();
    }
    void refusedSaleWritesNothing()
    {
        QFETCH(double, second);
        QFETCH(bool, missingItem);
        QFETCH(bool, fromLot);
        QFETCH(QString, message);
        Shop shop;
        const QList<SaleLineItem> lines{line(shop.item, shop.lot, 6),
                                        missingItem ? SaleLineItem{9999, 0, second, 1, 1, 0}
                                                    : line(shop.item, fromLot ? shop.lot : 0, second)};
        QString error;
        try {
            sell(lines, u"2026-12-14"_s, std::nullopt, shop.user);
        } catch (const StoreError &e) {
            error = e.message();
        }
        QVERIFY(!error.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(error, message);
        QCOMPARE(count(u"SELECT COUNT(*) FROM sales"_s), 0);
        QVERIFY(!archived(shop.lot));
        const auto lots =
            TempStore::sync([&] { return PurchaseService::instance().getLotsWithRemainingForItem(shop.item); });
        QCOMPARE(lots.size(), 1);
        QCOMPARE(lots.first().remainingQty(), 10.0);
        // The receipt number was not used up.
        QCOMPARE(sell({line(shop.item, shop.lot, 1)}, u"2026-12-14"_s, std::nullopt, shop.user).first().receiptNumber,
                 u"DS-20261214-0001"_s);
    }

    void staleFormCannotOversell()
    {
        // Two tills read the same 10; the second sale of 6 finds only 4 left.
        Shop shop;
        sell({line(shop.item, shop.lot, 6)}, u"2026-12-14"_s, std::nullopt, shop.user);
        QVERIFY_THROWS_EXCEPTION(StoreError,
                                 sell({line(shop.item, shop.lot, 6)}, u"2026-12-14"_s, std::nullopt, shop.user));
        QCOMPARE(count(u"SELECT SUM(quantity) FROM sales"_s), 6);
    }

    void grouping()
    {
        auto sale = [](qint64 id, const QString &date, const QString &txn, const QString &receipt, double qty,
                       double price, double cost) {
            Sale s;
            s.id = id;
            s.saleDate = date;
            s.transactionId = txn;
            s.receiptNumber = receipt;
            s.quantity = qty;
            s.salePricePerUnit = price;
            s.purchasePriceRef = cost;
            return s;
        };
        // As loaded: newest date first, highest id first.
        const QList<Sale> sales{
            sale(9, u"2026-12-14"_s, u"B"_s, u"B"_s, 1, 10, 8),
            sale(8, u"2026-12-14"_s, u"B"_s, u"B"_s, 2, 5, 6),
            sale(7, u"2026-12-14"_s, u"A"_s, u"A"_s, 1, 10, 10),
            sale(6, u"2026-12-15"_s, QString(), u"OLD"_s, 1, 3, 1),
            sale(5, u"2026-12-15"_s, QString(), u"OLD"_s, 1, 3, 1),
        };
        const QList<SaleTransaction> txns = groupByTransaction(sales);
        QCOMPARE(txns.size(), 3);
        // A line without a transaction id is grouped by its receipt number.
        QCOMPARE(txns.at(0).key, u"OLD"_s);
        QCOMPARE(txns.at(0).lines.size(), 2);
        // Same date: the one whose first line has the higher id first.
        QCOMPARE(txns.at(1).key, u"B"_s);
        QCOMPARE(txns.at(2).key, u"A"_s);
        QCOMPARE(txns.at(1).total, 20.0);
        QCOMPARE(txns.at(1).profit, 20.0 - 8 - 12);
        QCOMPARE(txns.at(2).profit, 0.0);
        // Lines in the order sold, though they were read newest first.
        QCOMPARE(txns.at(1).toSales().first().id, 8);
        QCOMPARE(txns.at(1).toSales().last().id, 9);
    }

    // The holder reads the log by window: every row counted from the start, the transactions
    // of the rows asked for read on demand, far days forgotten again.
    void providerReadsByWindow()
    {
        Shop shop;
        TempStore::sync([&] {
            const qint64 big = StockFixture::purchase(shop.item, 1000, 10.0);
            for (int d = 1; d <= 6; ++d)
                for (int t = 0; t < 3; ++t)
                    SaleService::instance().addSaleTransaction(
                        std::nullopt, {}, {line(shop.item, big, 1), line(shop.item, big, 1)}, {},
                        u"2026-11-%1"_s.arg(d, 2, 10, QLatin1Char('0')), shop.user);
        });
        const QList<SaleTransaction> expected =
            groupByTransaction(TempStore::sync([] { return SaleService::instance().getSales(); }));
        SaleProvider provider;
        provider.setWindow(2, 2);
        QSignalSpy read(&provider, &SaleProvider::rowsChanged);
        await(provider.load());
        QVERIFY(provider.isLoaded());
        QCOMPARE(provider.transactionCount(), 18);
        QCOMPARE(provider.lineCount(), 36);
        QCOMPARE(provider.oldestDate(), u"2026-11-01"_s);
        // The first screen: the newest day only, in the log's order.
        QVERIFY(provider.transactionAt(0) && provider.transactionAt(2));
        QCOMPARE(provider.transactionAt(0)->receiptNumber, u"DS-20261106-0003"_s);
        QVERIFY(!provider.transactionAt(3));
        QVERIFY(!provider.transactionAt(17));

        // Rows asked for far apart are read apart, not with every day between them.
        provider.requestRows(3, 3);
        provider.requestRows(17, 17);
        QTRY_VERIFY_WITH_TIMEOUT(provider.transactionAt(3) && provider.transactionAt(17), 10000);
        QVERIFY(!provider.transactionAt(9));

        // Every row as the whole history groups it: the end, the middle, the start.
        const auto show = [&](int row) {
            provider.requestRows(row, row);
            QTRY_VERIFY_WITH_TIMEOUT(provider.transactionAt(row), 10000);
        };
        for (int row : {17, 9, 0, 4}) {
            show(row);
            const SaleTransaction &t = *provider.transactionAt(row);
            QCOMPARE(t.key, expected.at(row).key);
            QCOMPARE(t.lines.size(), 2);
            // A receipt reopened from the log lists its lines as they were sold.
            QVERIFY(t.lines.at(0).id < t.lines.at(1).id);
            QCOMPARE(t.total, expected.at(row).total);
        }
        QVERIFY(read.size() >= 3);
        // No more than two days held: the end, read first, is forgotten again.
        QVERIFY(!provider.transactionAt(17));

        // A jump to a date: its first row; a day without sales goes to the day before it.
        QCOMPARE(provider.rowOfDate(u"2026-11-04"_s), 6);
        QCOMPARE(provider.rowOfDate(u"2026-12-31"_s), 0);
        QCOMPARE(provider.rowOfDate(u"2026-10-01"_s), 17);
        QCOMPARE(provider.transactionCountBetween(u"2026-11-02"_s, u"2026-11-03"_s), 6);
    }

    // A sale recorded while the log is shown takes its row by date, whether its day is read,
    // not read yet, or new; a sale written past the holder is found when its day is read.
    void providerFollowsNewSales()
    {
        Shop shop;
        const qint64 big = TempStore::sync([&] {
            const qint64 lot = StockFixture::purchase(shop.item, 1000, 10.0);
            for (int d = 1; d <= 4; ++d)
                for (int t = 0; t < 2; ++t)
                    SaleService::instance().addSaleTransaction(std::nullopt, {}, {line(shop.item, lot, 1)}, {},
                                                               u"2026-11-%1"_s.arg(d, 2, 10, QLatin1Char('0')),
                                                               shop.user);
            return lot;
        });
        SaleProvider provider;
        provider.setWindow(1, 10);
        await(provider.load());
        QCOMPARE(provider.transactionCount(), 8);
        QVERIFY(!provider.transactionAt(4));
        QSignalSpy inserted(&provider, &SaleProvider::inserted);
        const auto add = [&](const QString &date) {
            return await(provider.addSaleTransaction(std::nullopt, {}, {line(shop.item, big, 1)}, {}, date))
                .first()
                .receiptNumber;
        };
        // Into the day read: at its head.
        QCOMPARE(add(u"2026-11-04"_s), u"DS-20261104-0003"_s);
        QCOMPARE(provider.transactionCount(), 9);
        QCOMPARE(provider.transactionAt(0)->receiptNumber, u"DS-20261104-0003"_s);
        // A new day, newer than all.
        add(u"2026-11-09"_s);
        QCOMPARE(provider.transactionAt(0)->receiptNumber, u"DS-20261109-0001"_s);
        QCOMPARE(provider.transactionAt(1)->receiptNumber, u"DS-20261104-0003"_s);
        // A day not read yet: counted at once, shown when read.
        add(u"2026-11-02"_s);
        QCOMPARE(provider.transactionCount(), 11);
        QCOMPARE(inserted.size(), 3);
        // Written past the holder, on a day not read: its notice counts it, the day's rows grow.
        sell({line(shop.item, big, 1)}, u"2026-11-01"_s, std::nullopt, shop.user);
        const int row = provider.rowOfDate(u"2026-11-02"_s);
        QCOMPARE(row, 6);
        provider.requestRows(row, provider.transactionCount() - 1);
        QTRY_VERIFY_WITH_TIMEOUT(provider.transactionAt(provider.transactionCount() - 1), 10000);
        QCOMPARE(provider.transactionCount(), 12);
        QCOMPARE(provider.lineCount(), 12); // the sale written past it is heard of too
        QCOMPARE(provider.transactionAt(row)->receiptNumber, u"DS-20261102-0003"_s);
        QCOMPARE(provider.transactionAt(11)->receiptNumber, u"DS-20261101-0001"_s);
        QCOMPARE(provider.transactionAt(9)->receiptNumber, u"DS-20261101-0003"_s);
        for (int r = 1; r < provider.transactionCount(); ++r)
            QVERIFY(provider.transactionAt(r - 1)->comesBefore(*provider.transactionAt(r)));
    }

    // Print and export read the whole log in short store calls, each asked for before the one
    // before is handed on: a sale written while the log is read waits for the step already
    // asked for at most, not for the rest of the log.
    void wholeLogReadInSteps()
    {
        Shop shop;
        TempStore::sync([&] {
            const qint64 big = StockFixture::purchase(shop.item, 30000, 10.0);
            const QList<SaleLineItem> lines(600, line(shop.item, big, 1));
            for (int d = 0; d < 40; ++d)
                SaleService::instance().addSaleTransaction(
                    std::nullopt, {}, lines, {}, QDate(2026, 8, 1).addDays(d).toString(u"yyyy-MM-dd"_s), shop.user);
        });
        SaleProvider provider;
        await(provider.load());
        const QList<SaleLogDay> days = provider.daysBetween({}, {});
        QCOMPARE(days.size(), 40);
        QFuture<QList<Sale>> written;
        int steps = 0, stepAfterWrite = -1;
        qsizetype lines = 0;
        QStringList dates;
        QtConcurrent::run([&] {
            SaleProvider::readLog(days, [&](const QList<SaleTransaction> &step) {
                ++steps;
                for (const SaleTransaction &t : step) {
                    lines += t.lines.size();
                    dates << t.saleDate;
                }
                if (steps == 1)
                    written = DatabaseService::instance().run([&shop] {
                        return SaleService::instance().addSaleTransaction(
                            std::nullopt, {}, {line(shop.item, shop.lot, 1)}, {}, u"2026-12-01"_s, shop.user);
                    });
                else if (stepAfterWrite < 0 && written.isFinished())
                    stepAfterWrite = steps;
                return true;
            });
        }).waitForFinished();
        QVERIFY(steps > 3);
        QVERIFY2(stepAfterWrite == 2 || stepAfterWrite == 3, qPrintable(QString::number(stepAfterWrite)));
        QCOMPARE(lines, 24000);
        QCOMPARE(dates.size(), 40);
        QCOMPARE(dates.first(), u"2026-09-09"_s);
        QCOMPARE(dates.last(), u"2026-08-01"_s);
    }

    // A sale saved while the log is being loaded is listed once, whichever lands first.
    void saleDuringLoadIsListedOnce_data()
    {
        QTest::addColumn<bool>("loadFirst");
        QTest::newRow("load, then sale") << true;
        QTest::newRow("sale, then load") << false;
    }

    void saleDuringLoadIsListedOnce()
    {
        QFETCH(bool, loadFirst);
        Shop shop;
        TempStore::sync([&] {
            const qint64 big = StockFixture::purchase(shop.item, 1000, 10.0);
            for (int d = 1; d <= 9; ++d)
                SaleService::instance().addSaleTransaction(std::nullopt, {}, {line(shop.item, big, 1)}, {},
                                                           u"2026-10-%1"_s.arg(d, 2, 10, QLatin1Char('0')), shop.user);
        });
        SaleProvider provider;
        provider.setWindow(1, 2);
        await(provider.load());
        auto sale = [&] {
            return provider.addSaleTransaction(std::nullopt, {}, {line(shop.item, shop.lot, 1)}, {}, u"2026-10-09"_s);
        };
        if (loadFirst) {
            auto loading = provider.load();
            await(sale());
            await(std::move(loading));
        } else {
            auto selling = sale();
            await(provider.load());
            await(std::move(selling));
        }
        QCOMPARE(provider.transactionCount(), 10);
        QCOMPARE(provider.lineCount(), 10);
        QCOMPARE(provider.transactionAt(0)->receiptNumber, u"DS-20261009-0002"_s);
        QCOMPARE(provider.transactionAt(1)->receiptNumber, u"DS-20261009-0001"_s);
    }
};

QTEST_GUILESS_MAIN(TstSaleService)
#include "tst_sale_service.moc"
