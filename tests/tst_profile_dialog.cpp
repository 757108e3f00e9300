/*
 * Drives the profile dialog through its own widgets and checks the outcome both on screen and in
 * the user store. A test builds its own ShellHarness, adds one user and signs in before opening
 * the dialog, which shows that user's details. Profile then finds fields by label and message
 * lines by object name, while signsIn and storesProgramHash look past the dialog at what was
 * stored. Results of a save are polled with the QTRY macros before the store is read.
 */
#include "sections/settings/profile_dialog.h"
#include "support/shell_harness.h"
#include "widgets/busy_button.h"
#include "widgets/text_field.h"
#include "widgets/top_bar.h"

#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Profile
{
    ProfileDialog *dialog;
    // Returns the first field whose label matches exactly, or null. Callers dereference the result
    // at once, so the labels used here must follow the dialog's wording.
    TextField *field(const QString &label) const
    {
        const auto fields = dialog->findChildren<TextField *>();
        for (TextField *f : fields)
            if (f->label() == label)
                return f;
        return nullptr;
    }
    QLabel *line(const QString &name) const { return dialog->findChild<QLabel *>(name); }
    // A hidden line reads as an empty string, so one comparison covers both visibility and text.
    // Qt counts a widget as visible only while its parents are shown too, so the dialog must be
    // open.
    QString shown(const QString &name) const { return line(name)->isVisible() ? line(name)->text() : QString(); }
    void changePassword(const QString &current, const QString &next, const QString &confirm) const
    {
        field(u"Current Password"_s)->setText(current);
        field(u"New Password"_s)->setText(next);
        field(u"Confirm New Password"_s)->setText(confirm);
        // Return in the last field submits the form, so this path never clicks the update button.
        QTest::keyClick(field(u"Confirm New Password"_s)->lineEdit(), Qt::Key_Return);
    }
};

Profile open(ShellHarness &h)
{
    auto *dialog = new ProfileDialog(h.shell());
    dialog->open();
    return {dialog};
}

bool signsIn(const QString &password)
{
    // Asks AuthService directly, so the answer doesn't depend on what the dialog claims.
    return ShellHarness::sync([password] { return AuthService::instance().login(u"asha"_s, password).has_value(); });
}

bool storesProgramHash()
{
    // Reads the raw column because a successful login would not tell which form of hash was
    // stored.
    return TempStore::isProgramHash(ShellHarness::sync([] {
        return ShellHarness::db().scalar(u"SELECT password_hash FROM users WHERE username = 'asha'"_s).toString();
    }));
}

} // namespace

class TestProfileDialog : public QObject
{
    Q_OBJECT

private slots:
    void passwordChecksInOrder_data();
    void passwordChecksInOrder();
    void secondChangeUsesFirstNewPassword();
    void nameChanges();
    void storeFailureIsShown();
};

void TestProfileDialog::passwordChecksInOrder_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("error");
    // Breaks every rule at once: "nope" is wrong, "abc" differs from "xyz", and both are under 6
    // characters. Only the first check may report.
    QTest::newRow("wrong current beats mismatch") << u"nope"_s << u"abc"_s << u"xyz"_s
                                                  << u"Current password is incorrect"_s;
    QTest::newRow("mismatch beats length") << u"secret1"_s << u"abc"_s << u"abd"_s << u"New passwords do not match"_s;
    // Five characters, one below the limit, with the other two checks passing.
    QTest::newRow("too short") << u"secret1"_s << u"abcde"_s << u"abcde"_s
                               << u"Password must be at least 6 characters"_s;
    // An empty error marks the row that must succeed.
    QTest::newRow("changed") << u"secret1"_s << u"new pass"_s << u"new pass"_s << QString();
}

void TestProfileDialog::passwordChecksInOrder()
{
    QFETCH(QString, current);
    QFETCH(QString, next);
    QFETCH(QString, confirm);
    QFETCH(QString, error);
    ShellHarness h;
    h.addUser(u"asha"_s, u"Asha"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"asha"_s));
    const Profile p = open(h);
    p.changePassword(current, next, confirm);
    if (error.isEmpty()) {
        // Allows 20 seconds instead of the macro's default of 5.
        QTRY_COMPARE_WITH_TIMEOUT(p.shown(u"passwordSuccess"_s), u"Password changed successfully"_s, 20000);
        QCOMPARE(p.field(u"Current Password"_s)->text(), QString());
        QVERIFY(storesProgramHash());
        QVERIFY(signsIn(next));
    } else {
        QTRY_COMPARE(p.shown(u"passwordError"_s), error);
        // A refused change must leave the old password working.
        QVERIFY(signsIn(u"secret1"_s));
    }
    QVERIFY(p.dialog->findChild<BusyButton *>(u"updatePasswordButton"_s)->isEnabled());
}

void TestProfileDialog::secondChangeUsesFirstNewPassword()
{
    ShellHarness h;
    h.addUser(u"asha"_s, u"Asha"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"asha"_s));
    const Profile p = open(h);
    p.changePassword(u"secret1"_s, u"second1"_s, u"second1"_s);
    QTRY_COMPARE_WITH_TIMEOUT(p.shown(u"passwordSuccess"_s), u"Password changed successfully"_s, 20000);
    QVERIFY(storesProgramHash());
    // The old password no longer counts within the same sign-in.
    p.changePassword(u"secret1"_s, u"third33"_s, u"third33"_s);
    QTRY_COMPARE_WITH_TIMEOUT(p.shown(u"passwordError"_s), u"Current password is incorrect"_s, 20000);
    p.changePassword(u"second1"_s, u"third33"_s, u"third33"_s);
    // The error from the refused attempt must disappear, not just be joined by the success line.
    QTRY_COMPARE_WITH_TIMEOUT(p.shown(u"passwordError"_s), QString(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(p.shown(u"passwordSuccess"_s), u"Password changed successfully"_s, 20000);
    QVERIFY(storesProgramHash());
    QVERIFY(signsIn(u"third33"_s));
}

void TestProfileDialog::nameChanges()
{
    ShellHarness h;
    h.addUser(u"asha"_s, u"Asha"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"asha"_s));
    const Profile p = open(h);
    TextField *name = p.field(u"Full Name"_s);
    QCOMPARE(name->text(), u"Asha"_s);
    QCOMPARE(p.line(u"profileUsername"_s)->text(), u"asha"_s);
    // Three spaces are not an empty string, so this passes only if the name is trimmed before the
    // check.
    name->setText(u"   "_s);
    QTest::keyClick(name->lineEdit(), Qt::Key_Return);
    // Compared without polling, so the empty-name check has to answer during the key press.
    QCOMPARE(p.shown(u"nameError"_s), u"Name cannot be empty"_s);
    QCOMPARE(ShellHarness::sync([] { return AuthService::instance().getAllUsers().first().displayName; }), u"Asha"_s);
    // Typing clears the message; Save stores the trimmed name and the top bar follows.
    QTest::keyClicks(name->lineEdit(), u"Asha Rao "_s);
    QCOMPARE(p.shown(u"nameError"_s), QString());
    QTest::mouseClick(p.dialog->findChild<BusyButton *>(u"saveNameButton"_s), Qt::LeftButton);
    QTRY_COMPARE(p.shown(u"nameSuccess"_s), u"Display name updated"_s);
    QCOMPARE(ShellHarness::sync([] { return AuthService::instance().getAllUsers().first().displayName; }),
             u"Asha Rao"_s);
    QCOMPARE(h.shell()->topBar()->findChild<QLabel *>(u"topBarUserName"_s)->text(), u"Asha Rao"_s);
    QCOMPARE(p.line(u"profileName"_s)->text(), u"Asha Rao"_s);
}

void TestProfileDialog::storeFailureIsShown()
{
    ShellHarness h;
    h.addUser(u"asha"_s, u"Asha"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"asha"_s));
    // The trigger makes any update of a users row abort with a recognisable message, while reads
    // still work. It goes in after sign-in so that the setup runs against a normal store.
    ShellHarness::sync([] {
        ShellHarness::db().execute(u"CREATE TRIGGER no_writes BEFORE UPDATE ON users BEGIN"
                                   " SELECT RAISE(ABORT, 'disk is full'); END"_s);
    });
    const Profile p = open(h);
    p.field(u"Full Name"_s)->setText(u"Other"_s);
    QTest::mouseClick(p.dialog->findChild<BusyButton *>(u"saveNameButton"_s), Qt::LeftButton);
    QTRY_VERIFY(p.shown(u"nameError"_s).contains(u"disk is full"_s));
    QVERIFY(!p.dialog->findChild<BusyButton *>(u"saveNameButton"_s)->isBusy());
    // The signed-in user held in memory must keep the old name when the write fails.
    QCOMPARE(Providers::auth().currentUser()->displayName, u"Asha"_s);

    p.changePassword(u"secret1"_s, u"second1"_s, u"second1"_s);
    QTRY_VERIFY_WITH_TIMEOUT(p.shown(u"passwordError"_s).contains(u"disk is full"_s), 20000);
    auto *update = p.dialog->findChild<BusyButton *>(u"updatePasswordButton"_s);
    QVERIFY(!update->isBusy());
    QVERIFY(update->isEnabled());
    // Removes the trigger first, so the login check runs against a normal store and tests only
    // whether the old password survived.
    ShellHarness::sync([] { ShellHarness::db().execute(u"DROP TRIGGER no_writes"_s); });
    QVERIFY(signsIn(u"secret1"_s));
}

// Supplies main() with an application object. The moc include after it is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestProfileDialog)
#include "tst_profile_dialog.moc"
