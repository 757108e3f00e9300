/*
 * Runs the purge dialog against a filled database and checks the cutoff date, the counts on offer,
 * the rows deleted and the state after a refused delete. fill() writes rows dated around the
 * cutoff, openPurge() shows the dialog and waits for its counts, and text() reads labels by object
 * name. The user is added first, because the rows carry the user's id, and is signed in before the
 * dialog opens. The figures expected in the tests follow from the day offsets in fill(), so a
 * change there changes the expected numbers too.
 */
#include "sections/settings/purge_data_dialog.h"
#include "support/shell_harness.h"
#include "widgets/busy_button.h"
#include "widgets/message_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString day(int offset)
{
    // Offsets count from the real cutoff and not from a fixed date, so a row keeps its side of it
    // on whatever day the tests run: day(-1) is just old enough, day(0) is not.
    return purgeCutoff().date().addDays(offset).toString(u"yyyy-MM-dd"_s);
}

// One item, a user, and rows dated relative to the cutoff.
void fill(qint64 user)
{
    ShellHarness::sync([user] {
        auto &db = ShellHarness::db();
        // The rows below name item_id 1 outright, which relies on this being the first item in the
        // database.
        db.rawInsert(u"INSERT INTO items (name, created_at, updated_at) VALUES ('Rice', 'x', 'x')"_s);
        auto purchase = [&](const QString &date) {
            return db.rawInsert(u"INSERT INTO purchases (item_id, quantity, purchase_price, purchase_date, created_by,"
                                " created_at) VALUES (1, 10, 40, ?, ?, 'x')"_s,
                                {date, user});
        };
        auto sale = [&](qint64 lot, const QString &date) {
            db.rawInsert(u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used,"
                         " sale_date, receipt_number, transaction_id, sold_by, purchase_id, created_at)"
                         " VALUES (1, 1, 50, 40, 25, ?, 'R', 'R', ?, ?, 'x')"_s,
                         {date, user, lot});
        };
        const qint64 oldLot = purchase(day(-30));  // old, its only sale old too: goes
        const qint64 keptLot = purchase(day(-20)); // old, but sold after the cutoff: stays
        const qint64 edgeLot = purchase(day(0));   // on the cutoff: neither counted nor deleted
        sale(oldLot, day(-29));
        sale(keptLot, day(5));
        sale(edgeLot, day(0));
        db.rawInsert(u"INSERT INTO purchase_returns (purchase_id, item_id, return_qty, return_date, returned_by,"
                     " created_at) VALUES (?, 1, 1, ?, ?, 'x')"_s,
                     {oldLot, day(-28), user});
        // -100 and -1 lie before the cutoff and 0 lies on it, so two of the three entries count as
        // old.
        for (int offset : {-100, -1, 0})
            db.rawInsert(u"INSERT INTO demand_log (item_id, demand_date, quantity, recorded_by, created_at)"
                         " VALUES (1, ?, 2, ?, 'x')"_s,
                         {day(offset), user});
    });
}

PurgeDataDialog *openPurge(ShellHarness &h)
{
    auto *dialog = new PurgeDataDialog(h.shell());
    dialog->open();
    // qWaitFor keeps the event loop running while the counts load. A load that outlasts the wait
    // gives nullptr.
    if (!QTest::qWaitFor([dialog] { return !dialog->isLoading(); }))
        return nullptr;
    return dialog;
}

QString text(QWidget *dialog, const QString &name)
{
    auto *label = dialog->findChild<QLabel *>(name);
    // A label that is not found yields a marker, so the comparison fails with readable text where
    // a null pointer would crash.
    return label ? label->text() : u"<missing>"_s;
}

} // namespace

class TestPurgeDialog : public QObject
{
    Q_OBJECT

private slots:
    void cutoff_data();
    void cutoff();
    void nothingToPurge();
    void purgeKeepsLotsStillInUse();
    void failureLeavesEverything();
};

void TestPurgeDialog::cutoff_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("ordinary") << QDate(2026, 12, 14) << QDate(2024, 12, 14);
    // 2026 has no 29 February. The expected date is the day after the 28th, where
    // QDate::addYears() alone would fall back to 28 February.
    QTest::newRow("29 February rolls to 1 March") << QDate(2028, 2, 29) << QDate(2026, 3, 1);
    // The target month has a 29th here, yet the day stays the 28th: the last day of a month is not
    // carried over to the last day.
    QTest::newRow("29 February exists") << QDate(2026, 2, 28) << QDate(2024, 2, 28);
}

void TestPurgeDialog::cutoff()
{
    QFETCH(QDate, today);
    QFETCH(QDate, expected);
    const QDateTime cutoff = purgeCutoffFor(today);
    QCOMPARE(cutoff.date(), expected);
    QCOMPARE(cutoff.time(), QTime(0, 0));
    // Two calls made at different moments must agree, which a cutoff holding the current time of
    // day would not.
    QCOMPARE(purgeCutoff(), purgeCutoff());
}

void TestPurgeDialog::nothingToPurge()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    PurgeDataDialog *dialog = openPurge(h);
    QVERIFY(dialog);
    QCOMPARE(text(dialog, u"purgeIntro"_s),
             u"Permanently delete all transaction records dated before %1 (older than 2 years)."_s.arg(
                 purgeCutoff().date().toString(u"dd/MM/yyyy"_s)));
    for (const QString &name : {u"countSales"_s, u"countPurchases"_s, u"countReturns"_s, u"countDemand"_s})
        QCOMPARE(text(dialog, name), u"0"_s);
    QCOMPARE(text(dialog, u"purgeMessage"_s), u"No data older than 2 years found. Nothing to purge."_s);
    QVERIFY(dialog->purgeButton()->isVisible());
    QVERIFY(!dialog->purgeButton()->isEnabled());
}

void TestPurgeDialog::purgeKeepsLotsStillInUse()
{
    ShellHarness h;
    const qint64 boss = h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    fill(boss);
    QVERIFY(h.signIn(u"boss"_s));
    PurgeDataDialog *dialog = openPurge(h);
    QCOMPARE(text(dialog, u"countSales"_s), u"1"_s);
    // The count goes by date alone: the lots at -30 and -20 make 2, although the second cannot be
    // deleted. The message therefore announces 1 + 2 + 1 + 2 = 6 records, one more than the purge
    // removes.
    QCOMPARE(text(dialog, u"countPurchases"_s), u"2"_s);
    QCOMPARE(text(dialog, u"countReturns"_s), u"1"_s);
    QCOMPARE(text(dialog, u"countDemand"_s), u"2"_s);
    QCOMPARE(text(dialog, u"purgeMessage"_s),
             u"This action cannot be undone. 6 records will be permanently deleted."_s);
    QVERIFY(dialog->purgeButton()->isEnabled());
    QTest::mouseClick(dialog->purgeButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog->isDone());
    QCOMPARE(text(dialog, u"purgeDoneText"_s), u"Purge completed successfully."_s);
    QCOMPARE(text(dialog, u"deletedSales"_s), u"1"_s);
    // The lot at -20 has a sale five days after the cutoff and stays, so the total is 1 + 1 + 1 +
    // 2 = 5.
    QCOMPARE(text(dialog, u"deletedPurchases"_s), u"1"_s);
    QCOMPARE(text(dialog, u"deletedReturns"_s), u"1"_s);
    QCOMPARE(text(dialog, u"deletedDemand"_s), u"2"_s);
    QCOMPARE(text(dialog, u"purgeTotal"_s), u"Total: 5 records removed."_s);
    QVERIFY(!dialog->purgeButton()->isVisible());
    dialog->accept();

    // Again: only the lot that had to stay is left to count.
    dialog = openPurge(h);
    QCOMPARE(text(dialog, u"countSales"_s), u"0"_s);
    QCOMPARE(text(dialog, u"countPurchases"_s), u"1"_s);
    QCOMPARE(text(dialog, u"countReturns"_s), u"0"_s);
    QCOMPARE(text(dialog, u"countDemand"_s), u"0"_s);
    // The two sales left are the one at day(5) and the one on the cutoff itself.
    QCOMPARE(ShellHarness::sync([] { return ShellHarness::db().scalar(u"SELECT COUNT(*) FROM sales"_s).toInt(); }), 2);
}

void TestPurgeDialog::failureLeavesEverything()
{
    ShellHarness h;
    const qint64 boss = h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    fill(boss);
    ShellHarness::sync([] {
        // RAISE(ABORT) undoes just the refused statement in SQLite. Rows deleted earlier in the
        // same purge come back only if the whole transaction is rolled back, which the counts at
        // the end prove.
        ShellHarness::db().execute(u"CREATE TRIGGER keep_returns BEFORE DELETE ON purchase_returns BEGIN"
                                   " SELECT RAISE(ABORT, 'disk is full'); END"_s);
    });
    QVERIFY(h.signIn(u"boss"_s));
    PurgeDataDialog *dialog = openPurge(h);
    QTest::mouseClick(dialog->purgeButton(), Qt::LeftButton);
    QTRY_VERIFY(currentMessage(dialog).contains(u"disk is full"_s));
    QVERIFY(!dialog->isPurging());
    QVERIFY(!dialog->isDone());
    QVERIFY(dialog->purgeButton()->isEnabled());
    // The deletes before the refused one were rolled back with it.
    const auto counts = ShellHarness::sync([] {
        // Counted afresh in the database, because the dialog's labels would not show whether the
        // rows are still there.
        return DatabaseService::instance().countDataOlderThan(purgeCutoff());
    });
    QCOMPARE(counts, (TableCounts{{u"sales"_s, 1}, {u"purchases"_s, 2}, {u"purchase_returns"_s, 1}, {u"demand_log"_s, 2}}));
}

QTEST_MAIN(TestPurgeDialog)
#include "tst_purge_dialog.moc"
