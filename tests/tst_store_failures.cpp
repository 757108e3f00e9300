/*
 * Takes one table away from a signed-in shell, opens a section that reads it, and waits for
 * SQLite's error text to appear in the message bar. Each data row pairs a section with a table it
 * needs, and the test runs once per row with a new harness. The table gets its name back at the
 * end of a passing run.
 */
#include "screens/main_shell.h"
#include "support/shell_harness.h"
#include "widgets/left_nav_pane.h"
#include "widgets/message_bar.h"

#include <QTest>

using namespace Qt::StringLiterals;

// A section whose list cannot be read says so in the message bar, with the store's reason,
// instead of showing an empty list.
class TestStoreFailures : public QObject
{
    Q_OBJECT

private slots:
    void sectionLoadFailureReachesMessageBar_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("table");
        QTest::newRow("dashboard") << Nav::Dashboard << u"sales"_s;
        QTest::newRow("demand") << Nav::Demand << u"demand_log"_s;
        QTest::newRow("purchases") << Nav::Purchases << u"purchases"_s;
        QTest::newRow("sales") << Nav::Sales << u"sales"_s;
        QTest::newRow("inventory") << Nav::Inventory << u"purchases"_s;
        QTest::newRow("forecast") << Nav::Forecast << u"items"_s;
        QTest::newRow("item master") << Nav::ItemMaster << u"items"_s;
        QTest::newRow("buyers") << Nav::Buyers << u"buyers"_s;
    }
    void sectionLoadFailureReachesMessageBar()
    {
        QFETCH(int, section);
        QFETCH(QString, table);
        ShellHarness h;
        h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
        QVERIFY(h.signIn(u"boss"_s));
        // The section opens for the first time (the dashboard, the landing section, again).
        if (section == Nav::Dashboard)
            h.shell()->selectSection(Nav::Demand);
        // Must come before the section is selected, since selecting it starts the load. The single
        // argument fills both places: "sales" gives ALTER TABLE sales RENAME TO sales_gone.
        // Renaming keeps the rows, so the step can be undone.
        ShellHarness::sync([table] { ShellHarness::db().execute(u"ALTER TABLE %1 RENAME TO %1_gone"_s.arg(table)); });
        h.shell()->selectSection(section);
        // The load is asynchronous, so the bar is polled for up to 15 seconds; on failure the last
        // message is printed.
        QTRY_VERIFY2_WITH_TIMEOUT(currentMessage(h.window()).contains(u"no such table"_s),
                                  qPrintable(u"message: \"%1\""_s.arg(currentMessage(h.window()))), 15000);
        ShellHarness::sync([table] { ShellHarness::db().execute(u"ALTER TABLE %1_gone RENAME TO %1"_s.arg(table)); });
    }
};

QTEST_MAIN(TestStoreFailures)
#include "tst_store_failures.moc"
