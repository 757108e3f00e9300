#include "models/sale_till.h"

#include "utils/date_utils.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

Item item(qint64 id, const QString &name, double margin = 0)
{
    Item i;
    i.id = id;
    i.name = name;
    i.unit = u"Nos"_s;
    i.profitMargin = margin;
    return i;
}

PurchaseLot lot(qint64 id, qint64 itemId, double quantity, double price, const QString &expiry = {})
{
    PurchaseLot l;
    l.id = id;
    l.itemId = itemId;
    l.purchaseDate = u"2026-12-01"_s;
    l.unit = u"Nos"_s;
    l.quantity = quantity;
    l.purchasePrice = price;
    l.expiryDate = expiry;
    return l;
}

} // namespace

class TstSaleTill : public QObject
{
    Q_OBJECT

private slots:
    void linesRoundOnceAndTheTotalAddsThem_data();
    void linesRoundOnceAndTheTotalAddsThem();
    void firstSellableLotIsTaken();
    void closedDays_data();
    void closedDays();
};

// Each line is rounded to paise once, half away from zero as its decimal figure reads; the
// total is the sum of the rounded lines, not the rounded sum.
void TstSaleTill::linesRoundOnceAndTheTotalAddsThem_data()
{
    QTest::addColumn<QStringList>("quantities");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("margin");
    QTest::addColumn<QList<qint64>>("lines");
    QTest::addColumn<qint64>("total");
    // 2.675 lies a hair below in binary: still 268 paise, as it reads.
    QTest::newRow("1 × 2.675") << QStringList{u"1"_s} << 2.675 << 0.0 << QList<qint64>{268} << qint64(268);
    // Three lines of 0.335: 34 each, 102 in all (the unrounded sum 1.005 would be 101).
    QTest::newRow("three half-paisa lines")
        << QStringList{u"1"_s, u"1"_s, u"1"_s} << 0.335 << 0.0 << QList<qint64>{34, 34, 34} << qint64(102);
    // 80 × 1.125 = 90 a unit; 2.25 units 202.50.
    QTest::newRow("margin and a fraction")
        << QStringList{u"2.25"_s} << 80.0 << 12.5 << QList<qint64>{20250} << qint64(20250);
    // 0.005 a unit at 10% is 0.0055: one unit 0.01, two 0.01 each.
    QTest::newRow("below a paisa") << QStringList{u"1"_s, u"1"_s} << 0.005 << 10.0 << QList<qint64>{1, 1} << qint64(2);
    QTest::newRow("a quantity that is not one")
        << QStringList{u"abc"_s, u"3"_s} << 10.0 << 0.0 << QList<qint64>{0, 3000} << qint64(3000);
}

void TstSaleTill::linesRoundOnceAndTheTotalAddsThem()
{
    QFETCH(QStringList, quantities);
    QFETCH(double, price);
    QFETCH(double, margin);
    QFETCH(QList<qint64>, lines);
    QFETCH(qint64, total);
    SaleTill till;
    const Item sold = item(1, u"Tea"_s, margin);
    till.setCatalog({sold});
    for (int i = 0; i < quantities.size(); ++i) {
        // A lot of its own for each line, so that no line is merged into another.
        QVERIFY(till.chooseItem(0));
        QVERIFY(till.setLots(till.lotRequest(), {lot(10 + i, 1, 100, price)}));
        QCOMPARE(till.addChosen(u"1"_s), QString());
        till.setQuantityText(i, quantities.at(i));
    }
    QList<qint64> amounts;
    for (const CartLine &line : till.lines())
        amounts << line.amountPaise();
    QCOMPARE(amounts, lines);
    QCOMPARE(till.totalPaise(), total);
}

// Choosing an item takes its first lot that can be sold: past an expired one and one the cart
// holds all of; none when none can be.
void TstSaleTill::firstSellableLotIsTaken()
{
    SaleTill till;
    till.setCatalog({item(1, u"Milk"_s)});
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    const QList<PurchaseLot> lots{lot(10, 1, 5, 20, yesterday), lot(11, 1, 2, 20), lot(12, 1, 5, 20)};
    QVERIFY(till.chooseItem(0));
    QVERIFY(till.setLots(till.lotRequest(), lots));
    QCOMPARE(till.lotRow(), 1);
    QCOMPARE(till.addChosen(u"2"_s), QString());
    QVERIFY(till.chooseItem(0));
    // An answer for an earlier choice lands nowhere.
    QVERIFY(!till.setLots(till.lotRequest() - 1, lots));
    QVERIFY(till.setLots(till.lotRequest(), lots));
    QCOMPARE(till.lotRow(), 2);
    QCOMPARE(till.chooseLot(0), u"This lot expired on "_s + formatDate(yesterday));
    QVERIFY(!till.lot());
    QCOMPARE(till.addChosen(u"9"_s), QString()); // nothing chosen: nothing added
    QCOMPARE(till.chooseLot(2), QString());
    QCOMPARE(till.addChosen(u"6"_s), u"Only 5 Nos available"_s);
    QCOMPARE(till.lines().size(), 1);
    // The same item again while its lot is chosen is not read again.
    QVERIFY(!till.chooseItem(0));
    till.clearChoice();
    QVERIFY(till.chooseItem(0));
    QVERIFY(till.setLots(till.lotRequest(), {lots.at(0), lots.at(1)}));
    QCOMPARE(till.lotRow(), -1);
}

// Every day up to and including the last close takes no sale.
void TstSaleTill::closedDays_data()
{
    QTest::addColumn<QString>("lastClose");
    QTest::addColumn<bool>("reopened");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no close yet") << QString() << false << QDate(2027, 1, 3) << QString();
    QTest::newRow("before the last close")
        << u"2027-01-04"_s << false << QDate(2027, 1, 3) << u"03 Jan 2027 is before the last close, 04 Jan 2027"_s;
    QTest::newRow("a year before") << u"2027-01-04"_s << false << QDate(2026, 1, 5)
                                   << u"05 Jan 2026 is before the last close, 04 Jan 2027"_s;
    QTest::newRow("the day closed") << u"2027-01-04"_s << false << QDate(2027, 1, 4) << u"04 Jan 2027 is closed"_s;
    QTest::newRow("the day closed and reopened") << u"2027-01-04"_s << true << QDate(2027, 1, 4) << QString();
    QTest::newRow("before a reopened close")
        << u"2027-01-04"_s << true << QDate(2027, 1, 3) << u"03 Jan 2027 is before the last close, 04 Jan 2027"_s;
    QTest::newRow("the day after") << u"2027-01-04"_s << false << QDate(2027, 1, 5) << QString();
}

void TstSaleTill::closedDays()
{
    QFETCH(QString, lastClose);
    QFETCH(bool, reopened);
    QFETCH(QDate, date);
    QFETCH(QString, reason);
    SaleTill till;
    till.setLastClose(lastClose, reopened);
    QCOMPARE(till.closedReason(date), reason);
}

QTEST_GUILESS_MAIN(TstSaleTill)
#include "tst_sale_till.moc"
