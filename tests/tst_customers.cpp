/*
 * Drives the customers section through its own buttons, fields and keys against a temporary store,
 * then compares three places: the dialog, the table model and the rows read back through the
 * service. A test seeds its buyers first and calls showSection() afterwards, because that call
 * waits for the buyer provider's load and the table is expected to hold the seeded rows. Dialogs
 * are separate top-level windows, so they are polled for by object name. The user signed in
 * beforehand is an admin, and the operator test signs in again to get the lesser role.
 */
#include "providers/buyer_provider.h"
#include "providers/providers.h"
#include "sections/customers/buyer_table_model.h"
#include "sections/customers/customers_section.h"
#include "services/buyer_service.h"
#include "support/section_fixture.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "support/wait_or_end.h"
#include "theme/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/message_bar.h"
#include "widgets/text_field.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Reads the buyers from the store through the service, not from the provider behind the table, so
// a test sees what was really written. addBuyer() also uses a position in this list as a table
// row.
QList<Buyer> stored()
{
    return TempStore::sync([] { return BuyerService::instance().getBuyers(); });
}
} // namespace

// Qt Test runs init() and cleanup() around each data row as well as around each plain test, so the
// three rows of addBuyer() do not see each other's buyers.
class TstCustomers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::apply(*qApp, false); }
    void init()
    {
        fixture_.setUp();
        StockUi::signIn(u"admin"_s, u"admin"_s);
    }
    void cleanup()
    {
        fixture_.tearDown(window_);
    }

    // An empty storedPhone or storedAddress means that nothing is stored, which the table shows as
    // "-". The buyers column counts the seeded RAVI too: 2 after a new name, 1 after an existing
    // one.
    void addBuyer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("storedPhone");
        QTest::addColumn<QString>("storedAddress");
        QTest::addColumn<int>("buyers");
        // Blanks and lower case are typed on purpose: "  north canteen " has to be stored as
        // "NORTH CANTEEN".
        QTest::newRow("new, name only") << u"  north canteen "_s << QString() << QString() << QString() << QString()
                                        << 2;
        // An existing name updates that buyer: the phone given, the address emptied.
        QTest::newRow("existing, new phone") << u"ravi"_s << u" 98450 "_s << QString() << u"98450"_s << QString() << 1;
        // An existing name with nothing else typed changes nothing.
        QTest::newRow("existing, nothing else") << u"ravi"_s << QString() << QString() << u"111"_s << u"Old Rd"_s << 1;
    }
    // RAVI is seeded with a phone and an address, so that an update, an emptied field and an
    // untouched buyer can be told apart afterwards.
    void addBuyer()
    {
        QFETCH(QString, typed);
        QFETCH(QString, phone);
        QFETCH(QString, address);
        QFETCH(QString, storedPhone);
        QFETCH(QString, storedAddress);
        QFETCH(int, buyers);
        TempStore::sync([] {
            const Buyer b = BuyerService::instance().getOrCreate(u"RAVI"_s);
            BuyerService::instance().updateBuyer(b.id, b.name, u"Old Rd"_s, u"111"_s);
        });
        CustomersSection *section = showSection();
        QTRY_COMPARE(section->model()->rowCount(), 1);
        section->findChild<QPushButton *>(u"addBuyerButton"_s)->click();
        QDialog *dialog = nullptr;
        // The macro evaluates its expression again on each poll, so dialog holds the result of the
        // last, successful lookup. The inner parentheses mark the assignment as intended.
        QTRY_VERIFY((dialog = StockUi::topLevel<QDialog>(u"buyerDialog"_s)));
        auto *name = dialog->findChild<TextField *>(u"buyerNameField"_s);
        QTest::keyClicks(name->lineEdit(), typed);
        // Upper case while typing.
        QCOMPARE(name->text(), typed.toUpper());
        QTest::keyClicks(dialog->findChild<TextField *>(u"buyerPhoneField"_s)->lineEdit(), phone);
        dialog->findChild<QPlainTextEdit *>(u"buyerAddressField"_s)->setPlainText(address);
        dialog->findChild<QPushButton *>(u"buyerSaveButton"_s)->click();
        // A refused save leaves the dialog open, as renameToTakenNameIsShown() checks, so once it
        // has gone the store can be read without waiting.
        QTRY_VERIFY(!StockUi::topLevel<QDialog>(u"buyerDialog"_s));
        const QList<Buyer> all = stored();
        QCOMPARE(all.size(), buyers);
        // The field still showed the blanks while typing; they are cut when the buyer is saved, so
        // the expected name is trimmed as well as upper case.
        const QString expectedName = typed.trimmed().toUpper();
        const auto it = std::find_if(all.cbegin(), all.cend(), [&](const Buyer &b) { return b.name == expectedName; });
        QVERIFY(it != all.cend());
        QCOMPARE(it->phone, storedPhone);
        QCOMPARE(it->address, storedAddress);
        QTRY_COMPARE(section->model()->rowCount(), buyers);
        // Taking the list position as the row number relies on the model showing buyers in the
        // order getBuyers() returns them.
        const int row = int(it - all.cbegin());
        QCOMPARE(section->model()->index(row, BuyerTableModel::Phone).data().toString(),
                 storedPhone.isEmpty() ? u"-"_s : storedPhone);
        QCOMPARE(section->model()->index(row, BuyerTableModel::Address).data().toString(),
                 storedAddress.isEmpty() ? u"-"_s : storedAddress);
    }

    // A name made of blanks counts as missing. No buyer is seeded, so a store count of 0 shows
    // that the refused save wrote nothing.
    void requiredName()
    {
        CustomersSection *section = showSection();
        section->findChild<QPushButton *>(u"addBuyerButton"_s)->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = StockUi::topLevel<QDialog>(u"buyerDialog"_s)));
        auto *name = dialog->findChild<TextField *>(u"buyerNameField"_s);
        QTest::keyClicks(name->lineEdit(), u"   "_s);
        QTest::keyClick(name->lineEdit(), Qt::Key_Return);
        // Compared without waiting: the required check answers within the key press, before any
        // work on the store.
        QCOMPARE(name->error(), u"Required"_s);
        QVERIFY(dialog->isVisible());
        QCOMPARE(stored().size(), 0);
    }

    void renameToTakenNameIsShown()
    {
        TempStore::sync([] {
            BuyerService::instance().getOrCreate(u"ANIL"_s);
            BuyerService::instance().getOrCreate(u"ZED"_s);
        });
        CustomersSection *section = showSection();
        QTRY_COMPARE(section->model()->rowCount(), 2);
        auto *table = section->findChild<QTableView *>(u"buyersTable"_s);
        // F2 on the second row edits it.
        table->setFocus();
        table->setCurrentIndex(table->model()->index(1, 0));
        QTest::keyClick(table, Qt::Key_F2);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = StockUi::topLevel<QDialog>(u"buyerDialog"_s)));
        auto *name = dialog->findChild<TextField *>(u"buyerNameField"_s);
        QCOMPARE(name->text(), u"ZED"_s);
        // Selecting the old name first makes the typing replace it; otherwise the keys would be
        // added to "ZED".
        name->lineEdit()->selectAll();
        QTest::keyClicks(name->lineEdit(), u"anil"_s);
        auto *save = dialog->findChild<BusyButton *>(u"buyerSaveButton"_s);
        save->click();
        QTRY_COMPARE(currentMessage(dialog), u"Another buyer is already named ANIL."_s);
        // Not left busy: it can be closed or tried again.
        QVERIFY(!save->isBusy());
        QVERIFY(dialog->isVisible());
        // The table must keep the old name, since a refused rename may not leave its text in the
        // model.
        QCOMPARE(section->model()->buyerAt(1).name, u"ZED"_s);
    }

    void deleteFromKeyboard()
    {
        const qint64 user =
            TempStore::sync([] { return TempStore::db().scalar(u"SELECT id FROM users"_s).toLongLong(); });
        TempStore::sync([user] {
            BuyerService::instance().getOrCreate(u"FREE"_s);
            const Buyer kept = BuyerService::instance().getOrCreate(u"KEPT"_s);
            const qint64 item = StockFixture::item(u"Rice"_s);
            const qint64 sale = StockFixture::sale(item, 1, 0, u"2025-03-05"_s, user);
            // The sale is created without a buyer and linked to KEPT here. This link is what makes
            // the deletion of KEPT fail, while FREE has none.
            TempStore::db().update(u"sales"_s, {{u"buyer_id"_s, kept.id}}, u"id = ?"_s, {sale});
        });
        CustomersSection *section = showSection();
        QTRY_COMPARE(section->model()->rowCount(), 2);
        auto *table = section->findChild<QTableView *>(u"buyersTable"_s);
        table->setFocus();
        // Runs the whole path for one row: Delete key, confirmation with the buyer's name in its
        // text, confirm button, and the wait until the confirmation has closed. The outcome is
        // left to the caller, because one row is refused and the other removed.
        const auto deleteRow = [&](int row) {
            // The confirmation took the focus: back to the table first.
            QApplication::setActiveWindow(window_.get());
            table->setFocus();
            table->setCurrentIndex(table->model()->index(row, 0));
            QTest::keyClick(table, Qt::Key_Delete);
            QDialog *confirm = nullptr;
            QTRY_VERIFY((confirm = StockUi::topLevel<QDialog>(u"confirmDialog"_s)));
            QCOMPARE(confirm->findChild<QLabel *>(u"confirmMessage"_s)->text(),
                     u"Delete \"%1\"? This will not remove their demand history."_s.arg(
                         section->model()->buyerAt(row).name));
            confirm->findChild<QPushButton *>(u"confirmButton"_s)->click();
            QTRY_VERIFY(!StockUi::topLevel<QDialog>(u"confirmDialog"_s));
        };
        // The buyer with a sale stays and the refusal is shown.
        deleteRow(1);
        QTRY_COMPARE_WITH_TIMEOUT(currentMessage(section),
                                  u"This buyer has sales or demand entries and cannot be deleted."_s, 10000);
        // The count is read after the refusal has appeared, so the attempt is over and both rows
        // must still be there.
        QCOMPARE(section->model()->rowCount(), 2);
        // The other is gone at once.
        deleteRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(section->model()->rowCount(), 1, 10000);
        QCOMPARE(section->model()->buyerAt(0).name, u"KEPT"_s);
    }

    void operatorOpensAccountsOnly()
    {
        StockUi::signIn(u"op"_s, u"shop_operator"_s);
        TempStore::sync([] { BuyerService::instance().getOrCreate(u"RAVI"_s); });
        CustomersSection *section = showSection();
        QTRY_COMPARE(section->model()->rowCount(), 1);
        QVERIFY(!section->findChild<QPushButton *>(u"addBuyerButton"_s)->isVisible());
        auto *table = section->findChild<QTableView *>(u"buyersTable"_s);
        QCOMPARE(StockUi::rowActions(table, 0, BuyerTableModel::Actions), QList<int>{BuyerTableModel::AccountAction});
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_F2);
        QTest::keyClick(table, Qt::Key_Delete);
        // Lets pending events run, so that a dialog opened by F2 or Delete would exist before its
        // absence is checked.
        QTest::qWait(0);
        QVERIFY(!StockUi::topLevel<QDialog>(u"buyerDialog"_s));
        QVERIFY(!StockUi::topLevel<QDialog>(u"confirmDialog"_s));
        // Return opens the account, the one action an operator has. It also proves that keys reach
        // the table, so the two checks above do not pass for want of focus.
        QTest::keyClick(table, Qt::Key_Return);
        QTRY_VERIFY(StockUi::topLevel<QDialog>(u"buyerAccountDialog"_s));
    }

    void emptyState()
    {
        CustomersSection *section = showSection();
        QCOMPARE(section->findChild<QStackedWidget *>()->currentWidget()->objectName(), u"buyersEmpty"_s);
    }

private:
    // The section is a child of window_ and goes with it. The model tester is attached before the
    // window is shown and the load awaited, so it also watches the rows come in and reports a
    // broken model rule as a test failure.
    CustomersSection *showSection()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(1000, 700);
        auto *section = new CustomersSection(window_.get());
        section->resize(window_->size());
        new QAbstractItemModelTester(section->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, section);
        window_->show();
        waitOrEnd([] { return Providers::buyer().isLoaded(); }, 10000, "Providers::buyer().isLoaded()");
        return section;
    }

    // Declared before window_, so on destruction the window goes first and the fixture after it.
    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
};

QTEST_MAIN(TstCustomers)
#include "tst_customers.moc"
