#include "models/sale_return.h"
#include "services/account_service.h"
#include "services/backup_service.h"
#include "services/buyer_service.h"
#include "services/cash_drawer_service.h"
#include "services/credit_note_pdf.h"
#include "services/database_service.h"
#include "services/day_close_service.h"
#include "services/kept_sums.h"
#include "services/return_service.h"
#include "services/sale_service.h"
#include "support/stock_fixture.h"
#include "support/temp_store.h"
#include "utils/date_utils.h"
#include "utils/money.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One sold line as written by the till: quantity, list rate, and the pricing columns when set.
struct SoldLine
{
    SoldLine() = default;
    SoldLine(double q, double r, std::optional<qint64> amount = {}, std::optional<qint64> taxable = {}, qint64 cgst = 0,
             qint64 sgst = 0, qint64 roundOff = 0)
        : quantity(q)
        , rate(r)
        , amountPaise(amount)
        , taxablePaise(taxable)
        , cgstPaise(cgst)
        , sgstPaise(sgst)
        , roundOffPaise(roundOff)
    {
    }
    double quantity = 0;
    double rate = 0;
    std::optional<qint64> amountPaise;
    std::optional<qint64> taxablePaise;
    qint64 cgstPaise = 0;
    qint64 sgstPaise = 0;
    qint64 roundOffPaise = 0;
};

using Parts = QList<std::pair<QString, double>>; // mode, rupees
using ModeParts = QList<std::pair<PaymentMode, qint64>>;
using Asked = QList<QList<std::pair<int, double>>>; // per return: line index, quantity

struct Shop
{
    TempStore store;
    qint64 admin = 0;
    qint64 operatorId = 0;
    qint64 buyer = 0;
    qint64 item = 0;
    qint64 lot = 0;

    Shop()
    {
        store.open();
        admin = TempStore::addUser(u"meera"_s);
        operatorId = TempStore::addUser(u"arun"_s, u"shop_operator"_s);
        std::tie(buyer, item, lot) = TempStore::sync([] {
            const qint64 b = BuyerService::instance().getOrCreate(u"RAVI"_s).id;
            const qint64 i = StockFixture::item(u"Toor Dal"_s, u"Nos"_s);
            return std::tuple{b, i, StockFixture::purchase(i, 10, 40.0, u"2026-01-01"_s)};
        });
    }

    // Writes one transaction straight into the store, as the till leaves it; returns its lines' ids.
    // Written at the start of its day, so that a return made today always comes after it.
    QList<qint64> sell(const QString &txn, const QList<SoldLine> &lines, const Parts &parts, bool toBuyer = false,
                       const QString &date = todayStr()) const
    {
        return TempStore::sync([=, this] {
            auto &db = TempStore::db();
            QList<qint64> ids;
            for (const SoldLine &l : lines) {
                const auto opt = [](const std::optional<qint64> &v) { return v ? QVariant(*v) : QVariant(); };
                ids << db.rawInsert(
                    u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
                    "sale_date, receipt_number, transaction_id, sold_by, purchase_id, buyer_id, created_at, "
                    "amount_paise, taxable_paise, cgst_paise, sgst_paise, round_off_paise, tax_rate_bp) "
                    "VALUES (?, ?, ?, 40, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                    {item, l.quantity, l.rate, date, txn, txn, admin, lot, toBuyer ? QVariant(buyer) : QVariant(),
                     QString(date + u"T00:00:00.000"_s), opt(l.amountPaise), opt(l.taxablePaise),
                     l.cgstPaise ? QVariant(l.cgstPaise) : QVariant(), l.sgstPaise ? QVariant(l.sgstPaise) : QVariant(),
                     l.roundOffPaise ? QVariant(l.roundOffPaise) : QVariant(),
                     l.cgstPaise ? QVariant(1800) : QVariant()});
            }
            for (const auto &[mode, rupees] : parts)
                db.insert(u"sale_payments"_s, {{u"transaction_id"_s, txn},
                                               {u"mode"_s, mode},
                                               {u"amount"_s, rupees},
                                               {u"buyer_id"_s, toBuyer ? QVariant(buyer) : QVariant()},
                                               {u"payment_date"_s, date},
                                               {u"created_at"_s, QString(date + u"T00:00:00.000"_s)}});
            return ids;
        });
    }

    SaleReturn giveBack(const QString &txn, const QList<ReturnLineRequest> &lines,
                        ReturnGoods goods = ReturnGoods::Back, qint64 by = 0,
                        std::optional<ReturnSigner> signer = std::nullopt) const
    {
        SaleReturnRequest request;
        request.transactionId = txn;
        request.lines = lines;
        request.reason = u"Damaged"_s;
        request.goods = goods;
        request.returnedBy = by ? by : admin;
        request.signer = signer;
        return TempStore::sync([request] { return ReturnService::instance().addReturn(request); });
    }

    template <typename F> static QString refusal(F fn)
    {
        try {
            TempStore::sync(fn);
        } catch (const StoreError &e) {
            return e.message();
        }
        return {};
    }

    // What is left of the lot, read as the lot list reads it and as the kept stock keeps it.
    std::pair<double, double> remaining() const
    {
        return TempStore::sync([this] {
            auto &db = TempStore::db();
            const double lotLeft =
                db.scalar(u"SELECT p.quantity - p.loss_qty - "_s + KeptSums::lotSoldSql(u"p.id"_s) +
                              u" - COALESCE((SELECT SUM(return_qty) FROM purchase_returns r WHERE r.purchase_id = "
                              "p.id), 0) FROM purchases p WHERE p.id = ?"_s,
                          {lot})
                    .toDouble();
            const double kept = db.scalar(u"SELECT quantity - sold_qty - loss_qty - return_qty FROM item_stock_sums "
                                          "WHERE item_id = ?"_s,
                                          {item})
                                    .toDouble();
            return std::pair{lotLeft, kept};
        });
    }

    qint64 duesPaise() const
    {
        return TempStore::sync([this] {
            return TempStore::db()
                .scalar(u"SELECT credit_paise - paid_paise FROM buyer_dues_sums WHERE buyer_id = ?"_s, {buyer})
                .toLongLong();
        });
    }

    qint64 count(const QString &table) const
    {
        return TempStore::sync(
            [table] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM "_s + table).toLongLong(); });
    }
};

QString refundText(const SaleReturn &r)
{
    QStringList parts;
    for (const SaleRefund &part : r.refunds)
        parts << paymentModeKey(part.mode) + u' ' + QString::number(part.amountPaise);
    return parts.join(u", "_s);
}

} // namespace

class TstReturns : public QObject
{
    Q_OBJECT

private slots:
    void refundsOfHandWorkedReturns_data()
    {
        QTest::addColumn<QList<SoldLine>>("lines");
        QTest::addColumn<Parts>("parts");
        QTest::addColumn<bool>("onCredit");
        QTest::addColumn<Asked>("asked");
        QTest::addColumn<int>("goods");
        QTest::addColumn<QList<qint64>>("refunds"); // paise, per return
        QTest::addColumn<QString>("lastRefund");    // modes of the last return
        QTest::addColumn<qint64>("lastTaxPaise");   // credited by the last return
        QTest::addColumn<double>("left");           // of the lot of 10, afterwards
        QTest::addColumn<qint64>("dues");           // paise, afterwards

        const int back = int(ReturnGoods::Back), off = int(ReturnGoods::WriteOff);
        // 2 × ₹60.00 = ₹120.00, all of it back.
        QTest::newRow("whole") << QList<SoldLine>{{2, 60.0}} << Parts{{u"cash"_s, 120.0}} << false << Asked{{{0, 2}}}
                               << back << QList<qint64>{12000} << u"cash 12000"_s << qint64(0) << 10.0 << qint64(0);
        // 3 × ₹33.33 = ₹99.99; one of them: 9999 / 3 = 3333.
        QTest::newRow("partial") << QList<SoldLine>{{3, 33.33}} << Parts{{u"cash"_s, 99.99}} << false << Asked{{{0, 1}}}
                                 << back << QList<qint64>{3333} << u"cash 3333"_s << qint64(0) << 8.0 << qint64(0);
        // Charged ₹101.00 for 3, the bill rounded down by ₹1.00 to ₹100.00. One: 3366.67 → 3367;
        // then two: all 10100 less the 3367 given, less the round-off now that all is back.
        QTest::newRow("two partials, round-off on the last")
            << QList<SoldLine>{{3, 33.6667, 10100, {}, 0, 0, -100}} << Parts{{u"cash"_s, 100.0}} << false
            << Asked{{{0, 1}}, {{0, 2}}} << back << QList<qint64>{3367, 6633} << u"cash 6633"_s << qint64(0) << 10.0
            << qint64(0);
        // 4 × ₹50.00 less 10 %: ₹180.00 charged; one back is ₹45.00, not its list ₹50.00.
        QTest::newRow("discounted line") << QList<SoldLine>{{4, 50.0, 18000}} << Parts{{u"upi"_s, 180.0}} << false
                                         << Asked{{{0, 1}}} << back << QList<qint64>{4500} << u"upi 4500"_s << qint64(0)
                                         << 7.0 << qint64(0);
        // ₹150.00 paid ₹50 cash, ₹60 UPI, ₹40 card; the ₹50.00 line goes back to the card first, then UPI.
        QTest::newRow("split payment") << QList<SoldLine>{{1, 100.0}, {1, 50.0}}
                                       << Parts{{u"cash"_s, 50.0}, {u"upi"_s, 60.0}, {u"card"_s, 40.0}} << false
                                       << Asked{{{1, 1}}} << back << QList<qint64>{5000} << u"card 4000, upi 1000"_s
                                       << qint64(0) << 9.0 << qint64(0);
        // On credit: ₹120.00 owed, one of two back lowers the dues to ₹60.00.
        QTest::newRow("credit sale") << QList<SoldLine>{{2, 60.0}} << Parts{{u"credit"_s, 120.0}} << true
                                     << Asked{{{0, 1}}} << back << QList<qint64>{6000} << u"credit 6000"_s << qint64(0)
                                     << 9.0 << qint64(6000);
        // 2 at ₹50.00 + 18 % GST: taxable ₹100.00, CGST ₹9.00, SGST ₹9.00, ₹118.00 charged.
        QTest::newRow("18 % GST line") << QList<SoldLine>{{2, 50.0, 11800, 10000, 900, 900}}
                                       << Parts{{u"cash"_s, 118.0}} << false << Asked{{{0, 1}}} << back
                                       << QList<qint64>{5900} << u"cash 5900"_s << qint64(900) << 9.0 << qint64(0);
        // 4 at ₹172.705 + 18 % GST: taxable ₹690.82, CGST ₹62.18, SGST ₹62.17, ₹815.17 charged. One back
        // credits taxable 17270.5 → 17271, CGST 1554.5 → 1555, SGST 1554.25 → 1554: refunded their sum,
        // ₹203.80, not a quarter of the amount (20379) that the credit note's tax would not add up to.
        QTest::newRow("18 % GST line, a quarter back")
            << QList<SoldLine>{{4, 172.705, 81517, 69082, 6218, 6217}} << Parts{{u"cash"_s, 815.17}} << false
            << Asked{{{0, 1}}} << back << QList<qint64>{20380} << u"cash 20380"_s << qint64(3109) << 7.0 << qint64(0);
        // Written off: the buyer gets the money, the lot keeps what it had left (8) with one more damaged.
        QTest::newRow("write off") << QList<SoldLine>{{2, 60.0}} << Parts{{u"cash"_s, 120.0}} << false
                                   << Asked{{{0, 1}}} << off << QList<qint64>{6000} << u"cash 6000"_s << qint64(0)
                                   << 8.0 << qint64(0);
    }

    void refundsOfHandWorkedReturns()
    {
        QFETCH(QList<SoldLine>, lines);
        QFETCH(Parts, parts);
        QFETCH(bool, onCredit);
        QFETCH(Asked, asked);
        QFETCH(int, goods);
        QFETCH(QList<qint64>, refunds);
        QFETCH(QString, lastRefund);
        QFETCH(qint64, lastTaxPaise);
        QFETCH(double, left);
        QFETCH(qint64, dues);

        Shop shop;
        const QString txn = u"DS-"_s + QString(todayStr()).remove(u'-') + u"-0001"_s;
        const QList<qint64> ids = shop.sell(txn, lines, parts, onCredit);
        QList<qint64> given;
        SaleReturn last;
        for (const auto &one : asked) {
            QList<ReturnLineRequest> request;
            for (const auto &[index, qty] : one)
                request.append({ids.at(index), qty});
            last = shop.giveBack(txn, request, ReturnGoods(goods));
            given << last.refundPaise;
        }
        QCOMPARE(given, refunds);
        QCOMPARE(refundText(last), lastRefund);
        qint64 tax = 0;
        for (const SaleReturnLine &l : last.lines)
            tax += l.money.taxPaise();
        QCOMPARE(tax, lastTaxPaise);
        const auto [lotLeft, kept] = shop.remaining();
        QCOMPARE(lotLeft, left);
        QCOMPARE(kept, left);
        QCOMPARE(shop.duesPaise(), dues);

        // What the store keeps reads back as written.
        const QList<SaleReturn> stored = TempStore::sync([txn] { return ReturnService::instance().returnsOf(txn); });
        QCOMPARE(stored.size(), asked.size());
        QCOMPARE(stored.last().refundPaise, last.refundPaise);
        QCOMPARE(refundText(stored.last()), lastRefund);
        QCOMPARE(stored.last().returnNumber.size(), 16);
        QVERIFY(stored.last().returnNumber.startsWith(u"CN-"_s + QString(todayStr()).remove(u'-') + u'-'));
    }

    // The buyer's account lists the return as an entry lowering the dues, and the dues by age
    // take it off the sale it returns: the older sale is all that is left.
    void aCreditReturnLowersTheAccount()
    {
        Shop shop;
        const QString older = QDate::currentDate().addDays(-40).toString(Qt::ISODate);
        shop.sell(u"DS-20261101-0001"_s, {{1, 50.0}}, {{u"credit"_s, 50.0}}, true, older);
        const QString txn = u"DS-20261216-0001"_s;
        const QList<qint64> ids = shop.sell(txn, {{2, 60.0}}, {{u"credit"_s, 120.0}}, true);
        const SaleReturn r = shop.giveBack(txn, {{ids.first(), 2}});
        QCOMPARE(refundText(r), u"credit 12000"_s);
        const auto [account, report] = TempStore::sync([&] {
            return std::pair{AccountService::instance().getAccount(shop.buyer),
                             AccountService::instance().getDuesReport(QDate::currentDate())};
        });
        QCOMPARE(account.duesPaise, 5000);
        QCOMPARE(shop.duesPaise(), 5000);
        QCOMPARE(account.entries.first().description(), u"Goods returned "_s + r.returnNumber + u" of "_s + txn);
        QCOMPARE(report.lines.size(), 1);
        QCOMPARE(report.lines.first().duesPaise, 5000);
        QCOMPARE(report.lines.first().oldestUnpaid, older);
    }

    // Refunded to the buyer's account by choice: no more than the sale left on it.
    void aChosenCreditRefundNeedsCreditOnTheSale()
    {
        Shop shop;
        const QString txn = u"DS-20261216-0001"_s;
        const QList<qint64> ids = shop.sell(txn, {{2, 60.0}}, {{u"cash"_s, 120.0}}, true);
        QCOMPARE(Shop::refusal([&] {
                     ReturnService::instance().addReturn({txn,
                                                          {{ids.first(), 1}},
                                                          u"Damaged"_s,
                                                          ReturnGoods::Back,
                                                          PaymentMode::Credit,
                                                          shop.admin,
                                                          std::nullopt});
                 }),
                 u"Only ₹0.00 of DS-20261216-0001 is on the buyer's account"_s);
        const SaleReturn upi = TempStore::sync([&] {
            return ReturnService::instance().addReturn(
                {txn, {{ids.first(), 1}}, u"Damaged"_s, ReturnGoods::Back, PaymentMode::Upi, shop.admin, std::nullopt});
        });
        QCOMPARE(refundText(upi), u"upi 6000"_s);
    }

    void moreThanIsLeftIsRefused()
    {
        Shop shop;
        const QString txn = u"DS-20261216-0007"_s;
        const QList<qint64> ids = shop.sell(txn, {{3, 60.0}}, {{u"cash"_s, 180.0}});
        shop.giveBack(txn, {{ids.first(), 1}});
        QCOMPARE(Shop::refusal([&] {
                     ReturnService::instance().addReturn({txn,
                                                          {{ids.first(), 3}},
                                                          u"Wrong item"_s,
                                                          ReturnGoods::Back,
                                                          std::nullopt,
                                                          shop.admin,
                                                          std::nullopt});
                 }),
                 u"Only 2 Nos of Toor Dal are left to return on DS-20261216-0007"_s);
        const ReturnForm form = TempStore::sync([txn] { return ReturnService::instance().returnForm(txn); });
        QCOMPARE(form.lines.first().returnableQty(), 2.0);
        QCOMPARE(form.earlier.size(), 1);
        QCOMPARE(shop.count(u"sale_return_lines"_s), 1);
    }

    // Two windows each asking for 2 of the 3 sold: the calls queue on the store thread, and the
    // second counts what the first took back.
    void twoRacingReturnsNeverPassWhatWasSold()
    {
        Shop shop;
        const QString txn = u"DS-20261216-0007"_s;
        const QList<qint64> ids = shop.sell(txn, {{3, 60.0}}, {{u"cash"_s, 180.0}});
        const SaleReturnRequest request{txn,          {{ids.first(), 2}}, u"Changed mind"_s, ReturnGoods::Back,
                                        std::nullopt, shop.admin,         std::nullopt};
        const auto give = [request] {
            try {
                ReturnService::instance().addReturn(request);
                return QString();
            } catch (const StoreError &e) {
                return e.message();
            }
        };
        QFuture<QString> first = DatabaseService::instance().run(give);
        QFuture<QString> second = DatabaseService::instance().run(give);
        QCOMPARE(first.result(), QString());
        QCOMPARE(second.result(), u"Only 1 Nos of Toor Dal are left to return on DS-20261216-0007"_s);
        QCOMPARE(shop.remaining(), (std::pair{9.0, 9.0}));
    }

    void aFailingWriteLeavesNothing()
    {
        Shop shop;
        const QString txn = u"DS-20261216-0001"_s;
        const QList<qint64> ids = shop.sell(txn, {{2, 60.0}}, {{u"credit"_s, 120.0}}, true);
        TempStore::sync([] {
            TempStore::failWrites(u"refund_fails"_s, u"BEFORE INSERT ON sale_return_refunds"_s, u"disk full"_s);
        });
        QVERIFY(!Shop::refusal([&] {
                     ReturnService::instance().addReturn({txn,
                                                          {{ids.first(), 2}},
                                                          u"Damaged"_s,
                                                          ReturnGoods::WriteOff,
                                                          std::nullopt,
                                                          shop.admin,
                                                          std::nullopt});
                 }).isEmpty());
        QCOMPARE(shop.count(u"sale_returns"_s), 0);
        QCOMPARE(shop.count(u"sale_return_lines"_s), 0);
        QCOMPARE(shop.remaining(), (std::pair{8.0, 8.0}));
        QCOMPARE(
            TempStore::sync([&] {
                return TempStore::db().scalar(u"SELECT loss_qty FROM purchases WHERE id = ?"_s, {shop.lot}).toDouble();
            }),
            0.0);
        QCOMPARE(shop.duesPaise(), 12000);
    }

    // A lot sold out is put away with the used-up lots; goods brought back into it take it out again,
    // to be sold from, and the kept stock agrees with the lot.
    void backIntoAUsedUpLotReopensIt()
    {
        Shop shop;
        const QString txn = u"DS-20261216-0001"_s;
        const QList<qint64> ids = shop.sell(txn, {{10, 60.0}}, {{u"cash"_s, 600.0}});
        const auto archived = [&] {
            return TempStore::sync([&] {
                return TempStore::db().scalar(u"SELECT is_archived FROM purchases WHERE id = ?"_s, {shop.lot}).toInt();
            });
        };
        TempStore::sync([&] { TempStore::db().execute(u"UPDATE purchases SET is_archived = 1"_s); });
        QCOMPARE(shop.remaining(), (std::pair{0.0, 0.0}));
        shop.giveBack(txn, {{ids.first(), 3}}, ReturnGoods::WriteOff);
        QCOMPARE(archived(), 1);
        QCOMPARE(shop.remaining(), (std::pair{0.0, 0.0}));
        shop.giveBack(txn, {{ids.first(), 2}});
        QCOMPARE(archived(), 0);
        QCOMPARE(shop.remaining(), (std::pair{2.0, 2.0}));
        // What came back is sold again out of the same lot, and no more than that.
        const auto sellAgain = [&](double quantity) {
            return TempStore::sync([&] {
                SaleLineItem line{shop.item, shop.lot, quantity, 44.0, 40.0, 10.0};
                return SaleService::instance().addSaleTransaction(std::nullopt, {}, {line}, {}, todayStr(), shop.admin);
            });
        };
        QCOMPARE(sellAgain(2).size(), 1);
        QCOMPARE(shop.remaining(), (std::pair{0.0, 0.0}));
        QVERIFY_THROWS_EXCEPTION(StoreError, sellAgain(1));
    }

    // A purge takes old returns with their sales, but one refunded to a buyer's account stays with
    // its sale, as the credit does; stock and dues agree afterwards.
    void aPurgeTakesOldReturnsWithTheirSales()
    {
        Shop shop;
        const QString old = QDate::currentDate().addYears(-3).toString(Qt::ISODate);
        const QList<qint64> cash = shop.sell(u"DS-20240101-0001"_s, {{2, 60.0}}, {{u"cash"_s, 120.0}}, false, old);
        const QList<qint64> credit = shop.sell(u"DS-20240101-0002"_s, {{2, 60.0}}, {{u"credit"_s, 120.0}}, true, old);
        shop.giveBack(u"DS-20240101-0001"_s, {{cash.first(), 1}});
        shop.giveBack(u"DS-20240101-0002"_s, {{credit.first(), 1}});
        TempStore::sync([&] {
            auto &db = TempStore::db();
            db.rawUpdate(u"UPDATE sale_returns SET return_date = ?"_s, {old});
            db.rawUpdate(u"UPDATE sale_return_refunds SET refund_date = ?"_s, {old});
            DatabaseService::instance().purgeDataOlderThan(QDateTime(QDate::currentDate().addYears(-1), QTime()));
        });
        QCOMPARE(shop.count(u"sale_returns"_s), 1);
        QCOMPARE(shop.count(u"sale_return_lines"_s), 1);
        QCOMPARE(shop.count(u"sales"_s), 1);
        QCOMPARE(shop.duesPaise(), 6000);
        QCOMPARE(shop.remaining(), (std::pair{9.0, 9.0}));
    }

    void anOperatorPastTheDaysNeedsAnAdmin()
    {
        Shop shop;
        const QString old = QDate::currentDate().addDays(-8).toString(Qt::ISODate);
        const QString txn = u"DS-"_s + QString(old).remove(u'-') + u"-0001"_s;
        const QList<qint64> ids = shop.sell(txn, {{2, 60.0}}, {{u"cash"_s, 120.0}}, false, old);
        const auto give = [&](std::optional<ReturnSigner> signer) {
            return Shop::refusal([&] {
                ReturnService::instance().addReturn(
                    {txn, {{ids.first(), 1}}, u"Expired"_s, ReturnGoods::Back, std::nullopt, shop.operatorId, signer});
            });
        };
        QCOMPARE(give(std::nullopt), txn + u" was sold more than 7 days ago: an admin signs this return"_s);
        QCOMPARE(give(ReturnSigner{u"meera"_s, u"wrong"_s}), u"The admin's user name or password is wrong"_s);
        QCOMPARE(give(ReturnSigner{u"arun"_s, u"secret1"_s}), u"Only an admin can sign this return"_s);
        QCOMPARE(give(ReturnSigner{u"meera"_s, u"secret1"_s}), QString());
        const QList<SaleReturn> stored = TempStore::sync([txn] { return ReturnService::instance().returnsOf(txn); });
        QCOMPARE(stored.first().signedBy, std::optional<qint64>(shop.admin));
        // Within the days set by an admin, the operator alone.
        TempStore::sync([] { ReturnService::instance().setOperatorReturnDays(8); });
        QCOMPARE(give(std::nullopt), QString());
    }

    void aClosedDayTakesNoReturn()
    {
        Shop shop;
        const QString txn = u"DS-20261216-0001"_s;
        const QList<qint64> ids = shop.sell(txn, {{2, 60.0}}, {{u"cash"_s, 120.0}});
        TempStore::sync([&] { DayCloseService::instance().closeDay(todayStr(), 0.0, 120.0, shop.admin, todayStr()); });
        QCOMPARE(
            Shop::refusal([&] {
                ReturnService::instance().addReturn(
                    {txn, {{ids.first(), 1}}, u"Damaged"_s, ReturnGoods::Back, std::nullopt, shop.admin, std::nullopt});
            }),
            DayCloseService::closedReason(TempStore::db(), todayStr()));
        QCOMPARE(shop.count(u"sale_returns"_s), 0);
    }

    // ₹500.00 handed over for ₹300.00 (₹200.00 change), ₹100.00 of it refunded, ₹50.00 paid out
    // for tea, ₹200.00 of float added: 1000 + 300 − 100 − 50 + 200 = ₹1,350.00 in the drawer.
    void theCloseCountsRefundsAndTheDrawer()
    {
        Shop shop;
        const QString txn = u"DS-"_s + QString(todayStr()).remove(u'-') + u"-0001"_s;
        const QList<qint64> ids = shop.sell(txn, {{3, 100.0}}, {{u"cash"_s, 300.0}});
        TempStore::sync([&] {
            TempStore::db().execute(u"UPDATE sale_payments SET cash_received = 500"_s);
            CashDrawerService::instance().addMovement(CashDirection::Out, 5000, u"Tea and snacks"_s, shop.operatorId);
            CashDrawerService::instance().addMovement(CashDirection::In, 20000, u"Float added"_s, shop.admin);
        });
        shop.giveBack(txn, {{ids.first(), 1}});
        QCOMPARE(Shop::refusal(
                     [&] { CashDrawerService::instance().addMovement(CashDirection::Out, 100, u"  "_s, shop.admin); }),
                 u"Enter the reason"_s);
        const DayCloseFigures f = TempStore::sync([] { return DayCloseService::instance().figures(todayStr()); });
        QCOMPARE(f.refundsText(), u"Refunds: cash ₹100.00"_s);
        QCOMPARE(f.cashInPaise, 20000);
        QCOMPARE(f.cashOutPaise, 5000);
        QCOMPARE(toPaise(f.expectedCashWith(1000.0)), 135000);
        const DayClose close = TempStore::sync(
            [&] { return DayCloseService::instance().closeDay(todayStr(), 1000.0, 1350.0, shop.admin, todayStr()); });
        QCOMPARE(toPaise(close.expectedCash), 135000);
        const std::optional<DayClose> stored = TempStore::sync([] { return DayCloseService::instance().lastClose(); });
        QCOMPARE(stored->cashRefundsPaise, 10000);
        QCOMPARE(stored->cashOutPaise, 5000);
        QCOMPARE(stored->cashInPaise, 20000);
        // A backup of it passes the restore check, which makes every close again from its day.
        const QString file = TempStore::sync(
            [&] { return BackupService::instance().backUp(shop.store.dirPath(), QDateTime::currentDateTime()); });
        QCOMPARE(BackupService::check(file).error, QString());
    }

    // On paper for a Regular GST shop: the invoice it is against, the buyer's GSTIN, the lines with
    // their refund, and the taxable value and tax credited per rate; on A4 and on the roll.
    void theCreditNoteOnPaper_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<bool>("reprint");
        QTest::newRow("A4") << int(ReceiptPaper::A4TwoCopies) << false;
        QTest::newRow("roll") << int(ReceiptPaper::Roll80) << false;
        QTest::newRow("A4 reprint") << int(ReceiptPaper::A4TwoCopies) << true;
        QTest::newRow("roll reprint") << int(ReceiptPaper::Roll58) << true;
    }

    void theCreditNoteOnPaper()
    {
        QFETCH(int, paper);
        QFETCH(bool, reprint);
        Business shop;
        shop.name = u"Sri Lakshmi Stores"_s;
        shop.address = u"12 Market Road"_s;
        shop.phone = u"98450 12345"_s;
        shop.gstRegistration = GstRegistration::Regular;
        shop.gstin = u"29ABCDE1234F1Z5"_s;
        SaleReturn note;
        note.returnNumber = u"CN-20261218-0001"_s;
        note.transactionId = u"DS-20261216-0007"_s;
        note.saleDate = u"2026-12-16"_s;
        note.returnDate = u"2026-12-18"_s;
        note.buyerName = u"RAVI"_s;
        note.buyerGstin = u"29AAAAA0000A1Z5"_s;
        note.reason = u"Damaged"_s;
        note.refundPaise = 5900;
        note.returnedByName = u"meera"_s;
        SaleReturnLine line;
        line.itemName = u"Toor Dal"_s;
        line.itemUnit = u"Nos"_s;
        line.quantity = 1;
        line.money = {5900, 5000, 450, 450, 0};
        line.taxRateBp = 1800;
        note.lines = {line};
        note.refunds = {{PaymentMode::Cash, 5900}};
        const QByteArray pdf = creditNotePdf(note, shop, ReceiptPaper(paper), reprint);
        QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
        const QString path = QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u"/credit-note-"_s +
                             QString::fromLatin1(QTest::currentDataTag()).toLower().replace(u' ', u'-') + u".pdf"_s;
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(pdf);
        out.close();
        QProcess text;
        text.start(u"pdftotext"_s, {path, u"-"_s});
        QVERIFY(text.waitForFinished());
        const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        for (const QString &expected :
             {u"Credit Note CN-20261218-0001"_s, u"Against invoice DS-20261216-0007 of 16 Dec 2026"_s,
              u"Buyer's GSTIN: 29AAAAA0000A1Z5"_s, u"Reason: Damaged"_s, u"Toor Dal"_s, u"59.00"_s, u"18 %"_s,
              u"50.00"_s, u"4.50"_s, u"Refund: Cash 59.00"_s})
            QVERIFY2(words.contains(expected), qPrintable(expected + u" not in: "_s + words));
        QCOMPARE(words.count(u"Reprint"_s), reprint ? 1 : 0);
        if (reprint)
            QVERIFY(words.indexOf(u"Reprint"_s) < words.indexOf(u"Against invoice"_s));
    }

    // The Returns list newest first, a page at a time after the last row read; by ids; and found
    // by a part of its credit note or receipt number, in any case.
    void theReturnsListPagesAndFinds()
    {
        Shop s;
        const QString cashSale = u"DS-20270104-0001"_s;
        const QString splitSale = u"DS-20270104-0002"_s;
        const QList<qint64> cash = s.sell(cashSale, {SoldLine(3, 40)}, {{u"cash"_s, 120}});
        const QList<qint64> split = s.sell(splitSale, {SoldLine(2, 40)}, {{u"card"_s, 50}, {u"cash"_s, 30}}, true);
        const SaleReturn first = s.giveBack(cashSale, {{cash.first(), 1}});
        const SaleReturn second = s.giveBack(splitSale, {{split.first(), 2}});
        const SaleReturn third = s.giveBack(cashSale, {{cash.first(), 2}}, ReturnGoods::WriteOff);
        const auto numbers = [](const QList<ReturnLogEntry> &entries) {
            QStringList out;
            for (const ReturnLogEntry &e : entries)
                out << e.returnNumber;
            return out;
        };
        auto &service = ReturnService::instance();
        const QList<ReturnLogEntry> top = TempStore::sync([&] { return service.getReturnLog(2); });
        QCOMPARE(numbers(top), (QStringList{third.returnNumber, second.returnNumber}));
        const QList<ReturnLogEntry> rest = TempStore::sync([&] {
            return service.getReturnLog(2, ListCursor{top.last().returnDate, top.last().id});
        });
        QCOMPARE(numbers(rest), QStringList{first.returnNumber});

        const ReturnLogEntry &splitReturn = top.last();
        QCOMPARE(splitReturn.transactionId, splitSale);
        QCOMPARE(splitReturn.buyerName, u"RAVI"_s);
        QCOMPARE(splitReturn.quantityText(), u"1 line · 2 Nos"_s);
        QCOMPARE(splitReturn.refundPaise, qint64(8000));
        QCOMPARE(splitReturn.refundModeText(), u"Card ₹50.00 + Cash ₹30.00"_s);
        QCOMPARE(splitReturn.reason, u"Damaged"_s);
        QCOMPARE(splitReturn.returnedByName, u"meera"_s);
        QCOMPARE(top.first().goods, ReturnGoods::WriteOff);
        QCOMPARE(rest.first().refundModeText(), u"Cash"_s);
        QCOMPARE(rest.first().buyerName, QString());

        QCOMPARE(numbers(TempStore::sync([&] {
                     return service.getReturnLogByIds({first.id, third.id});
                 })),
                 (QStringList{third.returnNumber, first.returnNumber}));
        QCOMPARE(numbers(TempStore::sync([&] { return service.searchReturnLog(u" ds-20270104-0001"_s, 200); })),
                 (QStringList{third.returnNumber, first.returnNumber}));
        QCOMPARE(numbers(TempStore::sync([&] { return service.searchReturnLog(second.returnNumber.toLower(), 200); })),
                 QStringList{second.returnNumber});
        QCOMPARE(numbers(TempStore::sync([&] { return service.searchReturnLog(u"DS-2027"_s, 1); })),
                 QStringList{third.returnNumber});
        // A wildcard typed is a character searched for.
        QVERIFY(TempStore::sync([&] { return service.searchReturnLog(u"%"_s, 200); }).isEmpty());
    }

    void splitRefundsInOrder_data()
    {
        QTest::addColumn<qint64>("refund");
        QTest::addColumn<ModeParts>("left");
        QTest::addColumn<ModeParts>("parts");
        QTest::newRow("credit first") << qint64(500) << ModeParts{{PaymentMode::Cash, 1000}, {PaymentMode::Credit, 300}}
                                      << ModeParts{{PaymentMode::Credit, 300}, {PaymentMode::Cash, 200}};
        QTest::newRow("card before UPI") << qint64(700) << ModeParts{{PaymentMode::Upi, 1000}, {PaymentMode::Card, 400}}
                                         << ModeParts{{PaymentMode::Card, 400}, {PaymentMode::Upi, 300}};
        QTest::newRow("refunded before") << qint64(300) << ModeParts{{PaymentMode::Card, 0}, {PaymentMode::Cash, 300}}
                                         << ModeParts{{PaymentMode::Cash, 300}};
    }

    void splitRefundsInOrder()
    {
        QFETCH(qint64, refund);
        QFETCH(ModeParts, left);
        QFETCH(ModeParts, parts);
        QCOMPARE(splitRefund(refund, left), parts);
    }
};

QTEST_MAIN(TstReturns)
#include "tst_returns.moc"
