/*
 * Drives the user management dialog through adding, editing, password reset and deletion, and
 * checks both what it shows and what reaches the store. Each test builds its own ShellHarness,
 * adds its users, signs in and then calls openUsers(), which waits for the list. Helpers find rows
 * by object name and buttons by accessible name or text, searching again on every call. Saving is
 * asynchronous, so tests poll the widgets first and then ask AuthService through
 * ShellHarness::sync().
 */
#include "sections/settings/settings_dialog.h"
#include "sections/settings/user_management_dialog.h"
#include "support/drain_store.h"
#include "support/shell_harness.h"
#include "widgets/card_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/text_field.h"
#include "widgets/top_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The shell is the dialog's parent and owns it, so callers do not delete it. Returns null if the
// list is still loading when the wait times out.
UserManagementDialog *openUsers(ShellHarness &h)
{
    auto *dialog = new UserManagementDialog(h.shell());
    dialog->open();
    if (!QTest::qWaitFor([dialog] { return !dialog->isLoading(); }))
        return nullptr;
    return dialog;
}

// Builds the object name from the username, so "op" looks for "userRow_op". Returns null when the
// list has no such row, for instance after a deletion.
QWidget *row(UserManagementDialog *dialog, const QString &username)
{
    return dialog->findChild<QWidget *>(u"userRow_"_s + username);
}

// Keeps the order in which the buttons are found, and callers compare whole lists, so the order
// counts as well as the names. The row must exist.
QStringList actions(UserManagementDialog *dialog, const QString &username)
{
    QStringList names;
    const auto buttons = row(dialog, username)->findChildren<QToolButton *>();
    for (QToolButton *b : buttons)
        names << b->accessibleName();
    return names;
}

// Needs an existing row and an exact name. Null means that the row does not offer the action, so
// callers ask only for actions they expect.
QToolButton *action(UserManagementDialog *dialog, const QString &username, const QString &name)
{
    const auto buttons = row(dialog, username)->findChildren<QToolButton *>();
    for (QToolButton *b : buttons)
        if (b->accessibleName() == name)
            return b;
    return nullptr;
}

// Returns the first push button whose text matches exactly, or null.
QPushButton *button(QWidget *dialog, const QString &text)
{
    const auto buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

// Polls the top-level widgets until one has the right type, name and visibility, and returns null
// on timeout. Visibility matters because tests open dialogs of the same name twice, and one that
// was closed may still exist hidden.
template <typename T = CardDialog>
T *waitForDialog(const QString &objectName)
{
    T *found = nullptr;
    (void)QTest::qWaitFor([&] {
        const auto widgets = QApplication::topLevelWidgets();
        for (QWidget *w : widgets)
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible() && t->objectName() == objectName)
                found = t;
        return found != nullptr;
    });
    return found;
}

} // namespace

class TestUserManagement : public QObject
{
    Q_OBJECT

private slots:
    void rowActions_data();
    void rowActions();
    void addUser();
    void duplicateUsername();
    void shortResetChangesNothing();
    void renameSelfUpdatesTopBar();
    void roleChangeOfAnotherAdmin();
    void refusedDeleteIsShown();
};

// The expected lists are in button order. An empty list means that the row offers no action at
// all, as when an admin looks at the super admin; one's own row lacks only Delete.
void TestUserManagement::rowActions_data()
{
    QTest::addColumn<QString>("signedIn");
    QTest::addColumn<QString>("rowUser");
    QTest::addColumn<QStringList>("expected");
    const QStringList all{u"Edit Name / Role"_s, u"Reset Password"_s, u"Delete"_s};
    const QStringList noDelete{u"Edit Name / Role"_s, u"Reset Password"_s};
    QTest::newRow("admin sees super admin") << u"admin"_s << u"boss"_s << QStringList();
    QTest::newRow("admin sees self") << u"admin"_s << u"admin"_s << noDelete;
    QTest::newRow("admin sees other admin") << u"admin"_s << u"admin2"_s << all;
    QTest::newRow("admin sees operator") << u"admin"_s << u"op"_s << all;
    QTest::newRow("super admin sees self") << u"boss"_s << u"boss"_s << noDelete;
    QTest::newRow("super admin sees admin") << u"boss"_s << u"admin"_s << all;
}

void TestUserManagement::rowActions()
{
    QFETCH(QString, signedIn);
    QFETCH(QString, rowUser);
    QFETCH(QStringList, expected);
    // The same four users exist for every data row; only the one who signs in changes. The
    // signed-in user is listed too, hence the count of 4 below.
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    h.addUser(u"admin"_s, u"Anil"_s, u"admin"_s);
    h.addUser(u"admin2"_s, u"Bela"_s, u"admin"_s);
    h.addUser(u"op"_s, u"Chitra"_s, u"shop_operator"_s);
    QVERIFY(h.signIn(signedIn));
    UserManagementDialog *dialog = openUsers(h);
    QVERIFY(dialog);
    QCOMPARE(dialog->users().size(), 4);
    QCOMPARE(actions(dialog, rowUser), expected);
    const auto *title = row(dialog, rowUser)->findChild<QLabel *>(u"userTitle"_s);
    // Compares two booleans, so the suffix must be present on one's own row and absent from all
    // others.
    QCOMPARE(title->text().endsWith(u" (You)"_s), rowUser == signedIn);
    if (rowUser == u"op"_s)
        QCOMPARE(row(dialog, rowUser)->findChild<QLabel *>(u"userSubtitle"_s)->text(), u"op · shop operator"_s);

    // One's own row and the super admin's never offer a role.
    if (!expected.isEmpty()) {
        QTest::mouseClick(action(dialog, rowUser, u"Edit Name / Role"_s), Qt::LeftButton);
        CardDialog *edit = waitForDialog(u"editUserDialog"_s);
        QVERIFY(edit);
        // Signed in as "boss", the "admin" row gives true and the combo must exist; signed in as
        // "admin", one's own row gives false and it must be absent.
        const bool mayChangeRole = rowUser != signedIn && rowUser != u"boss"_s;
        QCOMPARE(edit->findChild<QComboBox *>(u"roleCombo"_s) != nullptr, mayChangeRole);
        // Closes the form without saving, so the check leaves the user as it was.
        edit->reject();
    }
}

void TestUserManagement::addUser()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    UserManagementDialog *dialog = openUsers(h);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"addUserButton"_s), Qt::LeftButton);
    CardDialog *add = waitForDialog(u"addUserDialog"_s);
    QVERIFY(add);
    QCOMPARE(add->windowTitle(), u"Add New User"_s);
    // The fields are used by position: display name, username, password. A change of their order
    // in the form breaks the indexes below.
    auto fields = add->findChildren<TextField *>();
    QCOMPARE(fields.size(), 3);
    // Nothing typed: every rule shows, in the field order.
    QTest::keyClick(fields[0]->lineEdit(), Qt::Key_Return);
    QTest::mouseClick(button(add, u"Add User"_s), Qt::LeftButton);
    QCOMPARE(fields[0]->error(), u"Required"_s);
    QCOMPARE(fields[1]->error(), u"Required"_s);
    // An empty password is reported by the length rule, not as "Required".
    QCOMPARE(fields[2]->error(), u"Min 6 characters"_s);
    QCOMPARE(add->findChild<QComboBox *>(u"roleCombo"_s)->currentText(), u"Shop Operator"_s);
    // The outer spaces test trimming: the login below uses "deepa" and the stored name is "Deepa
    // Rao". The space inside the password must survive.
    QTest::keyClicks(fields[0]->lineEdit(), u"  Deepa Rao "_s);
    QTest::keyClicks(fields[1]->lineEdit(), u" deepa "_s);
    QTest::keyClicks(fields[2]->lineEdit(), u"pass 12"_s);
    // Enter in a field presses "Add User".
    QTest::keyClick(fields[2]->lineEdit(), Qt::Key_Return);
    // "boss" plus the new user makes 2, so this waits for the save and for the list to show it.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->users().size(), 2, 20000);
    // Logging in proves that the typed password was the one stored, which the list alone cannot
    // show.
    const auto user = ShellHarness::sync([] { return AuthService::instance().login(u"deepa"_s, u"pass 12"_s); });
    QVERIFY(user);
    QVERIFY(TempStore::isProgramHash(user->passwordHash));
    QCOMPARE(user->displayName, u"Deepa Rao"_s);
    QCOMPARE(user->role, u"shop_operator"_s);
}

void TestUserManagement::duplicateUsername()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    UserManagementDialog *dialog = openUsers(h);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"addUserButton"_s), Qt::LeftButton);
    CardDialog *add = waitForDialog(u"addUserDialog"_s);
    auto fields = add->findChildren<TextField *>();
    fields[0]->setText(u"Other Boss"_s);
    // The input passes the form's own rules: nothing is empty and "secret9" has 7 characters. The
    // refusal therefore has to come from the UNIQUE constraint in the store.
    fields[1]->setText(u"boss"_s);
    fields[2]->setText(u"secret9"_s);
    QTest::mouseClick(button(add, u"Add User"_s), Qt::LeftButton);
    auto *error = add->findChild<QLabel *>(u"addUserError"_s);
    QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 20000);
    QVERIFY2(error->text().startsWith(u"Username already exists or error: "_s), qPrintable(error->text()));
    QVERIFY2(error->text().contains(u"UNIQUE"_s), qPrintable(error->text()));
    QVERIFY(add->isVisible());
    // After the refusal the form stays open and its button works again, so another username can be
    // tried.
    QVERIFY(button(add, u"Add User"_s)->isEnabled());
    QCOMPARE(ShellHarness::sync([] { return AuthService::instance().getAllUsers().size(); }), 1);
}

void TestUserManagement::shortResetChangesNothing()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    h.addUser(u"op"_s, u"Chitra"_s, u"shop_operator"_s);
    QVERIFY(h.signIn(u"boss"_s));
    UserManagementDialog *dialog = openUsers(h);
    // Tries both sides of the limit of 6: five characters must change nothing, six must be
    // accepted. The short one goes first, while the password from addUser() still holds.
    for (const QString &typed : {u"12345"_s, u"123456"_s}) {
        QTest::mouseClick(action(dialog, u"op"_s, u"Reset Password"_s), Qt::LeftButton);
        CardDialog *reset = waitForDialog(u"resetPasswordDialog"_s);
        QVERIFY(reset);
        QCOMPARE(reset->windowTitle(), u"Reset Password — Chitra"_s);
        auto *field = reset->findChild<TextField *>();
        QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field->lineEdit(), typed);
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        // The dialog closes for both lengths, so closing does not tell whether the password was
        // changed.
        QTRY_VERIFY(!reset->isVisible());
        if (typed.size() < 6) {
            // A rejected reset gives no signal to wait for. Pending store work is finished first,
            // or the checks could pass before a wrong write or message turned up.
            drainStore();
            QCOMPARE(currentMessage(dialog), QString());
            // "secret1" is the password the harness gave the user, so this login shows that it is
            // unchanged.
            QVERIFY(ShellHarness::sync([] { return AuthService::instance().login(u"op"_s, u"secret1"_s); }));
        } else {
            // The message names the user by display name, and its arrival means the new password
            // can be tried.
            QTRY_COMPARE_WITH_TIMEOUT(currentMessage(dialog), u"Password reset for Chitra"_s, 20000);
            const auto op = ShellHarness::sync([] { return AuthService::instance().login(u"op"_s, u"123456"_s); });
            QVERIFY(op);
            QVERIFY(TempStore::isProgramHash(op->passwordHash));
        }
    }
}

void TestUserManagement::renameSelfUpdatesTopBar()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    UserManagementDialog *dialog = openUsers(h);
    QTest::mouseClick(action(dialog, u"boss"_s, u"Edit Name / Role"_s), Qt::LeftButton);
    CardDialog *edit = waitForDialog(u"editUserDialog"_s);
    QCOMPARE(edit->windowTitle(), u"Edit — Boss"_s);
    // One's own form has no role combo, and its first text field is the name.
    auto *name = edit->findChild<TextField *>();
    name->setText(u"  Big Boss "_s);
    QTest::keyClick(name->lineEdit(), Qt::Key_Return);
    auto *label = h.shell()->topBar()->findChild<QLabel *>(u"topBarUserName"_s);
    // The top bar lies outside the dialog, so this shows that the rename also reached the
    // signed-in user's data.
    QTRY_COMPARE(label->text(), u"Big Boss"_s);
    // The form offered no role, so saving must carry the old one over, both here and in the store
    // below.
    QCOMPARE(Providers::auth().currentUser()->role, u"super_admin"_s);
    // The row can be missing while the list is rebuilt, so its existence is awaited before its
    // label is read.
    QTRY_VERIFY(row(dialog, u"boss"_s));
    QTRY_COMPARE(row(dialog, u"boss"_s)->findChild<QLabel *>(u"userTitle"_s)->text(), u"Big Boss (You)"_s);
    QCOMPARE(ShellHarness::sync([] { return AuthService::instance().getAllUsers().first().role; }),
             u"super_admin"_s);
}

void TestUserManagement::roleChangeOfAnotherAdmin()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    h.addUser(u"admin2"_s, u"Bela"_s, u"admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    UserManagementDialog *dialog = openUsers(h);
    QTest::mouseClick(action(dialog, u"admin2"_s, u"Edit Name / Role"_s), Qt::LeftButton);
    CardDialog *edit = waitForDialog(u"editUserDialog"_s);
    auto *role = edit->findChild<QComboBox *>(u"roleCombo"_s);
    // Only Admin and Shop Operator can be given; super admin is not among the choices.
    QCOMPARE(role->count(), 2);
    QCOMPARE(role->currentText(), u"Admin"_s);
    role->setCurrentIndex(role->findText(u"Shop Operator"_s));
    QTest::mouseClick(button(edit, u"Save"_s), Qt::LeftButton);
    // The whole expression is evaluated at each poll. A row missing during a rebuild gives an
    // empty string, which keeps the poll going instead of dereferencing null.
    QTRY_COMPARE(row(dialog, u"admin2"_s) ? row(dialog, u"admin2"_s)->findChild<QLabel *>(u"userSubtitle"_s)->text()
                                          : QString(),
                 u"admin2 · shop operator"_s);
    // The old password still has to work, so this also shows that a role change leaves it alone.
    const auto bela = ShellHarness::sync([] { return AuthService::instance().login(u"admin2"_s, u"secret1"_s); });
    QCOMPARE(bela->role, u"shop_operator"_s);
}

void TestUserManagement::refusedDeleteIsShown()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    const qint64 op = h.addUser(u"op"_s, u"Chitra"_s, u"shop_operator"_s);
    h.addUser(u"temp"_s, u"Temp"_s, u"shop_operator"_s);
    // Gives "op" a purchase through created_by, so a foreign key stands in the way of deleting
    // that user. The item goes in first because the purchase refers to it as item 1, the first id
    // in an empty table.
    ShellHarness::sync([op] {
        auto &db = ShellHarness::db();
        db.rawInsert(u"INSERT INTO items (name, created_at, updated_at) VALUES ('Rice', 'x', 'x')"_s);
        db.rawInsert(u"INSERT INTO purchases (item_id, quantity, purchase_price, purchase_date, created_by, created_at)"
                     " VALUES (1, 5, 40, '2025-01-01', ?, 'x')"_s,
                     {op});
    });
    QVERIFY(h.signIn(u"boss"_s));
    UserManagementDialog *dialog = openUsers(h);
    QCOMPARE(dialog->users().size(), 3);

    QTest::mouseClick(action(dialog, u"op"_s, u"Delete"_s), Qt::LeftButton);
    CardDialog *confirm = waitForDialog(u"confirmDialog"_s);
    QVERIFY(confirm);
    QCOMPARE(confirm->windowTitle(), u"Delete User"_s);
    QCOMPARE(confirm->findChild<QLabel *>(u"confirmMessage"_s)->text(), u"Delete \"Chitra\"? This cannot be undone."_s);
    QTest::mouseClick(confirm->findChild<QPushButton *>(u"confirmButton"_s), Qt::LeftButton);
    // The refusal is known only once the store has tried the delete, so the bar is polled for the
    // constraint's text.
    QTRY_VERIFY(currentMessage(dialog).contains(u"FOREIGN KEY"_s));
    // The list must still hold all three users, including the row whose deletion failed.
    QCOMPARE(dialog->users().size(), 3);
    QVERIFY(row(dialog, u"op"_s));

    // A user without records goes.
    QTest::mouseClick(action(dialog, u"temp"_s, u"Delete"_s), Qt::LeftButton);
    // The second question is a new dialog, so it is looked up again and not reached through the
    // old pointer.
    confirm = waitForDialog(u"confirmDialog"_s);
    QTest::mouseClick(confirm->findChild<QPushButton *>(u"confirmButton"_s), Qt::LeftButton);
    // 3 − 1 = 2: only "temp" has gone, and the earlier refusal does not block a later delete.
    QTRY_COMPARE(dialog->users().size(), 2);
}

QTEST_MAIN(TestUserManagement)
#include "tst_user_management.moc"
