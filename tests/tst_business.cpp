/*
 * Checks how the shop's own record is saved, first through the service alone and then through the
 * setup dialog. A test starts from its own ShellHarness, adds the users the signatory picker will
 * offer, signs in where a dialog is needed, and only then opens it. Fields are found by label or
 * object name and driven by clicks and keys. Results are read back through ShellHarness::sync,
 * from the service and by SQL, so the table is checked and not just the screen.
 */
#include "sections/settings/business_setup_dialog.h"
#include "services/business_service.h"
#include "support/shell_harness.h"
#include "widgets/busy_button.h"
#include "widgets/message_bar.h"
#include "widgets/text_field.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Compares the label in full, with its star or "(optional)", and gives null when none matches.
// Callers use the result unchecked, so a label changed in the dialog has to be changed in these
// tests too.
TextField *field(QWidget *dialog, const QString &label)
{
    const auto fields = dialog->findChildren<TextField *>();
    for (TextField *f : fields)
        if (f->label() == label)
            return f;
    return nullptr;
}

// Returns after loading has ended, so that users and stored values are in the form before a test
// touches it. Null means that it was still loading after qWaitFor's default five seconds.
BusinessSetupDialog *openBusiness(ShellHarness &h)
{
    auto *dialog = new BusinessSetupDialog(h.shell());
    dialog->open();
    if (!QTest::qWaitFor([dialog] { return !dialog->isLoading(); }))
        return nullptr;
    return dialog;
}

// Counts in SQL, past the service, because getBusiness returns a single record and could not
// reveal a second row.
int businessRows()
{
    return ShellHarness::sync([] { return ShellHarness::db().scalar(u"SELECT COUNT(*) FROM business"_s).toInt(); });
}

} // namespace

class TestBusiness : public QObject
{
    Q_OBJECT

private slots:
    void serviceSavesOneRow();
    void formRequiresSignatory();
    void formSavesAndReopens();
    void storeFailureIsShown();
};

void TestBusiness::serviceSavesOneRow()
{
    ShellHarness h;
    const qint64 boss = h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    const qint64 other = h.addUser(u"ravi"_s, u"Ravi"_s, u"admin"_s);
    // Before the first save there is no record at all: an empty optional, not a blank Business.
    QVERIFY(!ShellHarness::sync([] { return BusinessService::instance().getBusiness(); }));
    Business b;
    b.name = u"Green Grocers"_s;
    b.phone = u"98450"_s;
    b.address = u"1 Market Road"_s;
    b.authorizedSignatoryId = boss;
    const Business first = ShellHarness::sync([b] { return BusinessService::instance().saveBusiness(b); });
    // The name was not set on b; the save looks it up from authorizedSignatoryId.
    QCOMPARE(first.signatoryName, u"Boss"_s);
    // The same b goes in again without taking over an id from the first result. The second save
    // must still replace the row, which the id of 1 and the row count of 1 confirm below.
    b.name = u"Green Grocers & Sons"_s;
    b.authorizedSignatoryId = other;
    b.email = u"shop@example.com"_s;
    ShellHarness::sync([b] { BusinessService::instance().saveBusiness(b); });
    const auto stored = ShellHarness::sync([] { return BusinessService::instance().getBusiness(); });
    QVERIFY(stored);
    QCOMPARE(stored->id, 1);
    QCOMPARE(stored->name, u"Green Grocers & Sons"_s);
    QCOMPARE(stored->signatoryName, u"Ravi"_s);
    QCOMPARE(stored->email, std::optional<QString>(u"shop@example.com"_s));
    QCOMPARE(businessRows(), 1);
}

// The other starred fields and the address are filled in, so the missing signatory is what stops
// the save.
void TestBusiness::formRequiresSignatory()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    BusinessSetupDialog *dialog = openBusiness(h);
    QVERIFY(dialog);
    auto *signatory = dialog->findChild<QComboBox *>(u"signatoryCombo"_s);
    // A lone user is not preselected: -1 means that the signatory has to be chosen by hand.
    QCOMPARE(signatory->currentIndex(), -1);
    QCOMPARE(dialog->findChild<QLabel *>(u"logoLabel"_s)->text(), u"No logo selected"_s);
    field(dialog, u"Business / Shop Name *"_s)->setText(u"Shop"_s);
    field(dialog, u"Phone Number *"_s)->setText(u"123"_s);
    dialog->findChild<QPlainTextEdit *>(u"addressEdit"_s)->setPlainText(u"Road"_s);
    QTest::mouseClick(dialog->findChild<BusyButton *>(u"saveBusinessButton"_s), Qt::LeftButton);
    auto *error = dialog->findChild<QLabel *>(u"signatoryError"_s);
    // Read straight after the click without waiting, so the form has to validate before it starts
    // any background work.
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), u"Required"_s);
    QCOMPARE(field(dialog, u"Business / Shop Name *"_s)->error(), QString());
    QVERIFY(dialog->isVisible());
    QCOMPARE(businessRows(), 0);
}

void TestBusiness::formSavesAndReopens()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    h.addUser(u"ravi"_s, u"Ravi"_s, u"admin"_s);
    // Must run before the dialog opens, since the picker is filled while loading. Of the two users
    // one then remains.
    ShellHarness::sync([] { ShellHarness::db().execute(u"UPDATE users SET is_active = 0 WHERE username = 'ravi'"_s); });
    QVERIFY(h.signIn(u"boss"_s));
    // The first pass inserts the record and the second changes it. The blanks around the first
    // name check the trimming.
    for (const QString &name : {u" Green Grocers "_s, u"Green Grocers Ltd"_s}) {
        BusinessSetupDialog *dialog = openBusiness(h);
        QVERIFY(dialog);
        auto *signatory = dialog->findChild<QComboBox *>(u"signatoryCombo"_s);
        QCOMPARE(signatory->count(), 1); // only active users sign
        field(dialog, u"Business / Shop Name *"_s)->setText(name);
        field(dialog, u"Phone Number *"_s)->setText(u" 98450 "_s);
        // Blanks alone count as no email and have to end up as NULL.
        field(dialog, u"Email (optional)"_s)->setText(u"   "_s);
        dialog->findChild<QPlainTextEdit *>(u"addressEdit"_s)->setPlainText(u"1 Market Road\nBengaluru "_s);
        signatory->setCurrentIndex(0);
        dialog->setLogoPath(u"/home/shop/logo.png"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"logoLabel"_s)->text(), u"Logo: logo.png"_s);
        // The dialog may be deleted on closing; QPointer then turns null instead of dangling, and
        // the wait accepts either outcome.
        QPointer<BusinessSetupDialog> guard(dialog);
        QTest::keyClick(field(dialog, u"Phone Number *"_s)->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!guard || !guard->isVisible());
        // While nothing is stored yet the optional is empty; value_or gives a blank name to
        // compare until the save arrives.
        QTRY_COMPARE(ShellHarness::sync([] { return BusinessService::instance().getBusiness(); }).value_or(Business{}).name,
                     name.trimmed());
    }
    QCOMPARE(businessRows(), 1);
    const auto stored = ShellHarness::sync([] { return BusinessService::instance().getBusiness(); });
    QCOMPARE(stored->name, u"Green Grocers Ltd"_s);
    QCOMPARE(stored->phone, u"98450"_s);
    QCOMPARE(stored->email, std::nullopt);
    // The line break inside the address stays; the blank at its end goes.
    QCOMPARE(stored->address, u"1 Market Road\nBengaluru"_s);
    QCOMPARE(stored->logoPath, std::optional<QString>(u"/home/shop/logo.png"_s));
    // Asks the column itself, as an empty string could also be read back as no email.
    QVERIFY(ShellHarness::sync([] {
        return ShellHarness::db().scalar(u"SELECT email IS NULL FROM business"_s).toBool();
    }));

    // Reopened, the form shows what is stored.
    BusinessSetupDialog *dialog = openBusiness(h);
    QCOMPARE(field(dialog, u"Business / Shop Name *"_s)->text(), u"Green Grocers Ltd"_s);
    QCOMPARE(field(dialog, u"Email (optional)"_s)->text(), QString());
    QCOMPARE(dialog->findChild<QComboBox *>(u"signatoryCombo"_s)->currentText(), u"Boss"_s);
    QCOMPARE(dialog->findChild<QLabel *>(u"logoLabel"_s)->text(), u"Logo: logo.png"_s);
}

void TestBusiness::storeFailureIsShown()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    // The trigger refuses inserts but not reads, so the dialog loads as usual and fails at the
    // save.
    ShellHarness::sync([] {
        ShellHarness::db().execute(u"CREATE TRIGGER no_business BEFORE INSERT ON business BEGIN"
                                   " SELECT RAISE(ABORT, 'disk is full'); END"_s);
    });
    BusinessSetupDialog *dialog = openBusiness(h);
    field(dialog, u"Business / Shop Name *"_s)->setText(u"Shop"_s);
    field(dialog, u"Phone Number *"_s)->setText(u"123"_s);
    dialog->findChild<QPlainTextEdit *>(u"addressEdit"_s)->setPlainText(u"Road"_s);
    dialog->findChild<QComboBox *>(u"signatoryCombo"_s)->setCurrentIndex(0);
    auto *save = dialog->findChild<BusyButton *>(u"saveBusinessButton"_s);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(currentMessage(dialog).contains(u"disk is full"_s));
    QVERIFY(dialog->isVisible());
    // After the failure the button has to be ready for another try.
    QVERIFY(!save->isBusy());
    QVERIFY(save->isEnabled());
    QCOMPARE(businessRows(), 0);
}

// The class is declared in a .cpp file, so moc's output is included below it, where the class is
// already known.
QTEST_MAIN(TestBusiness)
#include "tst_business.moc"
