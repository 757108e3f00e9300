#include "theme/app_theme.h"
#include "app/quorvel_app.h"
#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "screens/login_screen.h"
#include "screens/setup_screen.h"
#include "support/drain_store.h"
#include "support/temp_store.h"
#include "widgets/busy_button.h"
#include "widgets/keyboard_access.h"
#include "widgets/text_field.h"
#include "widgets/window_buttons.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

TextField *field(QWidget *screen, const QString &label)
{
    for (TextField *f : screen->findChildren<TextField *>())
        if (f->label() == label)
            return f;
    return nullptr;
}

QPushButton *button(QWidget *screen, const QString &text)
{
    for (QPushButton *b : screen->findChildren<QPushButton *>())
        if (b->accessibleName() == text || b->text() == text)
            return b;
    return nullptr;
}

QString errorText(QWidget *screen)
{
    for (QLabel *l : screen->findChildren<QLabel *>())
        if (l->property("role").toString() == u"error"_s && l->isVisibleTo(screen))
            return l->text();
    return {};
}

void type(QWidget *screen, const QString &label, const QString &text)
{
    QLineEdit *edit = field(screen, label)->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, text);
}

int userCount()
{
    return TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM users"_s).toInt(); });
}

} // namespace

class TstAuthScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempStore> store_;
    std::unique_ptr<QuorvelApp> app_;

    void start()
    {
        Providers::reset();
        QCoro::waitFor(Providers::auth().init());
        app_ = std::make_unique<QuorvelApp>();
        app_->prepareWindow();
        app_->show();
    }

private slots:
    void init()
    {
        store_ = std::make_unique<TempStore>();
        store_->open();
    }
    void cleanup()
    {
        app_.reset();
        store_.reset();
    }

    void windowOptions()
    {
        start();
        QCOMPARE(app_->size(), QSize(1300, 820));
        QCOMPARE(app_->minimumSize(), QSize(1024, 680));
        QCOMPARE(app_->windowTitle(), u"Quorvel"_s);
        QVERIFY(app_->windowFlags() & Qt::FramelessWindowHint);
        app_->resize(800, 500);
        QCOMPARE(app_->size(), QSize(1024, 680));
    }

    // The borderless window can be minimised, maximised, closed and moved before anyone signs
    // in, with the mouse, the keyboard or a screen reader.
    void windowButtonsBeforeSignIn_data()
    {
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<QString>("lastControl");
        QTest::newRow("setup") << false << u"Create Admin Account"_s;
        QTest::newRow("sign in") << true << u"Sign In"_s;
    }
    void windowButtonsBeforeSignIn()
    {
        QFETCH(bool, hasUser);
        QFETCH(QString, lastControl);
        if (hasUser)
            TempStore::sync([] { TempStore::insertUser(u"a"_s, u"A"_s, u"admin"_s); });
        installKeyboardAccess(*qApp); // Enter presses the focused button, as in the app
        start();
        app_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app_.get()));
        QCOMPARE(app_->route(), hasUser ? QuorvelApp::Route::Login : QuorvelApp::Route::Setup);
        QWidget *screen = app_->currentScreen();
        auto *minimize = screen->findChild<WindowButton *>(u"windowMinimize"_s);
        auto *maximize = screen->findChild<WindowButton *>(u"windowMaximize"_s);
        auto *close = screen->findChild<WindowButton *>(u"windowClose"_s);
        QVERIFY(minimize && maximize && close);
        for (WindowButton *b : {minimize, maximize, close}) {
            QVERIFY(b->isVisible());
            QVERIFY(b->focusPolicy() & Qt::TabFocus);
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(b);
            QVERIFY(face);
            QCOMPARE(face->role(), QAccessible::Button);
            QCOMPARE(face->text(QAccessible::Name), b->text());
        }
        QCOMPARE(minimize->text(), u"Minimize"_s);
        QCOMPARE(close->text(), u"Close"_s);

        // After the form's button, Tab walks the window buttons.
        QPushButton *last = button(screen, lastControl);
        last->setFocus();
        QTest::keyClick(last, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), minimize);
        QTest::keyClick(minimize, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), maximize);

        QCOMPARE(maximize->text(), u"Maximize"_s);
        QTest::keyClick(maximize, Qt::Key_Return);
        QTRY_VERIFY(app_->windowState() & Qt::WindowMaximized);
        QTRY_COMPARE(maximize->text(), u"Restore"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(maximize)->text(QAccessible::Name), u"Restore"_s);
        QAccessible::queryAccessibleInterface(maximize)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!(app_->windowState() & Qt::WindowMaximized));

        // Dragging the strip along the top moves the window; a double click maximises it.
        auto *dragArea = screen->findChild<WindowDragArea *>(u"windowDragArea"_s);
        QVERIFY(dragArea && dragArea->isVisible());
        QCOMPARE(dragArea->mapTo(app_.get(), QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(dragArea->width(), app_->width());
        const QPoint before = app_->pos();
        QTest::mousePress(dragArea, Qt::LeftButton, {}, QPoint(100, 20));
        QMouseEvent move(QEvent::MouseMove, QPointF(140, 50), dragArea->mapToGlobal(QPointF(140, 50)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dragArea, &move);
        QTest::mouseRelease(dragArea, Qt::LeftButton, {}, QPoint(140, 50));
        QTRY_COMPARE(app_->pos(), before + QPoint(40, 30));
        QTest::mouseDClick(dragArea, Qt::LeftButton, {}, QPoint(100, 20));
        QTRY_VERIFY(app_->windowState() & Qt::WindowMaximized);
        app_->showNormal();

        QTest::mouseClick(minimize, Qt::LeftButton);
        QTRY_VERIFY(app_->windowState() & Qt::WindowMinimized);
        app_->showNormal();
        close->setFocus();
        QTest::keyClick(close, Qt::Key_Space);
        QTRY_VERIFY(!app_->isVisible());
    }

    void setupValidation_data()
    {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QStringList>("fieldErrors"); // full name, username, password, confirm
        QTest::addColumn<QString>("error");
        QTest::newRow("all empty") << QString() << QString() << QString() << QString()
                                   << QStringList{u"Required"_s, u"Required"_s, u"Min 6 characters"_s, u"Required"_s}
                                   << QString();
        QTest::newRow("blank name, short password")
            << u"   "_s << u"owner"_s << u"12345"_s << u"12345"_s
            << QStringList{u"Required"_s, QString(), u"Min 6 characters"_s, QString()} << QString();
        QTest::newRow("mismatch") << u"Owner"_s << u"owner"_s << u"123456"_s << u"123457"_s
                                  << QStringList{QString(), QString(), QString(), QString()}
                                  << u"Passwords do not match"_s;
        QTest::newRow("trailing blank differs") << u"Owner"_s << u"owner"_s << u"secret1 "_s << u"secret1"_s
                                                << QStringList{QString(), QString(), QString(), QString()}
                                                << u"Passwords do not match"_s;
    }
    void setupValidation()
    {
        QFETCH(QString, fullName);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QStringList, fieldErrors);
        QFETCH(QString, error);
        start();
        QCOMPARE(app_->route(), QuorvelApp::Route::Setup);
        QWidget *screen = app_->currentScreen();
        type(screen, u"Full Name"_s, fullName);
        type(screen, u"Username"_s, username);
        type(screen, u"Password"_s, password);
        type(screen, u"Confirm Password"_s, confirm);
        QTest::mouseClick(button(screen, u"Create Admin Account"_s), Qt::LeftButton);
        const QStringList labels{u"Full Name"_s, u"Username"_s, u"Password"_s, u"Confirm Password"_s};
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(field(screen, labels[i])->error(), fieldErrors[i]);
        QCOMPARE(errorText(screen), error);
        drainStore();
        QCOMPARE(userCount(), 0);
        QCOMPARE(app_->route(), QuorvelApp::Route::Setup);
    }

    void eyeShowsBothPasswords()
    {
        start();
        QWidget *screen = app_->currentScreen();
        QLineEdit *password = field(screen, u"Password"_s)->lineEdit();
        QLineEdit *confirm = field(screen, u"Confirm Password"_s)->lineEdit();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(confirm->echoMode(), QLineEdit::Password);
        QAction *eye = password->actions().last();
        eye->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(confirm->echoMode(), QLineEdit::Normal);
    }

    void setupThenSignOutThenSignIn()
    {
        start();
        QWidget *setup = app_->currentScreen();
        QVERIFY(qobject_cast<SetupScreen *>(setup));
        type(setup, u"Full Name"_s, u"  Meera Kapoor "_s);
        type(setup, u"Username"_s, u" meera "_s);
        type(setup, u"Password"_s, u"secret1 "_s);
        type(setup, u"Confirm Password"_s, u"secret1 "_s);
        QTest::mouseClick(button(setup, u"Create Admin Account"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(app_->route(), QuorvelApp::Route::Shell, 20000);
        const AppUser user = *Providers::auth().currentUser();
        QVERIFY(TempStore::isProgramHash(user.passwordHash));
        QCOMPARE(TempStore::sync([] { return TempStore::db().scalar(u"SELECT password_hash FROM users"_s).toString(); }),
                 user.passwordHash);
        QCOMPARE(user.username, u"meera"_s);
        QCOMPARE(user.displayName, u"Meera Kapoor"_s);
        QCOMPARE(user.role, u"super_admin"_s);
        QVERIFY(!user.lastLoginAt.has_value());

        Providers::auth().logout();
        QTRY_COMPARE(app_->route(), QuorvelApp::Route::Login);
        QWidget *login = app_->currentScreen();
        QVERIFY(qobject_cast<LoginScreen *>(login));
        QVERIFY(field(login, u"Username"_s)->text().isEmpty());

        // Blank fields: "Required"; blanks in a password count as content.
        type(login, u"Username"_s, u"   "_s);
        type(login, u"Password"_s, u" "_s);
        QTest::keyClick(field(login, u"Password"_s)->lineEdit(), Qt::Key_Return);
        QCOMPARE(field(login, u"Username"_s)->error(), u"Required"_s);
        QCOMPARE(field(login, u"Password"_s)->error(), QString());

        // The password is compared as typed: without its trailing blank it is wrong.
        type(login, u"Username"_s, u"  meera  "_s);
        type(login, u"Password"_s, u"secret1"_s);
        QTest::keyClick(field(login, u"Username"_s)->lineEdit(), Qt::Key_Return);
        // The slow hash runs off the window's thread: "Sign In" is busy meanwhile.
        auto *signIn = qobject_cast<BusyButton *>(button(login, u"Sign In"_s));
        QVERIFY(signIn->isBusy());
        QVERIFY(!signIn->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(errorText(login), u"Invalid username or password"_s, 20000);
        QTRY_VERIFY(!signIn->isBusy());
        QCOMPARE(app_->route(), QuorvelApp::Route::Login);

        type(login, u"Password"_s, u"secret1 "_s);
        QTest::keyClick(field(login, u"Password"_s)->lineEdit(), Qt::Key_Return);
        QVERIFY(signIn->isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(app_->route(), QuorvelApp::Route::Shell, 20000);
        QCOMPARE(Providers::auth().currentUser()->username, u"meera"_s);
    }

    // A password record no password can match says so, instead of blaming the password.
    void malformedHashSaysTheAccountIsDamaged()
    {
        TempStore::sync([] {
            const AppUser odd = TempStore::insertUser(u"odd"_s, u"Odd"_s, u"admin"_s);
            TempStore::db().update(u"users"_s, {{u"password_hash"_s, u"pbkdf2-sha256$0$c2FsdA==$c2FsdA=="_s}},
                                   u"id = ?"_s, {odd.id});
        });
        start();
        QWidget *login = app_->currentScreen();
        type(login, u"Username"_s, u"odd"_s);
        type(login, u"Password"_s, u"secret1"_s);
        QTest::keyClick(field(login, u"Password"_s)->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(errorText(login),
                                  u"The password record of this account is damaged. An admin can reset its password."_s,
                                  20000);
        QTRY_VERIFY(!qobject_cast<BusyButton *>(button(login, u"Sign In"_s))->isBusy());
        QCOMPARE(app_->route(), QuorvelApp::Route::Login);
    }

    void duplicateSetupShowsTheStoreMessage()
    {
        // Someone created the account meanwhile: the store's refusal is shown on the card.
        start();
        TempStore::sync([] { TempStore::insertUser(u"owner"_s, u"X"_s, u"admin"_s); });
        QWidget *setup = app_->currentScreen();
        type(setup, u"Full Name"_s, u"Owner"_s);
        type(setup, u"Username"_s, u"owner"_s);
        type(setup, u"Password"_s, u"secret1"_s);
        type(setup, u"Confirm Password"_s, u"secret1"_s);
        QTest::mouseClick(button(setup, u"Create Admin Account"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(errorText(setup).contains(u"UNIQUE"_s), 20000);
        QVERIFY(button(setup, u"Create Admin Account"_s)->isEnabled());
        QCOMPARE(app_->route(), QuorvelApp::Route::Setup);
    }

    void storedThemeAndSignInScreen()
    {
        TempStore::sync([] {
            TempStore::insertUser(u"a"_s, u"A"_s, u"super_admin"_s);
            DatabaseService::instance().setSetting(u"theme"_s, u"dark"_s);
        });
        start();
        QCOMPARE(app_->route(), QuorvelApp::Route::Login);
        QCOMPARE(Providers::auth().themeMode(), ThemeMode::Dark);
        // The title takes the primary of the theme in force, and follows a switch.
        auto *title = app_->findChild<QLabel *>(u"title"_s);
        QVERIFY(title);
        AppTheme::apply(*qApp, true);
        QVERIFY(title->styleSheet().contains(AppTheme::dark().primary.name()));
        AppTheme::apply(*qApp, false);
        QVERIFY(title->styleSheet().contains(AppTheme::light().primary.name()));
    }
};

QTEST_MAIN(TstAuthScreens)
#include "tst_auth_screens.moc"
