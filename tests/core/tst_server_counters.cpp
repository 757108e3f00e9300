// Counters selling on one PostgreSQL server at once, and failing under it. Each counter is this
// test binary run again as a child process (its own DatabaseService and connection, as a second
// till has), told what to sell line by line on its standard input:
//   "sell <date> <lot>:<item>:<qty>[,<lot>:<item>:<qty>…]"  one sale; it answers
//                                                           "sold <receipt>" or "refused <reason>"
//   "loop <date> <lots as above>"                           the same sale again and again,
//                                                           "sold <receipt>" after each
// It says "ready" once its store is open.
//
// The race: two counters sell the last unit of one lot (or the last units of two lots, named in
// opposite orders) at the same moment, round after round: exactly one of them sells, the other is
// refused with the stock's reason, no lot is sold below nothing, the receipts of each date are
// numbered 1, 2, 3… without a gap or a repeat, and the kept sums agree with the rows.
// The kills: a counter killed between sales or in the middle of one, and the server restarted in
// the middle of one, leave every sale whole or absent.

#include "services/database_service.h"
#include "services/sale_service.h"
#include "services/server_init.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Rounds = 1000;
// Every fourth round sells two lots, which the two counters name in opposite orders.
constexpr int TwoLotsEvery = 4;
const QStringList SaleDates{u"2026-03-02"_s, u"2026-03-03"_s, u"2026-03-04"_s};
const QString Price = u"10"_s;
// The advisory lock a sale's payment waits for while a test holds it (holdPayments).
constexpr int PaymentHold = 734201;

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// "<lot>:<item>:<qty>,…" as sale lines at ₹10.00 from a lot that cost ₹10.00 (no margin, no tax).
QList<SaleLineItem> linesOf(const QString &text)
{
    QList<SaleLineItem> lines;
    for (const QString &part : text.split(u',')) {
        const QStringList f = part.split(u':');
        lines.append({f.at(1).toLongLong(), f.at(0).toLongLong(), f.at(2).toDouble(), 10.0, 10.0, 0.0});
    }
    return lines;
}

QString lineText(qint64 lot, qint64 item, double qty)
{
    return u"%1:%2:%3"_s.arg(lot).arg(item).arg(qty);
}

// A counter: the child process's whole life.
int runCounter()
{
    auto &store = DatabaseService::instance();
    store.setCounter(qEnvironmentVariable("QUORVEL_COUNTER_NAME"));
    try {
        store.initialize(qEnvironmentVariable("QUORVEL_COUNTER_STORE")).waitForFinished();
    } catch (const StoreError &e) {
        say("cannot open: " + e.message().toUtf8());
        return 1;
    }
    const qint64 user = store
                            .run([] {
                                return DatabaseService::instance()
                                    .db()
                                    .scalar(u"SELECT id FROM users ORDER BY id LIMIT 1"_s)
                                    .toLongLong();
                            })
                            .result();
    say("ready");
    const auto sell = [&](const QString &date, const QList<SaleLineItem> &lines) -> QByteArray {
        try {
            const QList<Sale> sold =
                store
                    .run([=] {
                        return SaleService::instance().addSaleTransaction(std::nullopt, {}, lines, {}, date, user);
                    })
                    .result();
            return "sold " + sold.first().receiptNumber.toUtf8();
        } catch (const StoreError &e) {
            return "refused " + e.message().simplified().toUtf8();
        }
    };
    for (std::string command; std::getline(std::cin, command);) {
        const QStringList words = QString::fromStdString(command).split(u' ');
        if (words.size() != 3)
            continue;
        const QList<SaleLineItem> lines = linesOf(words.at(2));
        if (words.at(0) == u"sell"_s) {
            say(sell(words.at(1), lines));
        } else if (words.at(0) == u"loop"_s) {
            for (;;)
                say(sell(words.at(1), lines));
        }
    }
    store.close();
    return 0;
}

// A counter child on the store the test has open.
class Counter final
{
public:
    explicit Counter(const QString &name)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QUORVEL_COUNTER_STORE"_s, DatabaseService::instance().path());
        env.insert(u"QUORVEL_COUNTER_NAME"_s, name);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(), {});
    }
    ~Counter()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished();
        }
    }
    Counter(const Counter &) = delete;
    Counter &operator=(const Counter &) = delete;

    // Written through at once: QProcess would otherwise hold it until this child is waited on.
    void send(const QString &command)
    {
        process_.write(command.toUtf8() + '\n');
        process_.waitForBytesWritten();
    }
    // The next line it says, or an empty one when it says nothing for `waitMs` or has ended.
    QByteArray line(int waitMs = 30000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!process_.canReadLine()) {
            if (process_.state() == QProcess::NotRunning || waited.elapsed() > waitMs)
                return {};
            process_.waitForReadyRead(100);
        }
        return process_.readLine().trimmed();
    }
    QByteArray lineIfAny() { return process_.canReadLine() ? process_.readLine().trimmed() : QByteArray(); }
    void kill()
    {
        process_.kill();
        process_.waitForFinished();
    }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }

private:
    QProcess process_;
};

// A second plain connection to the test's database, for what the services have no word for.
std::unique_ptr<ServerLink> link()
{
    return std::make_unique<ServerLink>(DatabaseService::instance().path());
}

qint64 number(ServerLink &db, const QString &sql)
{
    return db.scalar(sql).toLongLong();
}

// While held (on `db`'s session), every sale stops in the server as it writes its payment, its
// lines already written: a sale caught in the middle.
void holdPayments(ServerLink &db)
{
    db.execute(u"CREATE FUNCTION qv_test_hold_payment() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
               "PERFORM pg_advisory_xact_lock(%1); RETURN NEW; END $$"_s.arg(PaymentHold));
    db.execute(u"CREATE TRIGGER qv_test_hold_payment BEFORE INSERT ON sale_payments FOR EACH ROW "
               "EXECUTE FUNCTION qv_test_hold_payment()"_s);
    db.execute(u"SELECT pg_advisory_lock(%1)"_s.arg(PaymentHold));
}

// Whether a sale is waiting at the hold.
bool saleHeld(ServerLink &db)
{
    return number(db, u"SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted"_s) > 0;
}

void releasePayments(ServerLink &db)
{
    db.execute(u"SELECT pg_advisory_unlock_all()"_s);
    db.execute(u"DROP TRIGGER IF EXISTS qv_test_hold_payment ON sale_payments"_s);
    db.execute(u"DROP FUNCTION IF EXISTS qv_test_hold_payment()"_s);
}

// What every store must hold however its writes ended: each sale whole (its lines and the
// payment of their total), no lot sold past what it had, and the kept sums as the rows add up.
// Gives what is wrong, or nothing.
QString wholeness(ServerLink &db)
{
    if (const qint64 odd = number(db, u"SELECT COUNT(*) FROM (SELECT s.transaction_id, SUM(ROUND(CAST(s.quantity * "
                                      "s.sale_price_per_unit * 100 AS NUMERIC))) AS lines, (SELECT "
                                      "SUM(ROUND(CAST(p.amount * 100 AS NUMERIC))) FROM sale_payments p WHERE "
                                      "p.transaction_id = s.transaction_id) AS paid FROM sales s GROUP BY "
                                      "s.transaction_id) t WHERE paid IS DISTINCT FROM lines"_s))
        return u"%1 sales whose payments are not their lines' total"_s.arg(odd);
    if (const qint64 odd = number(db, u"SELECT COUNT(*) FROM sale_payments WHERE transaction_id NOT IN "
                                      "(SELECT transaction_id FROM sales)"_s))
        return u"%1 payments of no sale"_s.arg(odd);
    if (const qint64 odd = number(db, u"SELECT COUNT(*) FROM purchases p WHERE p.quantity - p.loss_qty - "
                                      "COALESCE((SELECT SUM(s.quantity) FROM sales s WHERE s.purchase_id = p.id), 0) "
                                      "< -1e-9"_s))
        return u"%1 lots sold past what they had"_s.arg(odd);
    // Kept by one up or down per transaction, where two writers could lose a count.
    if (const qint64 odd = number(db, u"SELECT COUNT(*) FROM day_sums d WHERE d.transactions <> (SELECT "
                                      "COUNT(DISTINCT transaction_id) FROM sales WHERE sale_date = d.day)"_s))
        return u"%1 days whose kept count of transactions is not theirs"_s.arg(odd);
    if (const QVariant odd = db.scalar(ServerInit::keptSumsAtOddsSql()); !odd.isNull())
        return u"the kept sums disagree with the rows at "_s + odd.toString();
    return {};
}

// Runs the server's pg_ctl (as its owner, "postgres", when the test runs as root); its
// complaint when it fails.
QString pgCtl(const QStringList &args)
{
    QStringList versions = QDir(u"/usr/lib/postgresql"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toDouble() < b.toDouble(); });
    if (versions.isEmpty())
        return u"PostgreSQL's server is not installed"_s;
    const QString ctl = u"/usr/lib/postgresql/%1/bin/pg_ctl"_s.arg(versions.last());
    QProcess run;
    if (::geteuid() == 0)
        run.start(u"runuser"_s, QStringList{u"-u"_s, u"postgres"_s, u"--"_s, ctl} + args);
    else
        run.start(ctl, args);
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return QString::fromLocal8Bit(run.readAllStandardError()) + run.errorString();
    return {};
}

// The user who sells, and items with lots of `qty` each.
struct Shop
{
    qint64 user = 0;
    QList<qint64> items;
};

Shop makeShop(int items)
{
    return TempStore::sync([items] {
        Shop s;
        s.user = TempStore::insertUser(u"owner"_s, u"Owner"_s, u"super_admin"_s).id;
        for (int i = 0; i < items; ++i)
            s.items << StockFixture::item(u"Item %1"_s.arg(i + 1), u"Nos"_s, 0.0);
        return s;
    });
}

QList<qint64> addLots(qint64 item, int count, double qty)
{
    return TempStore::sync([=] {
        return TempStore::db().transaction([&](StoreConnection &) {
            QList<qint64> lots;
            for (int i = 0; i < count; ++i)
                lots << StockFixture::purchase(item, qty, 10.0, u"2026-01-01"_s, 0, false, 1);
            return lots;
        });
    });
}

// The sale number in a receipt "DS-yyyyMMdd-NNNN", or 0.
int receiptSerial(const QString &receipt)
{
    return receipt.section(u'-', 2).toInt();
}

} // namespace

class TstServerCounters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TempStore::onServer())
            QSKIP("two counters share a PostgreSQL server; run as tst_server_counters_pg");
        if (qEnvironmentVariable("QUORVEL_TEST_PG").isEmpty()) {
            std::fputs("SKIP: QUORVEL_TEST_PG names no PostgreSQL server for this test\n", stdout);
            std::fflush(stdout);
            std::_Exit(77);
        }
    }

    void lastUnitIsSoldOnce()
    {
        TempStore store;
        store.open();
        const Shop shop = makeShop(2);
        // A lot of one unit per round; a second one of the other item for the rounds of two lots.
        const QList<qint64> first = addLots(shop.items.at(0), Rounds, 1);
        const QList<qint64> second = addLots(shop.items.at(1), Rounds / TwoLotsEvery, 1);

        Counter one(u"Counter 1"_s), two(u"Counter 2"_s);
        QCOMPARE(one.line(), QByteArray("ready"));
        QCOMPARE(two.line(), QByteArray("ready"));
        QHash<QString, QSet<int>> receipts; // the numbers given per date
        int soldByOne = 0;
        for (int r = 0; r < Rounds; ++r) {
            // Mostly both on one date; every third round on two dates, so that no receipt series
            // is shared and only the lot's own lock stands between the two.
            const QString date = SaleDates.at(r % SaleDates.size());
            const QString otherDate = r % 3 == 2 ? SaleDates.at((r + 1) % SaleDates.size()) : date;
            const QString a = lineText(first.at(r), shop.items.at(0), 1);
            QString forOne = a, forTwo = a;
            if (r % TwoLotsEvery == TwoLotsEvery - 1) {
                const QString b = lineText(second.at(r / TwoLotsEvery), shop.items.at(1), 1);
                forOne = a + u',' + b;
                forTwo = b + u',' + a;
            }
            // Both are told at once, each first in turn, and both answer before the next round.
            if (r % 2 == 0) {
                one.send(u"sell %1 %2"_s.arg(date, forOne));
                two.send(u"sell %1 %2"_s.arg(otherDate, forTwo));
            } else {
                two.send(u"sell %1 %2"_s.arg(otherDate, forTwo));
                one.send(u"sell %1 %2"_s.arg(date, forOne));
            }
            const QByteArray answers[2] = {one.line(), two.line()};
            const int sold = int(answers[0].startsWith("sold ")) + int(answers[1].startsWith("sold "));
            QVERIFY2(sold == 1, qPrintable(u"round %1: %2 / %3"_s.arg(r).arg(QString::fromUtf8(answers[0]),
                                                                             QString::fromUtf8(answers[1]))));
            const QByteArray &won = answers[0].startsWith("sold ") ? answers[0] : answers[1];
            const QByteArray &lost = answers[0].startsWith("sold ") ? answers[1] : answers[0];
            soldByOne += answers[0].startsWith("sold ") ? 1 : 0;
            // The refused one names the stock: its first line's lot has nothing left.
            static const QRegularExpression stockReason(u"^refused Item [12]: only 0 Nos available$"_s);
            QVERIFY2(stockReason.match(QString::fromUtf8(lost)).hasMatch(), lost.constData());
            const QString receipt = QString::fromUtf8(won.mid(5));
            const QString soldOn = answers[0].startsWith("sold ") ? date : otherDate;
            QVERIFY2(receipt.startsWith(u"DS-"_s + QString(soldOn).remove(u'-') + u'-'), qPrintable(receipt));
            QVERIFY2(!receipts[soldOn].contains(receiptSerial(receipt)), qPrintable(receipt));
            receipts[soldOn].insert(receiptSerial(receipt));
        }
        // Both counters sold: the race was run, not one counter always first.
        QVERIFY2(soldByOne > 0 && soldByOne < Rounds, qPrintable(QString::number(soldByOne)));

        const auto db = link();
        QCOMPARE(wholeness(*db), QString());
        // Every lot sold once, to nothing left.
        QCOMPARE(number(*db, u"SELECT COUNT(*) FROM purchases p WHERE (SELECT COUNT(*) FROM sales s "
                             "WHERE s.purchase_id = p.id) <> 1"_s),
                 0);
        QCOMPARE(number(*db, u"SELECT COUNT(*) FROM item_stock_sums WHERE abs(quantity - sold_qty) > 1e-9"_s), 0);
        // Each date's receipts are 1…n, as the counters were told, and each names its counter.
        for (const QString &date : SaleDates) {
            const QList<QVariantList> rows =
                db->query(u"SELECT receipt_number FROM sales WHERE sale_date = $1 GROUP BY receipt_number "
                          "ORDER BY receipt_number"_s,
                          {date});
            QSet<int> expected;
            for (int n = 1; n <= int(rows.size()); ++n)
                expected.insert(n);
            QSet<int> stored;
            for (const QVariantList &row : rows)
                stored.insert(receiptSerial(row.first().toString()));
            QCOMPARE(stored, expected);
            QCOMPARE(receipts.value(date), expected);
        }
        QCOMPARE(number(*db, u"SELECT COUNT(DISTINCT transaction_id) FROM sales WHERE counter = 'Counter 1'"_s),
                 qint64(soldByOne));
        QCOMPARE(number(*db, u"SELECT COUNT(DISTINCT transaction_id) FROM sales"_s), qint64(Rounds));
    }

    void killedCounterLeavesWholeSales_data()
    {
        QTest::addColumn<bool>("midSale");
        // Selling sale after sale when killed: the sale in flight is whole or absent.
        QTest::newRow("between sales") << false;
        // Killed while the server holds a sale's lines and waits for its payment.
        QTest::newRow("inside a sale") << true;
    }
    void killedCounterLeavesWholeSales()
    {
        QFETCH(bool, midSale);
        TempStore store;
        store.open();
        const Shop shop = makeShop(4);
        QStringList lines;
        for (const qint64 item : shop.items)
            lines << lineText(addLots(item, 1, 1e6).first(), item, 1 + lines.size());
        const QString sale = lines.join(u',');
        const auto db = link();
        auto counter = std::make_unique<Counter>(u"Counter 2"_s);
        QCOMPARE(counter->line(), QByteArray("ready"));
        for (int i = 0; i < 5; ++i) {
            counter->send(u"sell %1 %2"_s.arg(SaleDates.first(), sale));
            QVERIFY(counter->line().startsWith("sold "));
        }
        int sold = 5;
        if (midSale) {
            holdPayments(*db);
            counter->send(u"sell %1 %2"_s.arg(SaleDates.first(), sale));
            QTRY_VERIFY_WITH_TIMEOUT(saleHeld(*db), 10000);
        } else {
            counter->send(u"loop %1 %2"_s.arg(SaleDates.first(), sale));
            for (int i = 0; i < 20; ++i) {
                QVERIFY(counter->line().startsWith("sold "));
                ++sold;
            }
        }
        counter->kill();
        QCOMPARE(counter->exitStatus(), QProcess::CrashExit);
        while (counter->lineIfAny().startsWith("sold "))
            ++sold;
        if (midSale)
            releasePayments(*db);
        // The killed counter's server session ends (its transaction undone) before the next
        // write waits on it.
        QTRY_COMPARE_WITH_TIMEOUT(
            number(*db, u"SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND state = "
                        "'idle in transaction' OR wait_event_type = 'Lock' AND datname = current_database()"_s),
            0, 10000);

        QCOMPARE(wholeness(*db), QString());
        QCOMPARE(number(*db, u"SELECT COUNT(*) FROM (SELECT transaction_id FROM sales GROUP BY transaction_id "
                             "HAVING COUNT(*) <> 4) t"_s),
                 0);
        const qint64 sales = number(*db, u"SELECT COUNT(DISTINCT transaction_id) FROM sales"_s);
        if (midSale)
            QCOMPARE(sales, qint64(sold));
        else
            QVERIFY2(sales == sold || sales == sold + 1, qPrintable(u"%1 kept, %2 sold"_s.arg(sales).arg(sold)));
        // Another counter sells on the same lots at once, with the next receipt number.
        counter = std::make_unique<Counter>(u"Counter 1"_s);
        QCOMPARE(counter->line(), QByteArray("ready"));
        counter->send(u"sell %1 %2"_s.arg(SaleDates.first(), sale));
        QCOMPARE(counter->line(), u"sold DS-20260302-%1"_s.arg(sales + 1, 4, 10, QChar(u'0')).toUtf8());
        QCOMPARE(wholeness(*db), QString());
    }

    // The server restarted (pg_ctl restart -m fast) while it holds half a sale: the sale fails
    // with the server's reason, none of it is kept, and once the store is open again the same
    // sale goes through. On a server of the test's own, so that the restart cuts no other test.
    void restartedServerKeepsNoHalfSale()
    {
        const QString script = QStringLiteral(QUORVEL_PG_SERVER_SCRIPT);
        QTemporaryDir folder(u"/tmp/quorvel-pgrestart.XXXXXX"_s);
        QVERIFY(folder.isValid());
        // The server's owner ("postgres" under root) makes its folder inside.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        const QString dir = folder.path() + u"/server"_s;
        QProcess start;
        start.start(script, {u"start"_s, dir});
        QVERIFY(start.waitForFinished(60000));
        QVERIFY2(start.exitCode() == 0, start.readAllStandardError().constData());
        const QString url = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
        const auto stopped = qScopeGuard([&] { QProcess::execute(script, {u"stop"_s, dir}); });
        const QByteArray shared = qgetenv("QUORVEL_TEST_PG");
        qputenv("QUORVEL_TEST_PG", url.toUtf8());
        const auto restored = qScopeGuard([&] { qputenv("QUORVEL_TEST_PG", shared); });
        {
            TempStore store;
            store.open();
            const Shop shop = makeShop(4);
            QList<SaleLineItem> lines;
            for (const qint64 item : shop.items)
                lines.append({item, addLots(item, 1, 1000).first(), 1.0 + lines.size(), 10.0, 10.0, 0.0});
            const auto sell = [&] {
                return DatabaseService::instance().run([&] {
                    return SaleService::instance().addSaleTransaction(std::nullopt, {}, lines, {}, SaleDates.first(),
                                                                      shop.user);
                });
            };
            QCOMPARE(sell().result().first().receiptNumber, u"DS-20260302-0001"_s);
            {
                const auto db = link();
                holdPayments(*db);
                QFuture<QList<Sale>> held = sell();
                QTRY_VERIFY_WITH_TIMEOUT(saleHeld(*db), 10000);
                QCOMPARE(pgCtl({u"-D"_s, dir + u"/data"_s, u"-m"_s, u"fast"_s, u"-w"_s, u"restart"_s}), QString());
                // The sale that was half-written fails, with the server's reason.
                QString reason;
                try {
                    held.waitForFinished();
                } catch (const StoreError &e) {
                    reason = e.message();
                }
                QVERIFY2(!reason.isEmpty(), "a sale cut by the server's restart was reported as written");
            }
            // Nothing of it was kept: one sale, whole.
            const auto db = link();
            releasePayments(*db);
            QCOMPARE(number(*db, u"SELECT COUNT(*) FROM sales"_s), 4);
            QCOMPARE(number(*db, u"SELECT COUNT(*) FROM sale_payments"_s), 1);
            QCOMPARE(wholeness(*db), QString());
            // The connection was lost with the restart: opened again, the store takes the sale,
            // under the number the failed one gave back.
            store.close();
            store.open();
            QCOMPARE(sell().result().first().receiptNumber, u"DS-20260302-0002"_s);
            QCOMPARE(wholeness(*db), QString());
        }
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("QUORVEL_COUNTER_STORE"))
        return runCounter();
    TstServerCounters test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_counters.moc"
