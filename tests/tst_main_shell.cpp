#include "app/quorvel_app.h"
#include "providers/auth_provider.h"
#include "providers/catalog_provider.h"
#include "providers/day_close_provider.h"
#include "providers/inventory_provider.h"
#include "providers/providers.h"
#include "screens/main_shell.h"
#include "sections/demand/demand_log_form_dialog.h"
#include "sections/settings/business_setup_dialog.h"
#include "sections/settings/purge_data_dialog.h"
#include "sections/settings/settings_dialog.h"
#include "sections/settings/user_management_dialog.h"
#include "services/purchase_service.h"
#include "support/drain_store.h"
#include "support/shell_harness.h"
#include "support/stock_fixture.h"
#include "widgets/card_dialog.h"
#include "widgets/keyboard_access.h"
#include "widgets/left_nav_pane.h"
#include "widgets/top_bar.h"
#include "widgets/window_buttons.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestMainShell : public QObject
{
    Q_OBJECT

private slots:
    void roleMatrix_data();
    void roleMatrix();
    void operatorReachesNoAdminDialog();
    void inventoryBadge();
    void moreExpandsForSelectedEntry();
    void signOutNeedsConfirmation();
    void settingsSwitchesPersist();
    void counterIsNamedOnThisMachine();
    void windowButtonsFollowState();
    void windowButtonsComeLastAndCloseAsks();
    void dragMovesWindowWithoutWindowManager();
    void edgesResizeWithinMinimum();
    void sectionShortcutsAreOneButtonEach();
    void choosingASectionFocusesIt();
};

void TestMainShell::roleMatrix_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("startTitle");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("badge");
    QTest::newRow("operator") << u"shop_operator"_s << u"Demand"_s << false << u"Operator"_s;
    QTest::newRow("admin") << u"admin"_s << u"Dashboard"_s << true << u"Admin"_s;
}

void TestMainShell::roleMatrix()
{
    QFETCH(QString, role);
    QFETCH(QString, startTitle);
    QFETCH(bool, admin);
    QFETCH(QString, badge);
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    h.addUser(u"user"_s, u"Ravi Kumar"_s, role);
    QVERIFY(h.signIn(u"user"_s));
    MainShell *shell = h.shell();
    QTRY_COMPARE(shell->topBar()->title(), startTitle);
    QCOMPARE(shell->selectedIndex(), admin ? 0 : 1);
    QCOMPARE(shell->navPane()->tile(0) != nullptr, admin);
    auto *settings = shell->topBar()->findChild<QToolButton *>(u"settingsButton"_s);
    QCOMPARE(settings->isVisibleTo(shell), admin);
    QCOMPARE(shell->topBar()->findChild<QLabel *>(u"roleBadge"_s)->text(), badge);
    QCOMPARE(shell->topBar()->findChild<QLabel *>(u"topBarUserName"_s)->text(), u"Ravi Kumar"_s);

    // All eight sections exist from the start.
    for (int i = 0; i < 8; ++i)
        QVERIFY(shell->section(i));
    shell->selectSection(2);
    shell->selectSection(0);
    QCOMPARE(shell->selectedIndex(), admin ? 0 : 2);
    QCOMPARE(shell->topBar()->title(), admin ? u"Dashboard"_s : u"Purchases"_s);
}

void TestMainShell::operatorReachesNoAdminDialog()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    h.addUser(u"op"_s, u"Op"_s, u"shop_operator"_s);
    QVERIFY(h.signIn(u"op"_s));
    MainShell *shell = h.shell();
    shell->openSettings();
    QCoreApplication::processEvents();
    QVERIFY(!ShellHarness::dialog<SettingsDialog>());

    // Reached some other way, the admin dialogs close at once without touching the store.
    const QString before = ShellHarness::sync([] {
        return ShellHarness::db().scalar(u"SELECT group_concat(display_name || role) FROM users"_s).toString();
    });
    QList<QPointer<CardDialog>> dialogs{new UserManagementDialog(shell), new BusinessSetupDialog(shell),
                                        new PurgeDataDialog(shell)};
    for (const auto &d : dialogs)
        d->open();
    QTRY_VERIFY(std::all_of(dialogs.cbegin(), dialogs.cend(), [](const auto &d) { return !d || !d->isVisible(); }));
    QPointer<UserManagementDialog> users = new UserManagementDialog(shell);
    drainStore();
    QVERIFY(!users || users->users().isEmpty());
    QCOMPARE(ShellHarness::sync([] {
                 return ShellHarness::db().scalar(u"SELECT group_concat(display_name || role) FROM users"_s).toString();
             }),
             before);
}

void TestMainShell::inventoryBadge()
{
    ShellHarness h;
    const qint64 admin = h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    ShellHarness::sync([admin] {
        auto &db = ShellHarness::db();
        const QVariantList stamp{u"2025-01-01T10:00:00.000"_s};
        db.rawInsert(u"INSERT INTO items (name, created_at, updated_at) VALUES ('Rice', ?, ?)"_s,
                     {stamp[0], stamp[0]});
        db.rawInsert(u"INSERT INTO purchases (item_id, quantity, purchase_price, purchase_date, created_by, created_at)"
                     " VALUES (1, 5, 40, '2025-01-01', ?, ?)"_s,
                     {admin, stamp[0]});
        db.rawInsert(u"INSERT INTO sales (item_id, quantity, sale_price_per_unit, purchase_price_ref, margin_used,"
                     " sale_date, receipt_number, transaction_id, sold_by, purchase_id, created_at)"
                     " VALUES (1, 5, 50, 40, 25, '2025-01-02', 'R1', 'R1', ?, 1, ?)"_s,
                     {admin, stamp[0]});
    });
    QVERIFY(h.signIn(u"boss"_s));
    NavTile *inventory = h.shell()->navPane()->tile(4);
    QTRY_COMPARE(inventory->badge(), 1);
    QCOMPARE(Providers::inventory().lowStockCount(), 1);
    for (int i : {0, 1, 2, 3, 5, 6, 7})
        QCOMPARE(h.shell()->navPane()->tile(i)->badge(), 0);

    // A purchase recorded while another section is shown brings the item back into stock at once.
    h.shell()->selectSection(2);
    ShellHarness::sync([admin] { PurchaseService::instance().addPurchase(admin, 1, {}, u"2025-01-03"_s, {}, 40, 3); });
    QTRY_COMPARE(inventory->badge(), 0);
    QCOMPARE(Providers::inventory().lowStockCount(), 0);
}

void TestMainShell::moreExpandsForSelectedEntry()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    LeftNavPane *nav = h.shell()->navPane();
    if (nav->isMoreExpanded())
        QTest::mouseClick(nav->findChild<QAbstractButton *>(u"navMore"_s), Qt::LeftButton);
    QVERIFY(!nav->isMoreExpanded());
    QVERIFY(!nav->tile(7)->isVisibleTo(nav));
    h.shell()->selectSection(7);
    QTRY_VERIFY(nav->isMoreExpanded());
    QVERIFY(nav->tile(7)->isVisible());
    QVERIFY(nav->tile(7)->isSelected());
    QCOMPARE(h.shell()->topBar()->title(), u"Buyers"_s);
    // The user may still collapse it by its title.
    QTest::mouseClick(nav->findChild<QAbstractButton *>(u"navMore"_s), Qt::LeftButton);
    QVERIFY(!nav->isMoreExpanded());
}

void TestMainShell::signOutNeedsConfirmation()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    auto *signOut = h.shell()->navPane()->findChild<QAbstractButton *>(u"navSignOut"_s);

    // Cancel, then a click outside the card: still signed in.
    QTest::mouseClick(signOut, Qt::LeftButton);
    QTRY_VERIFY(ShellHarness::dialog<CardDialog>());
    CardDialog *confirm = ShellHarness::dialog<CardDialog>();
    QCOMPARE(confirm->windowTitle(), u"Sign Out"_s);
    QCOMPARE(confirm->findChild<QLabel *>(u"confirmMessage"_s)->text(), u"Are you sure you want to sign out?"_s);
    const auto buttons = confirm->findChildren<QPushButton *>();
    auto cancel = std::find_if(buttons.cbegin(), buttons.cend(), [](auto *b) { return b->text() == u"Cancel"_s; });
    QVERIFY(cancel != buttons.cend());
    QTest::mouseClick(*cancel, Qt::LeftButton);
    QTRY_VERIFY(!ShellHarness::dialog<CardDialog>());
    QVERIFY(Providers::auth().currentUser());

    QTest::mouseClick(signOut, Qt::LeftButton);
    QTRY_VERIFY(ShellHarness::dialog<CardDialog>());
    confirm = ShellHarness::dialog<CardDialog>();
    QTest::mouseClick(confirm, Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_VERIFY(!ShellHarness::dialog<CardDialog>());
    QVERIFY(Providers::auth().currentUser());
    QCOMPARE(h.window()->route(), QuorvelApp::Route::Shell);

    QTest::mouseClick(signOut, Qt::LeftButton);
    QTRY_VERIFY(ShellHarness::dialog<CardDialog>());
    auto *ok = ShellHarness::dialog<CardDialog>()->findChild<QPushButton *>(u"confirmButton"_s);
    QCOMPARE(ok->text(), u"Sign Out"_s);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!ShellHarness::dialog<CardDialog>());
    QTRY_VERIFY(!Providers::auth().currentUser());
    QTRY_COMPARE(h.window()->route(), QuorvelApp::Route::Login);
    QVERIFY(!Providers::auth().currentUser());
}

void TestMainShell::settingsSwitchesPersist()
{
    ShellHarness h;
    const qint64 id = h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    QTest::mouseClick(h.shell()->topBar()->findChild<QToolButton *>(u"settingsButton"_s), Qt::LeftButton);
    QTRY_VERIFY(ShellHarness::dialog<SettingsDialog>());
    SettingsDialog *settings = ShellHarness::dialog<SettingsDialog>();
    QVERIFY(settings->findChild<QLabel *>(u"versionLabel"_s));
    QCOMPARE(settings->findChild<QLabel *>(u"versionLabel"_s)->text(), u"Quorvel v"_s + QStringLiteral(QUORVEL_VERSION));
    for (const QString &row : {u"manageUsersRow"_s, u"businessSetupRow"_s, u"purgeRow"_s})
        QVERIFY2(settings->findChild<QAbstractButton *>(row), qPrintable(row));
    QVERIFY(!settings->darkModeSwitch()->isChecked());

    QTest::mouseClick(settings->darkModeSwitch(), Qt::LeftButton);
    QTRY_COMPARE(Providers::auth().themeMode(), ThemeMode::Dark);
    QTRY_COMPARE(ShellHarness::sync([] { return DatabaseService::instance().getSetting(u"theme"_s); }),
                 std::optional<QString>(u"dark"_s));
    QVERIFY(settings->darkModeSwitch()->isChecked());

    const QString key = u"show_zero_stock_items_"_s + QString::number(id);
    QTest::mouseClick(settings->zeroStockSwitch(), Qt::LeftButton);
    QTRY_VERIFY(Providers::auth().showZeroStockItems());
    QTRY_COMPARE(ShellHarness::sync([key] { return DatabaseService::instance().getSetting(key); }),
                 std::optional<QString>(u"true"_s));
    QVERIFY(settings->zeroStockSwitch()->isChecked());

    // Each admin row closes the settings and opens its own dialog.
    QTest::mouseClick(settings->findChild<QAbstractButton *>(u"purgeRow"_s), Qt::LeftButton);
    QTRY_VERIFY(ShellHarness::dialog<PurgeDataDialog>());
    QVERIFY(!ShellHarness::dialog<SettingsDialog>());
}

// The machine's counter is named in Settings by an admin: kept in the machine's settings, not in
// the store, and stamped on what this machine writes from then on.
void TestMainShell::counterIsNamedOnThisMachine()
{
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    QTest::mouseClick(h.shell()->topBar()->findChild<QToolButton *>(u"settingsButton"_s), Qt::LeftButton);
    QTRY_VERIFY(ShellHarness::dialog<SettingsDialog>());
    SettingsDialog *settings = ShellHarness::dialog<SettingsDialog>();
    auto *name = settings->findChild<QLineEdit *>(u"counterNameField"_s);
    QVERIFY(name);
    QCOMPARE(name->accessibleName(), u"Counter name"_s);
    QCOMPARE(name->text(), u"Counter 1"_s);
    QVERIFY(name->focusPolicy() & Qt::TabFocus);

    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, u"  "_s);
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(name->text(), u"Counter 1"_s);
    QCOMPARE(DatabaseService::instance().counter(), u"Counter 1"_s);

    name->selectAll();
    QTest::keyClicks(name, u"Counter 2"_s);
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(DatabaseService::instance().counter(), u"Counter 2"_s);
    QCOMPARE(QSettings().value(u"counter/name"_s).toString(), u"Counter 2"_s);
    QVERIFY(!ShellHarness::sync([] { return DatabaseService::instance().getSetting(u"counter/name"_s); }));
    // Read again at the next start.
    DatabaseService::instance().setCounter({});
    DayCloseProvider::applyCounterSetting();
    QCOMPARE(DatabaseService::instance().counter(), u"Counter 2"_s);
    DatabaseService::instance().setCounter({});
}

void TestMainShell::windowButtonsFollowState()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    WindowButton *middle = h.shell()->topBar()->windowControls()->maximizeButton();
    QCOMPARE(middle->toolTip(), u"Maximize"_s);
    // Maximised by the platform's own means, not by the button.
    h.window()->setWindowState(Qt::WindowMaximized);
    QTRY_COMPARE(middle->toolTip(), u"Restore"_s);
    QCOMPARE(middle->accessibleName(), u"Restore"_s);
    QTest::mouseClick(middle, Qt::LeftButton);
    QTRY_COMPARE(middle->toolTip(), u"Maximize"_s);
    QVERIFY(!h.window()->isMaximized());
    // The keyboard reaches it too: Enter on the focused button maximises.
    QVERIFY(middle->focusPolicy() & Qt::TabFocus);
    middle->setFocus();
    QTest::keyClick(middle, Qt::Key_Return);
    QTRY_VERIFY(h.window()->isMaximized());
}

void TestMainShell::windowButtonsComeLastAndCloseAsks()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    ShellHarness::sync([] { StockFixture::item(u"Rice"_s, u"kg"_s); });
    QVERIFY(h.signIn(u"boss"_s));
    QVERIFY(QTest::qWaitForWindowActive(h.window()));
    WindowControls *controls = h.shell()->topBar()->windowControls();
    // Shift+Tab from Minimize goes back into the section; Tab from Close starts again at the
    // navigation.
    controls->minimizeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(controls->minimizeButton(), Qt::Key_Backtab);
    QWidget *before = QApplication::focusWidget();
    QVERIFY(before);
    QVERIFY2(h.shell()->section(h.shell()->selectedIndex())->isAncestorOf(before), qPrintable(before->objectName()));
    controls->closeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(controls->closeButton(), Qt::Key_Tab);
    QVERIFY(h.shell()->navPane()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), controls->closeButton());

    // A form with a line not saved: closing the window asks first, as Cancel does.
    QCoro::waitFor(Providers::catalog().load());
    auto *form = new DemandLogFormDialog(h.shell());
    form->open();
    QTRY_VERIFY(form->isVisible());
    auto *item = form->findChild<QComboBox *>(u"demandItemField"_s);
    item->setCurrentIndex(0);
    form->findChild<QLineEdit *>(u"demandQuantityField"_s)->setText(u"2"_s);
    form->findChild<QPushButton *>(u"addLineButton"_s)->click();
    QCOMPARE(form->lineCount(), 1);
    const auto confirmation = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"confirmDialog"_s && w->isVisible())
                return w;
        return static_cast<QWidget *>(nullptr);
    };
    QVERIFY(!h.window()->close());
    QTRY_VERIFY(confirmation());
    QCOMPARE(confirmation()->windowTitle(), u"Discard Demand"_s);
    confirmation()->findChild<QPushButton *>(u"confirmCancelButton"_s)->click();
    QTRY_VERIFY(!confirmation());
    QVERIFY(form->isVisible());
    QVERIFY(h.window()->isVisible());
    // Asked again once the first answer is through.
    QTRY_VERIFY(!h.window()->close() && confirmation());
    confirmation()->findChild<QPushButton *>(u"confirmButton"_s)->click();
    QTRY_VERIFY(!h.window()->isVisible());
}

void TestMainShell::dragMovesWindowWithoutWindowManager()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    TopBar *bar = h.shell()->topBar();
    const QPoint start = h.window()->pos();
    const QPoint grab(300, 20);
    QMouseEvent press(QEvent::MouseButtonPress, grab, bar->mapToGlobal(grab), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &press);
    const QPoint to = grab + QPoint(40, 25);
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(grab) + QPoint(40, 25), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, bar->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(bar, &release);
    QTRY_COMPARE(h.window()->pos(), start + QPoint(40, 25));
}

void TestMainShell::edgesResizeWithinMinimum()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    QWidget *window = h.window();
    QCOMPARE(window->size(), QSize(1300, 820));
    auto dragCorner = [window](const QPoint &by) {
        QWidget *grip = window->childAt(window->width() - 2, window->height() - 2);
        QVERIFY(grip);
        QCOMPARE(grip->objectName(), u"resizeGrip"_s);
        const QPoint at(2, 2);
        const QPoint global = grip->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(grip, &press);
        QMouseEvent move(QEvent::MouseMove, at + by, global + by, Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(grip, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, at + by, global + by, Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(grip, &release);
    };
    dragCorner(QPoint(60, 40));
    QTRY_COMPARE(window->size(), QSize(1360, 860));
    dragCorner(QPoint(-900, -900));
    QTRY_COMPARE(window->size(), QSize(1024, 680));
}

// Ctrl+N starts a section's main form and Ctrl+P prints it. Two shown buttons with one shortcut
// would make it ambiguous, and Qt then fires neither.
// A section chosen from the navigation has the focus in it, and its drop-downs are named by
// their label for a screen reader, their choice being the value.
void TestMainShell::choosingASectionFocusesIt()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    MainShell *shell = h.shell();
    shell->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shell->window()));
    for (const int index : {int(Nav::ItemMaster), int(Nav::Buyers), int(Nav::Purchases)}) {
        shell->navPane()->tile(index)->click();
        QTRY_COMPARE(shell->selectedIndex(), index);
        QTRY_VERIFY2(QApplication::focusWidget() && shell->section(index)->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(QString(Nav::label(index))));
    }
    QCOMPARE(QApplication::focusWidget()->objectName().isEmpty(), false);
    shell->navPane()->tile(Nav::ItemMaster)->click();
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), u"catalogSearch"_s);

    installKeyboardAccess(*qApp);
    shell->selectSection(Nav::Buyers);
    auto *sort = shell->section(Nav::Buyers)->findChild<QComboBox *>(u"buyersSortPicker"_s);
    QVERIFY(sort);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(sort);
    QCOMPARE(iface->text(QAccessible::Name), u"Sort by"_s);
    QCOMPARE(iface->text(QAccessible::Value), sort->currentText());
    QCOMPARE(iface->role(), QAccessible::ComboBox);
}

void TestMainShell::sectionShortcutsAreOneButtonEach()
{
    ShellHarness h;
    h.addUser(u"boss"_s, u"Boss"_s, u"super_admin"_s);
    QVERIFY(h.signIn(u"boss"_s));
    MainShell *shell = h.shell();
    const QString n = QKeySequence(QKeySequence::New).toString();
    const QString p = QKeySequence(QKeySequence::Print).toString();
    const QMap<QString, QStringList> expected{
        {u"Dashboard"_s, {u"Ctrl+G"_s, p}},
        {u"Demand"_s, {n, p}},
        {u"Purchases"_s, {n, p}},
        {u"Sales"_s, {n, p, u"Ctrl+Shift+D"_s, u"Ctrl+Shift+P"_s}},
        {u"Inventory"_s, {p}},
        {u"Item Master"_s, {n, p, u"Ctrl+Shift+M"_s}},
        {u"Buyers"_s, {n}},
    };
    QMap<QString, QStringList> found;
    for (int i = 0; i < 8; ++i) {
        shell->selectSection(i);
        QCoreApplication::processEvents();
        QStringList keys;
        const auto buttons = shell->findChildren<QAbstractButton *>();
        for (QAbstractButton *b : buttons)
            if (b->isVisible() && !b->shortcut().isEmpty())
                keys.append(b->shortcut().toString());
        keys.sort();
        for (qsizetype k = 1; k < keys.size(); ++k)
            QVERIFY2(keys.at(k) != keys.at(k - 1), qPrintable(shell->topBar()->title() + u": "_s + keys.at(k)));
        if (!keys.isEmpty())
            found.insert(shell->topBar()->title(), keys);
    }
    QCOMPARE(found, expected);

    // And the key itself: Ctrl+N on the demand section opens its form.
    shell->selectSection(1);
    QWidget *window = shell->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *record = shell->findChild<QAbstractButton *>(u"recordDemandButton"_s);
    QVERIFY(record->isVisible());
    QTest::keySequence(window, QKeySequence::New);
    QTRY_VERIFY(window->findChild<DemandLogFormDialog *>() && window->findChild<DemandLogFormDialog *>()->isVisible());
}

QTEST_MAIN(TestMainShell)
#include "tst_main_shell.moc"
