#include "models/exchange.h"
#include "services/backup_service.h"
#include "services/buyer_service.h"
#include "services/credit_note_pdf.h"
#include "services/database_service.h"
#include "services/day_close_service.h"
#include "services/kept_sums.h"
#include "services/pdf_service.h"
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

using Parts = QList<std::pair<QString, double>>; // mode, rupees

// A shop with two items: Toor Dal (a lot of 10 at ₹40) sold earlier on one receipt, two lines of
// it: 2 at ₹33.00 (₹66.00) and 1 listed at ₹80.00 less 10 % (₹72.00), ₹138.00 in all; and Rice (a
// lot of 10 at ₹60, margin 10 %: ₹66.00 each) for the new cart.
struct Shop
{
    TempStore store;
    qint64 admin = 0;
    qint64 operatorId = 0;
    qint64 buyer = 0;
    qint64 dal = 0, dalLot = 0;
    qint64 rice = 0, riceLot = 0;
    QString oldSale = u"DS-20261201-0001"_s;
    QList<qint64> oldLines;

    explicit Shop(const Parts &paid = {{u"cash"_s, 138.0}}, bool toBuyer = false, const QString &date = todayStr(),
                  qint64 roundOff = 0)
    {
        store.open();
        admin = TempStore::addUser(u"meera"_s);
        operatorId = TempStore::addUser(u"arun"_s, u"shop_operator"_s);
        TempStore::sync([&, this] {
            auto &db = TempStore::db();
            buyer = BuyerService::instance().getOrCreate(u"RAVI"_s).id;
            dal = StockFixture::item(u"Toor Dal"_s);
            dalLot = StockFixture::purchase(dal, 10, 40.0, u"2026-01-01"_s);
            rice = StockFixture::item(u"Rice"_s);
            riceLot = StockFixture::purchase(rice, 10, 60.0, u"2026-01-01"_s);
            const QList<std::tuple<double, double, qint64, qint64>> lines{{2, 33.0, 6600, 0}, {1, 80.0, 7200, 800}};
            for (const auto &[qty, rate, amount, discount] : lines)
                oldLines << db.rawInsert(
                    u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used, "
                    "sale_date, receipt_number, transaction_id, sold_by, purchase_id, buyer_id, created_at, "
                    "list_rate_paise, discount_paise, taxable_paise, amount_paise, round_off_paise) "
                    "VALUES (?, ?, ?, 40, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                    {dal, qty, rate, date, oldSale, oldSale, admin, dalLot, toBuyer ? QVariant(buyer) : QVariant(),
                     QString(date + u"T00:00:00.000"_s), toPaise(rate), discount, amount, amount,
                     oldLines.isEmpty() && roundOff ? QVariant(roundOff) : QVariant()});
            for (const auto &[mode, rupees] : paid)
                db.insert(u"sale_payments"_s, {{u"transaction_id"_s, oldSale},
                                               {u"mode"_s, mode},
                                               {u"amount"_s, rupees},
                                               {u"buyer_id"_s, toBuyer ? QVariant(buyer) : QVariant()},
                                               {u"payment_date"_s, date},
                                               {u"created_at"_s, QString(date + u"T00:00:00.000"_s)}});
        });
    }

    ExchangeRequest request(double backOfFirst, double backOfSecond, double riceQty, const Parts &difference = {},
                            bool toBuyer = false) const
    {
        ExchangeRequest r;
        r.giveBack.transactionId = oldSale;
        r.giveBack.lines = {{oldLines.at(0), backOfFirst}, {oldLines.at(1), backOfSecond}};
        r.giveBack.reason = u"Wrong item"_s;
        r.giveBack.returnedBy = admin;
        if (toBuyer) {
            r.sale.buyerId = buyer;
            r.sale.buyerName = u"RAVI"_s;
        }
        r.sale.lines = {{rice, riceLot, riceQty, 66.0, 60.0, 10.0}};
        for (const auto &[mode, rupees] : difference)
            r.sale.difference.parts.append({paymentModeFromKey(mode).value(), rupees});
        return r;
    }

    Exchange exchange(const ExchangeRequest &r) const
    {
        return TempStore::sync([r] { return ReturnService::instance().addExchange(r); });
    }

    QString refusal(const ExchangeRequest &r) const
    {
        try {
            exchange(r);
        } catch (const StoreError &e) {
            return e.message();
        }
        return {};
    }

    // What is left of a lot, as the lot list reads it; the kept stock of its item must agree.
    double left(qint64 item, qint64 lot) const
    {
        return TempStore::sync([=] {
            auto &db = TempStore::db();
            const double lotLeft = db.scalar(u"SELECT p.quantity - p.loss_qty - "_s + KeptSums::lotSoldSql(u"p.id"_s) +
                                                 u" FROM purchases p WHERE p.id = ?"_s,
                                             {lot})
                                       .toDouble();
            const double kept = db.scalar(u"SELECT quantity - sold_qty - loss_qty - return_qty FROM item_stock_sums "
                                          "WHERE item_id = ?"_s,
                                          {item})
                                    .toDouble();
            return lotLeft == kept ? lotLeft : -1.0;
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

    // The payment rows of a transaction as "mode paise, ...", in the order written.
    QString paymentsOf(const QString &txn) const
    {
        return TempStore::sync([txn] {
            QStringList parts;
            for (const SalePayment &p : SaleService::instance().getPayment(txn).parts)
                parts << paymentModeKey(p.mode) + u' ' + QString::number(toPaise(p.amount));
            return parts.join(u", "_s);
        });
    }
};

// The words of a document, written to the test documents under `name` to be looked at.
QString pdfWords(const QByteArray &pdf, const QString &name)
{
    QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
    const QString path = QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u'/' + name + u".pdf"_s;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(pdf);
    out.close();
    QProcess text;
    text.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    text.waitForFinished();
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

QString refundText(const SaleReturn &r)
{
    QStringList parts;
    for (const SaleRefund &part : r.refunds)
        parts << paymentModeKey(part.mode) + u' ' + QString::number(part.amountPaise);
    return parts.join(u", "_s);
}

} // namespace

class TstExchanges : public QObject
{
    Q_OBJECT

private slots:
    // Worked by hand: the refund of what comes back (₹33.00 a unit of the first line, ₹72.00 for
    // the discounted one), the new cart (₹66.00 a bag of rice), the difference, the documents'
    // rows, the stock of both lots, the buyer's dues and the day's cash. The old sale (₹138.00)
    // is of today, so the close counts it too.
    void handWorkedExchanges_data()
    {
        QTest::addColumn<bool>("onCredit");
        QTest::addColumn<double>("backOfFirst");
        QTest::addColumn<double>("backOfSecond");
        QTest::addColumn<double>("riceQty");
        QTest::addColumn<Parts>("difference");
        QTest::addColumn<QString>("refunds");
        QTest::addColumn<QString>("salePaid");
        QTest::addColumn<qint64>("differencePaise");
        QTest::addColumn<double>("dalLeft");
        QTest::addColumn<double>("riceLeft");
        QTest::addColumn<qint64>("cashSalesPaise");
        QTest::addColumn<qint64>("cashRefundsPaise");
        QTest::addColumn<qint64>("duesPaise");

        // 1 dal back (33.00) for 1 rice (66.00): the buyer pays 33.00 in cash.
        QTest::newRow("new costs more") << false << 1.0 << 0.0 << 1.0 << Parts{{u"cash"_s, 33.0}} << u"exchange 3300"_s
                                        << u"exchange 3300, cash 3300"_s << qint64(3300) << 8.0 << 9.0
                                        << qint64(13800 + 3300) << qint64(0) << qint64(0);
        // 2 dal back (66.00) for 1 rice: nothing changes hands.
        QTest::newRow("equal") << false << 2.0 << 0.0 << 1.0 << Parts{} << u"exchange 6600"_s << u"exchange 6600"_s
                               << qint64(0) << 9.0 << 9.0 << qint64(13800) << qint64(0) << qint64(0);
        // Everything back (138.00) for 1 rice: 72.00 refunded the way the sale was paid, cash.
        QTest::newRow("new costs less") << false << 2.0 << 1.0 << 1.0 << Parts{} << u"exchange 6600, cash 7200"_s
                                        << u"exchange 6600"_s << qint64(-7200) << 10.0 << 9.0 << qint64(13800)
                                        << qint64(7200) << qint64(0);
        // The discounted line back (72.00, what it was charged) for 1 rice: 6.00 refunded.
        QTest::newRow("discounted line back")
            << false << 0.0 << 1.0 << 1.0 << Parts{} << u"exchange 6600, cash 600"_s << u"exchange 6600"_s
            << qint64(-600) << 8.0 << 9.0 << qint64(13800) << qint64(600) << qint64(0);
        // The discounted line of a credit sale back for 2 rice (132.00): 60.00 more on the account.
        QTest::newRow("credit sale, new costs more")
            << true << 0.0 << 1.0 << 2.0 << Parts{{u"credit"_s, 60.0}} << u"exchange 7200"_s
            << u"exchange 7200, credit 6000"_s << qint64(6000) << 8.0 << 8.0 << qint64(0) << qint64(0)
            << qint64(13800 + 6000);
        // All of a credit sale back for 1 rice: 72.00 comes off the dues, no cash moves.
        QTest::newRow("credit sale, new costs less")
            << true << 2.0 << 1.0 << 1.0 << Parts{} << u"exchange 6600, credit 7200"_s << u"exchange 6600"_s
            << qint64(-7200) << 10.0 << 9.0 << qint64(0) << qint64(0) << qint64(13800 - 7200);
    }
    void handWorkedExchanges()
    {
        QFETCH(bool, onCredit);
        QFETCH(double, backOfFirst);
        QFETCH(double, backOfSecond);
        QFETCH(double, riceQty);
        QFETCH(Parts, difference);
        QFETCH(QString, refunds);
        QFETCH(QString, salePaid);
        QFETCH(qint64, differencePaise);
        QFETCH(double, dalLeft);
        QFETCH(double, riceLeft);
        QFETCH(qint64, cashSalesPaise);
        QFETCH(qint64, cashRefundsPaise);
        QFETCH(qint64, duesPaise);

        Shop shop(onCredit ? Parts{{u"credit"_s, 138.0}} : Parts{{u"cash"_s, 138.0}}, onCredit);
        const ExchangeRequest request = shop.request(backOfFirst, backOfSecond, riceQty, difference, onCredit);
        // What the till shows as given back before anything is written.
        const ExchangeGiveBack shown = giveBackOf(
            TempStore::sync([&] { return ReturnService::instance().returnForm(shop.oldSale); }), request.giveBack);
        const Exchange done = shop.exchange(request);
        QCOMPARE(shown.refundPaise, done.giveBack.refundPaise);
        QCOMPARE(done.differencePaise(), differencePaise);
        QCOMPARE(refundText(done.giveBack), refunds);
        const QString newSale = done.sale.first().transactionId;
        QCOMPARE(shop.paymentsOf(newSale), salePaid);
        QCOMPARE(done.giveBack.exchangeTransactionId, newSale);
        QCOMPARE(shop.left(shop.dal, shop.dalLot), dalLeft);
        QCOMPARE(shop.left(shop.rice, shop.riceLot), riceLeft);
        QCOMPARE(shop.duesPaise(), duesPaise);

        // Each document adds up: the refund rows to the refund, the payment rows to the sale.
        qint64 refunded = 0;
        for (const SaleRefund &part : done.giveBack.refunds)
            refunded += part.amountPaise;
        QCOMPARE(refunded, done.giveBack.refundPaise);
        QCOMPARE(done.settledPaise(), std::min(done.giveBack.refundPaise, done.saleTotalPaise()));

        // The two name each other, as the store reads them back.
        const auto [stored, against] = TempStore::sync([&] {
            return std::pair{ReturnService::instance().returnsOf(shop.oldSale),
                             ReturnService::instance().exchangedFor(newSale)};
        });
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().exchangeTransactionId, newSale);
        QCOMPARE(refundText(stored.first()), refunds);
        QVERIFY(against);
        QCOMPARE(against->returnNumber, done.giveBack.returnNumber);

        // The drawer moves by the difference only: float ₹1,000 + cash sales − cash refunds.
        const DayCloseFigures f = TempStore::sync([] { return DayCloseService::instance().figures(todayStr()); });
        QCOMPARE(toPaise(f.cashSales), cashSalesPaise);
        QCOMPARE(f.cashRefundsPaise, cashRefundsPaise);
        QCOMPARE(toPaise(f.expectedCashWith(1000.0)), 100000 + cashSalesPaise - cashRefundsPaise);
        QCOMPARE(f.transactions, 2);
        // Closed and backed up, the restore check finds every sale paid to its total and the close
        // made again from its day.
        TempStore::sync([&] {
            DayCloseService::instance().closeDay(
                todayStr(), 1000.0, fromPaise(100000 + cashSalesPaise - cashRefundsPaise), shop.admin, todayStr());
        });
        // Backups of a server store are checked in the backup tests.
        if (TempStore::onServer())
            return;
        const QString file = TempStore::sync(
            [&] { return BackupService::instance().backUp(shop.store.dirPath(), QDateTime::currentDateTime()); });
        QCOMPARE(BackupService::check(file).error, QString());
    }

    // A refusal by the return's rules or the sale's, or a write failing part-way, leaves the store
    // as it was: no return, no sale, no payment, the stock and the dues untouched.
    void aRefusalWritesNothing_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("more back than was sold") << u"Only 2 Nos of Toor Dal are left to return on DS-20261201-0001"_s;
        QTest::newRow("more rice than the lot has") << u"Rice: only 10 Nos available"_s;
        QTest::newRow("past the credit limit") << u"limit"_s;
        QTest::newRow("an operator past the days") << u"an admin signs this return"_s;
        QTest::newRow("an exchange part given by the till") << u"Only goods given back pay a sale by exchange"_s;
        QTest::newRow("no new goods") << u"Add the goods taken in exchange"_s;
        QTest::newRow("the sale's write fails") << u"disk full"_s;
        QTest::newRow("the refund's write fails") << u"disk full"_s;
    }
    void aRefusalWritesNothing()
    {
        QFETCH(QString, refusal);
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        const bool old = tag == u"an operator past the days";
        Shop shop({{u"credit"_s, 138.0}}, true,
                  old ? QDate::currentDate().addDays(-30).toString(Qt::ISODate) : todayStr());
        ExchangeRequest r = shop.request(1, 0, 1, {{u"credit"_s, 33.0}}, true);
        if (tag == u"more back than was sold")
            r.giveBack.lines.first().quantity = 3;
        else if (tag == u"more rice than the lot has")
            r.sale.lines.first().quantity = 11;
        else if (tag == u"past the credit limit")
            TempStore::sync([&] {
                TempStore::db().rawUpdate(u"UPDATE buyers SET credit_limit = 150 WHERE id = ?"_s, {shop.buyer});
            });
        else if (old)
            r.giveBack.returnedBy = shop.operatorId;
        else if (tag == u"an exchange part given by the till")
            r.sale.difference.parts = {{PaymentMode::Exchange, 33.0}};
        else if (tag == u"no new goods")
            r.sale.lines.clear();
        else
            TempStore::sync([&] {
                TempStore::failWrites(u"write_fails"_s,
                                      u"BEFORE INSERT ON "_s +
                                          (tag == u"the sale's write fails" ? u"sale_payments"_s
                                                                           : u"sale_return_refunds"_s),
                                      u"disk full"_s);
            });
        const QString why = shop.refusal(r);
        QVERIFY2(why.contains(refusal), qPrintable(why));
        QCOMPARE(shop.count(u"sale_returns"_s), 0);
        QCOMPARE(shop.count(u"sale_return_lines"_s), 0);
        QCOMPARE(shop.count(u"sale_return_refunds"_s), 0);
        QCOMPARE(shop.count(u"sales"_s), 2);
        QCOMPARE(shop.count(u"sale_payments"_s), 1);
        QCOMPARE(shop.left(shop.dal, shop.dalLot), 7.0);
        QCOMPARE(shop.left(shop.rice, shop.riceLot), 10.0);
        QCOMPARE(shop.duesPaise(), 13800);
    }

    // The bill's round-off goes back with the exchange that takes back all of the sale: ₹137.80
    // (₹138.00 less 20 paise) back for one rice, ₹71.80 refunded; the till showed the same.
    void aWholeExchangeGivesBackTheRoundOff()
    {
        Shop shop({{u"cash"_s, 137.8}}, false, todayStr(), -20);
        const ExchangeRequest request = shop.request(2, 1, 1);
        const ExchangeGiveBack shown = giveBackOf(
            TempStore::sync([&] { return ReturnService::instance().returnForm(shop.oldSale); }), request.giveBack);
        QCOMPARE(shown.refundPaise, 13780);
        const Exchange done = shop.exchange(request);
        QCOMPARE(done.giveBack.refundPaise, 13780);
        QCOMPARE(refundText(done.giveBack), u"exchange 6600, cash 7180"_s);
    }

    // The papers name each other: the new sale's receipt (A4 and the 80 mm roll) the credit note
    // it was paid by, the credit note (A4 and roll) the sale; both show the part settled by it.
    void thePapersNameEachOther_data()
    {
        QTest::addColumn<int>("paper");
        QTest::newRow("A4") << int(ReceiptPaper::A4TwoCopies);
        QTest::newRow("roll") << int(ReceiptPaper::Roll80);
    }
    void thePapersNameEachOther()
    {
        QFETCH(int, paper);
        Shop shop;
        const Exchange done = shop.exchange(shop.request(1, 0, 1, {{u"cash"_s, 33.0}}));
        const QString sale = done.sale.first().transactionId;
        const auto [payment, sold] = TempStore::sync([&] {
            return std::pair{SaleService::instance().getPayment(sale),
                             SaleService::instance().getSalesOfTransactions({done.sale.first().id})};
        });
        ReceiptDetails details;
        details.exchangeAgainst = done.giveBack.returnNumber;
        const bool roll = ReceiptPaper(paper) == ReceiptPaper::Roll80;
        const QByteArray receipt = roll ? PdfService::instance().generateRollReceipt(sold, std::nullopt, payment, 80,
                                                                                      details)
                                        : PdfService::instance().generateReceipt(sold, std::nullopt, payment, details);
        const QByteArray note = creditNotePdf(done.giveBack, std::nullopt, ReceiptPaper(paper));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).toLower();
        const QString receiptText = pdfWords(receipt, u"exchange-receipt-"_s + tag);
        for (const QString &expected : QStringList{u"Exchange against "_s + done.giveBack.returnNumber, u"Exchange 33.00"_s,
                                        u"Cash 33.00"_s})
            QVERIFY2(receiptText.contains(expected), qPrintable(expected + u" not in: "_s + receiptText));
        const QString noteText = pdfWords(note, u"exchange-credit-note-"_s + tag);
        for (const QString &expected : QStringList{u"Exchange for "_s + sale, u"Refund: Settled by exchange 33.00"_s})
            QVERIFY2(noteText.contains(expected), qPrintable(expected + u" not in: "_s + noteText));
    }

    // An admin's signature lets an operator exchange goods sold long ago; the return keeps it.
    void anAdminSignsAnOldExchange()
    {
        Shop shop({{u"cash"_s, 138.0}}, false, QDate::currentDate().addDays(-30).toString(Qt::ISODate));
        ExchangeRequest r = shop.request(2, 0, 1);
        r.giveBack.returnedBy = shop.operatorId;
        r.giveBack.signer = ReturnSigner{u"meera"_s, u"secret1"_s};
        const Exchange done = shop.exchange(r);
        QCOMPARE(done.giveBack.signedBy, std::optional<qint64>(shop.admin));
        QCOMPARE(done.sale.first().soldBy, shop.operatorId);
    }

    // The rest of a sale partly exchanged is still returnable, and a later plain return of it is
    // refunded only from what the sale's payment has left.
    void aLaterReturnRefundsWhatIsLeft()
    {
        Shop shop;
        shop.exchange(shop.request(2, 0, 1));
        SaleReturnRequest rest;
        rest.transactionId = shop.oldSale;
        rest.lines = {{shop.oldLines.at(1), 1}};
        rest.reason = u"Damaged"_s;
        rest.returnedBy = shop.admin;
        const SaleReturn r = TempStore::sync([rest] { return ReturnService::instance().addReturn(rest); });
        QCOMPARE(refundText(r), u"cash 7200"_s);
        QCOMPARE(r.exchangeTransactionId, QString());
        QCOMPARE(shop.refusal(shop.request(1, 0, 1)),
                 u"Only 0 Nos of Toor Dal are left to return on DS-20261201-0001"_s);
    }
};

QTEST_MAIN(TstExchanges)
#include "tst_exchanges.moc"
