#include "models/buyer_account.h"
#include "providers/auth_provider.h"
#include "providers/buyer_provider.h"
#include "providers/providers.h"
#include "providers/sale_provider.h"
#include "services/account_service.h"
#include "services/buyer_service.h"
#include "services/day_close_service.h"
#include "services/pdf_service.h"
#include "services/report_service.h"
#include "services/sale_service.h"
#include "support/stock_fixture.h"
#include "support/task_failure.h"
#include "support/temp_store.h"
#include "utils/money.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QString daysAgo(int days)
{
    return QDate::currentDate().addDays(-days).toString(Qt::ISODate);
}

qint64 signIn(const QString &role)
{
    const AppUser user = TempStore::sync([role] { return TempStore::insertUser(role, role, role); });
    Providers::auth().refreshCurrentUser(user);
    return user.id;
}

// A sale of one line of `total` at 1 unit, paid as given, on `date`.
QList<Sale> sell(qint64 item, std::optional<qint64> buyer, double total, const QList<SalePayment> &parts,
                 const QString &date, qint64 user, bool allowOverLimit = false)
{
    return SaleService::instance().addSaleTransaction(buyer, {}, {{item, 0, 1, total, 0, 0}}, {}, date, user,
                                                      {parts, std::nullopt}, allowOverLimit);
}

// The text of a PDF as pdftotext gives it, blanks of the layout collapsed.
QString pdfText(const QByteArray &pdf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(u"doc.pdf"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        qFatal("cannot write the PDF");
    file.close();
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, file.fileName(), u"-"_s});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("pdftotext failed");
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

qint64 count(const QString &table)
{
    return TempStore::db().scalar(u"SELECT COUNT(*) FROM "_s + table).toLongLong();
}

} // namespace

class TstAccounts : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        store_ = std::make_unique<TempStore>();
        store_->open();
        Providers::reset();
    }
    void cleanup()
    {
        Providers::reset();
        store_.reset();
    }

    // One credit sale and one older sale without a stored payment: the receipts, the log card,
    // the sales log, the day close, the dues and the revenue show the same paise.
    void oneFigureEverywhere()
    {
        const qint64 user = signIn(u"admin"_s);
        const QString day = daysAgo(3);
        const qint64 item = TempStore::sync([] { return StockFixture::item(u"Rice"_s); });
        const qint64 buyer = TempStore::sync([] { return BuyerService::instance().getOrCreate(u"RAVI"_s).id; });
        const QList<SaleLineItem> items{
            {item, 0, 1, 2.675, 1, 0}, {item, 0, 3, 0.335, 0.1, 0}, {item, 0, 1, 1.335, 1, 0}};
        TempStore::sync([&] {
            SaleService::instance().addSaleTransaction(buyer, {}, items, {}, day, user,
                                                       {{{PaymentMode::Credit, 5.03}}, std::nullopt});
            // Recorded before payments were kept: paid in cash, 2.68 + 1.34 (4.01 unrounded).
            TempStore::db().rawInsert(
                u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
                "sale_date, receipt_number, transaction_id, sold_by, created_at) VALUES "
                "(?1, 1, 2.675, 1, 0, ?2, 'OLD-1', 'OLD-1', ?3, 't'), (?1, 1, 1.335, 1, 0, ?2, 'OLD-1', 'OLD-1', ?3, 't')"_s,
                {item, day, user});
        });
        const QList<SaleTransaction> log = TempStore::sync([day] {
            SaleLogNames names;
            return SaleService::instance().readSalesLogTransactions(day, day, names);
        });
        QCOMPARE(log.size(), 2);
        const SaleTransaction &credit = log.at(0).key == u"OLD-1"_s ? log.at(1) : log.at(0);
        const SaleTransaction &old = log.at(0).key == u"OLD-1"_s ? log.at(0) : log.at(1);
        QCOMPARE(credit.totalPaise, 503);
        QCOMPARE(old.totalPaise, 402);

        auto &pdf = PdfService::instance();
        const QString a4 = pdfText(pdf.generateReceipt(credit.toSales(), std::nullopt, credit.payment));
        const QString roll = pdfText(pdf.generateRollReceipt(credit.toSales(), std::nullopt, credit.payment, 80));
        for (const QString &receipt : {a4, roll}) {
            for (const QString &amount : {u"2.68"_s, u"1.01"_s, u"1.34"_s, u"5.03"_s})
                QVERIFY2(receipt.contains(amount), qPrintable(amount + u" in "_s + receipt));
            QVERIFY2(!receipt.contains(u"5.02"_s), qPrintable(receipt));
        }
        const QString logPdf = pdfText(pdf.generateSalesLogReport(log, std::nullopt));
        for (const QString &amount : {u"5.03"_s, u"4.02"_s, u"9.05"_s})
            QVERIFY2(logPdf.contains(amount), qPrintable(amount + u" in "_s + logPdf));

        const DayCloseFigures close = TempStore::sync([day] { return DayCloseService::instance().figures(day); });
        QCOMPARE(toPaise(close.creditSales), 503);
        QCOMPARE(toPaise(close.cashSales), 402);
        QCOMPARE(TempStore::sync([buyer] { return AccountService::instance().duesOf(buyer); }), 503);
        const DuesReport dues =
            TempStore::sync([] { return AccountService::instance().getDuesReport(QDate::currentDate()); });
        QCOMPARE(dues.totalPaise, 503);
        const DashboardStats stats =
            TempStore::sync([day] { return ReportService::instance().getDashboard(day, day).first; });
        QCOMPARE(toPaise(stats.revenue), 905);
    }

    // A small history whose dues, account and ages are known by hand; money adds up in paise.
    void duesAndAgeing()
    {
        const qint64 user = signIn(u"admin"_s);
        struct Ids
        {
            qint64 a, b, c, d, e;
        };
        const Ids ids = TempStore::sync([user] {
            auto &accounts = AccountService::instance();
            auto &buyers = BuyerService::instance();
            const qint64 item = StockFixture::item(u"Rice"_s);
            const Ids b{buyers.getOrCreate(u"ASHA"_s).id, buyers.getOrCreate(u"BALU"_s).id,
                        buyers.getOrCreate(u"CHITRA"_s).id, buyers.getOrCreate(u"DEV"_s).id,
                        buyers.getOrCreate(u"EBI"_s).id};
            // ASHA: 0.10 and 0.20 on credit (the second half of a split), then 5.00; pays 0.25,
            // which clears the first sale and part of the second.
            sell(item, b.a, 0.10, {{PaymentMode::Credit, 0.10}}, daysAgo(100), user);
            sell(item, b.a, 0.30, {{PaymentMode::Cash, 0.10}, {PaymentMode::Credit, 0.20}}, daysAgo(70), user);
            sell(item, b.a, 5.00, {{PaymentMode::Credit, 5.00}}, daysAgo(10), user);
            accounts.receivePayment(b.a, 0.25, PaymentMode::Upi, daysAgo(5), u"part"_s, user);
            // BALU paid in full, and the payment was taken back.
            sell(item, b.b, 100, {{PaymentMode::Credit, 100}}, daysAgo(40), user);
            const AccountEntry paid = accounts.receivePayment(b.b, 100, PaymentMode::Cash, daysAgo(35), {}, user);
            accounts.reversePayment(paid.id, user);
            sell(item, b.c, 50, {{PaymentMode::Credit, 50}}, daysAgo(5), user);
            sell(item, b.d, 30, {{PaymentMode::Credit, 30}}, daysAgo(200), user);
            accounts.receivePayment(b.d, 10, PaymentMode::Card, daysAgo(150), {}, user);
            // EBI owes nothing: not on the report.
            sell(item, b.e, 20, {{PaymentMode::Credit, 20}}, daysAgo(20), user);
            accounts.receivePayment(b.e, 20, PaymentMode::Cash, daysAgo(1), {}, user);
            return b;
        });

        const DuesReport report =
            TempStore::sync([] { return AccountService::instance().getDuesReport(QDate::currentDate()); });
        struct Expected
        {
            qint64 id;
            qint64 dues;
            int days;
            DuesAge age;
            std::array<qint64, 4> ages; // 0–30, 31–60, 61–90, Over 90
        };
        // ASHA's 5.05 is the 5.00 of ten days ago and the 0.05 left of the sale of seventy.
        const QList<Expected> expected{{ids.d, 2000, 200, DuesAge::Over90, {0, 0, 0, 2000}},
                                       {ids.a, 505, 70, DuesAge::UpTo90, {500, 0, 5, 0}},
                                       {ids.b, 10000, 40, DuesAge::UpTo60, {0, 10000, 0, 0}},
                                       {ids.c, 5000, 5, DuesAge::UpTo30, {5000, 0, 0, 0}}};
        QCOMPARE(report.lines.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const DuesLine &line = report.lines.at(i);
            QCOMPARE(line.buyerId, expected.at(i).id);
            QCOMPARE(line.duesPaise, expected.at(i).dues);
            QCOMPARE(line.days, expected.at(i).days);
            QCOMPARE(line.age, expected.at(i).age);
            QCOMPARE(line.agePaise, expected.at(i).ages);
        }
        QCOMPARE(report.totalPaise, 17505);
        // The document a person can open: buyers, ages and totals as on screen.
        const QByteArray pdf = PdfService::instance().generateDuesReport(report, std::nullopt);
        QVERIFY(pdf.startsWith("%PDF"));
        QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
        QFile out(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR "/dues.pdf"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(pdf);
        QCOMPARE(report.agePaise, (std::array<qint64, 4>{5500, 10000, 5, 2000}));

        // The register and the account agree with the report to the paisa.
        const QList<Buyer> buyers = TempStore::sync([] { return BuyerService::instance().getBuyers(); });
        QHash<qint64, qint64> dues;
        for (const Buyer &b : buyers)
            dues.insert(b.id, b.duesPaise);
        QCOMPARE(dues.value(ids.a), 505);
        QCOMPARE(dues.value(ids.b), 10000);
        QCOMPARE(dues.value(ids.e), 0);
        const BuyerAccount asha = TempStore::sync([&] { return AccountService::instance().getAccount(ids.a); });
        QCOMPARE(asha.duesPaise, 505);
        // Newest first, each with the dues after it.
        QList<qint64> balances, effects;
        for (const AccountEntry &e : asha.entries) {
            balances.append(e.balancePaise);
            effects.append(e.effectPaise());
        }
        QCOMPARE(effects, (QList<qint64>{-25, 500, 20, 10}));
        QCOMPARE(balances, (QList<qint64>{505, 530, 30, 10}));
        // The reversed payment is marked, and its reversal adds the amount back.
        const BuyerAccount balu = TempStore::sync([&] { return AccountService::instance().getAccount(ids.b); });
        QCOMPARE(balu.entries.size(), 3);
        QVERIFY(balu.entries.at(0).reversesId.has_value());
        QVERIFY(balu.entries.at(1).reversed);
        QCOMPARE(balu.duesPaise, 10000);

        // The kept dues follow any write to the rows, whoever makes it.
        const qint64 after = TempStore::sync([&] {
            auto &db = TempStore::db();
            db.rawUpdate(u"UPDATE sale_payments SET amount = 6.00 WHERE buyer_id = ? AND amount = 5.00"_s, {ids.a});
            db.rawDelete(u"DELETE FROM buyer_payments WHERE buyer_id = ?"_s, {ids.a});
            return AccountService::instance().duesOf(ids.a);
        });
        QCOMPARE(after, 630);
    }

    // The purge of old records takes old sales but not what buyers still owe for them.
    void purgeKeepsTheDues()
    {
        const qint64 user = signIn(u"admin"_s);
        const qint64 buyer = TempStore::sync([user] {
            const qint64 item = StockFixture::item(u"Rice"_s);
            const qint64 b = BuyerService::instance().getOrCreate(u"ASHA"_s).id;
            sell(item, b, 80, {{PaymentMode::Cash, 30}, {PaymentMode::Credit, 50}}, daysAgo(1000), user);
            AccountService::instance().receivePayment(b, 20, PaymentMode::Cash, daysAgo(900), {}, user);
            return b;
        });
        TempStore::sync([] {
            DatabaseService::instance().purgeDataOlderThan(QDateTime(QDate::currentDate().addYears(-2), QTime()));
        });
        const auto [dues, cashParts] = TempStore::sync([buyer] {
            return std::pair{AccountService::instance().getAccount(buyer).duesPaise,
                             TempStore::db().scalar(u"SELECT COUNT(*) FROM sale_payments WHERE mode = 'cash'"_s).toLongLong()};
        });
        QCOMPARE(dues, 3000);
        QCOMPARE(cashParts, 0);
        QCOMPARE(TempStore::sync([buyer] { return AccountService::instance().duesOf(buyer); }), 3000);
    }

    // Credit past the limit: refused by the service without the admin's word, which only an
    // admin's holder passes on.
    void creditLimitPerRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<double>("credit");
        QTest::addColumn<QString>("refusal");
        const QString over = u"Dues would be ₹0.30 over ASHA's limit of ₹100.00. Only an admin can sell over a buyer's limit."_s;
        QTest::newRow("operator within") << u"shop_operator"_s << false << 39.70 << QString();
        QTest::newRow("operator over") << u"shop_operator"_s << false << 40.0 << over;
        QTest::newRow("operator over, asks to allow") << u"shop_operator"_s << true << 40.0
                                                      << u"Only an administrator can do this"_s;
        QTest::newRow("admin over, not confirmed") << u"admin"_s << false << 40.0 << over;
        QTest::newRow("admin over, confirmed") << u"admin"_s << true << 40.0 << QString();
    }

    void creditLimitPerRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, allow);
        QFETCH(double, credit);
        QFETCH(QString, refusal);
        const qint64 user = signIn(role);
        const auto [item, buyer] = TempStore::sync([user] {
            const qint64 rice = StockFixture::item(u"Rice"_s);
            const Buyer asha = BuyerService::instance().saveBuyer(std::nullopt, u"ASHA"_s, {}, {}, 100.0);
            // Dues of 60.30 before the sale: 0.10 + 0.20 + 60.00.
            for (double amount : {0.10, 0.20, 60.0})
                sell(rice, asha.id, amount, {{PaymentMode::Credit, amount}}, daysAgo(3), user);
            return std::pair{rice, asha.id};
        });
        const qint64 lines = TempStore::sync([] { return count(u"sales"_s); });
        const QString error = failureOf(Providers::sale().addSaleTransaction(
            buyer, u"ASHA"_s, {{item, 0, 1, credit, 0, 0}}, {}, daysAgo(0),
            {{{PaymentMode::Credit, credit}}, std::nullopt}, allow));
        QCOMPARE(error, refusal);
        const qint64 written = TempStore::sync([] { return count(u"sales"_s); });
        QCOMPARE(written, refusal.isEmpty() ? lines + 1 : lines);
    }

    void creditLimitRules_data()
    {
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("not a number") << qQNaN() << u"The credit limit must be a number"_s;
        QTest::newRow("infinite") << qInf() << u"The credit limit must be a number"_s;
        QTest::newRow("too large") << 1e308 << u"The credit limit is too large"_s;
        QTest::newRow("below zero") << -0.01 << u"The credit limit cannot be less than zero"_s;
        QTest::newRow("zero") << 0.0 << QString();
        QTest::newRow("a shop's") << 25000.0 << QString();
    }

    void creditLimitRules()
    {
        QFETCH(double, limit);
        QFETCH(QString, refusal);
        signIn(u"admin"_s);
        const QString error =
            failureOf(Providers::buyer().saveBuyer(std::nullopt, u"ASHA"_s, {}, {}, std::optional<double>(limit)));
        QCOMPARE(error, refusal);
        QCOMPARE(TempStore::sync([] { return count(u"buyers"_s); }), refusal.isEmpty() ? 1 : 0);
    }

    void salePriceMustBeANumber_data()
    {
        QTest::addColumn<double>("price");
        QTest::newRow("not a number") << qQNaN();
        QTest::newRow("infinite") << qInf();
    }

    void salePriceMustBeANumber()
    {
        QFETCH(double, price);
        signIn(u"admin"_s);
        const qint64 item = TempStore::sync([] { return StockFixture::item(u"Rice"_s); });
        const QString error = failureOf(
            Providers::sale().addSaleTransaction(std::nullopt, {}, {{item, 0, 1, price, 0, 0}}, {}, daysAgo(0),
                                                 {{{PaymentMode::Cash, 10}}, std::nullopt}, false));
        QCOMPARE(error, u"A sale price must be a number"_s);
        QCOMPARE(TempStore::sync([] { return count(u"sales"_s); }), 0);
    }

    void paymentRules_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("zero") << 0.0 << int(PaymentMode::Cash) << daysAgo(0)
                              << u"The amount received must be more than zero"_s;
        QTest::newRow("negative") << -5.0 << int(PaymentMode::Cash) << daysAgo(0)
                                  << u"The amount received must be more than zero"_s;
        QTest::newRow("not a number") << std::nan("") << int(PaymentMode::Cash) << daysAgo(0)
                                      << u"The amount received must be a number"_s;
        QTest::newRow("infinite") << qInf() << int(PaymentMode::Cash) << daysAgo(0)
                                  << u"The amount received must be a number"_s;
        QTest::newRow("too large") << 1e308 << int(PaymentMode::Cash) << daysAgo(0)
                                   << u"The amount received is too large"_s;
        QTest::newRow("credit") << 5.0 << int(PaymentMode::Credit) << daysAgo(0)
                                << u"A payment is received in cash, by UPI or by card"_s;
        QTest::newRow("tomorrow") << 5.0 << int(PaymentMode::Upi) << daysAgo(-1)
                                  << u"A payment cannot be dated in the future"_s;
        QTest::newRow("no date") << 5.0 << int(PaymentMode::Upi) << QString() << u"Enter the date of the payment"_s;
        QTest::newRow("today") << 5.0 << int(PaymentMode::Card) << daysAgo(0) << QString();
    }

    void paymentRules()
    {
        QFETCH(double, amount);
        QFETCH(int, mode);
        QFETCH(QString, date);
        QFETCH(QString, refusal);
        const qint64 user = signIn(u"shop_operator"_s);
        const qint64 buyer = TempStore::sync([] { return BuyerService::instance().getOrCreate(u"ASHA"_s).id; });
        const QString error = failureOf(Providers::buyer().receivePayment(buyer, amount, PaymentMode(mode), date, {}));
        QCOMPARE(error, refusal);
        const auto [rows, stamped] = TempStore::sync([] {
            return std::pair{count(u"buyer_payments"_s),
                             TempStore::db().scalar(u"SELECT MAX(received_by) FROM buyer_payments"_s).toLongLong()};
        });
        QCOMPARE(rows, refusal.isEmpty() ? 1 : 0);
        if (refusal.isEmpty())
            QCOMPARE(stamped, user);
    }

    void reversalRules()
    {
        const qint64 admin = signIn(u"admin"_s);
        const auto [buyerId, paymentId] = TempStore::sync([admin] {
            const qint64 b = BuyerService::instance().getOrCreate(u"ASHA"_s).id;
            return std::pair{b, AccountService::instance()
                                    .receivePayment(b, 12.5, PaymentMode::Cash, daysAgo(2), {}, admin)
                                    .id};
        });
        const qint64 buyer = buyerId, payment = paymentId;
        // An operator receives payments but does not take them back.
        signIn(u"shop_operator"_s);
        QCOMPARE(failureOf(Providers::buyer().reversePayment(buyer, payment)), u"Only an administrator can do this"_s);
        Providers::auth().refreshCurrentUser(
            TempStore::sync([] { return TempStore::insertUser(u"boss"_s, u"boss"_s, u"admin"_s); }));
        const AccountEntry reversal = QCoro::waitFor(Providers::buyer().reversePayment(buyer, payment));
        QCOMPARE(reversal.paise, -1250);
        QCOMPARE(reversal.reversesId, std::optional<qint64>(payment));
        const QList<std::pair<qint64, QString>> refused{
            {payment, u"This payment has already been reversed"_s},
            {reversal.id, u"A reversal cannot itself be reversed"_s},
            {reversal.id + 100, u"This payment no longer exists"_s},
        };
        for (const auto &[id, text] : refused)
            QCOMPARE(failureOf(Providers::buyer().reversePayment(buyer, id)), text);
        // Nothing is deleted: the payment and its one reversal.
        QCOMPARE(TempStore::sync([] { return count(u"buyer_payments"_s); }), 2);
        QCOMPARE(TempStore::sync([buyer] { return AccountService::instance().duesOf(buyer); }), 0);
    }

    void deleteRefusedWithAccount()
    {
        const qint64 user = signIn(u"admin"_s);
        const auto [onCredit, paidOnly, none] = TempStore::sync([user] {
            auto &buyers = BuyerService::instance();
            const qint64 item = StockFixture::item(u"Rice"_s);
            const qint64 a = buyers.getOrCreate(u"ON CREDIT"_s).id;
            sell(item, a, 10, {{PaymentMode::Credit, 10}}, daysAgo(1), user);
            const qint64 b = buyers.getOrCreate(u"PAID AHEAD"_s).id;
            AccountService::instance().receivePayment(b, 10, PaymentMode::Cash, daysAgo(1), {}, user);
            return std::tuple{a, b, buyers.getOrCreate(u"NEW"_s).id};
        });
        const QString refusal = u"This buyer has an account with sales on credit or payments received and cannot be deleted."_s;
        QCOMPARE(failureOf(Providers::buyer().deleteBuyer(onCredit)), refusal);
        QCOMPARE(failureOf(Providers::buyer().deleteBuyer(paidOnly)), refusal);
        QCOMPARE(failureOf(Providers::buyer().deleteBuyer(none)), QString());
        QCOMPARE(TempStore::sync([] { return count(u"buyers"_s); }), 2);
    }

    // Each write stopped by the store part-way leaves nothing of itself behind.
    void abortedWritesLeaveNothing_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("write");
        QTest::newRow("credit sale, at its credit part")
            << u"BEFORE INSERT ON sale_payments WHEN NEW.mode = 'credit'"_s << 0;
        QTest::newRow("payment received") << u"AFTER INSERT ON buyer_payments"_s << 1;
        QTest::newRow("reversal") << u"AFTER INSERT ON buyer_payments WHEN NEW.reverses_id IS NOT NULL"_s << 2;
    }

    void abortedWritesLeaveNothing()
    {
        QFETCH(QString, trigger);
        QFETCH(int, write);
        const qint64 user = signIn(u"admin"_s);
        const auto [itemId, buyerId, paymentId] = TempStore::sync([user] {
            const qint64 i = StockFixture::item(u"Rice"_s);
            const qint64 b = BuyerService::instance().getOrCreate(u"ASHA"_s).id;
            const qint64 p = AccountService::instance().receivePayment(b, 5, PaymentMode::Cash, daysAgo(1), {}, user).id;
            return std::tuple{i, b, p};
        });
        const qint64 item = itemId, buyer = buyerId, payment = paymentId;
        const auto snapshot = [] {
            return TempStore::sync([] {
                return QList<qint64>{count(u"sales"_s), count(u"sale_payments"_s), count(u"buyer_payments"_s)};
            });
        };
        const QList<qint64> before = snapshot();
        TempStore::sync([trigger] { TempStore::failWrites(u"fail_write"_s, trigger, u"the disk went away"_s); });
        const std::function<QCoro::Task<>()> writes[] = {
            [&]() -> QCoro::Task<> {
                co_await Providers::sale().addSaleTransaction(
                    buyer, u"ASHA"_s, {{item, 0, 1, 12, 0, 0}}, {}, daysAgo(0),
                    {{{PaymentMode::Cash, 2}, {PaymentMode::Credit, 10}}, std::nullopt});
            },
            [&]() -> QCoro::Task<> {
                co_await Providers::buyer().receivePayment(buyer, 3, PaymentMode::Upi, daysAgo(0), {});
            },
            [&]() -> QCoro::Task<> { co_await Providers::buyer().reversePayment(buyer, payment); },
        };
        QVERIFY(failureOf(writes[write]()).contains(u"the disk went away"_s));
        QCOMPARE(snapshot(), before);
        TempStore::sync([] { TempStore::stopFailing(u"fail_write"_s); });
    }

private:
    std::unique_ptr<TempStore> store_;
};

QTEST_MAIN(TstAccounts)
#include "tst_accounts.moc"
