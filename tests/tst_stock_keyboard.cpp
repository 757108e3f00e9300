// The stock views used with the keyboard alone and read by a screen reader, and their look
// after a theme switch.
#include "theme/app_theme.h"
#include "providers/catalog_provider.h"
#include "providers/inventory_provider.h"
#include "providers/providers.h"
#include "providers/purchase_provider.h"
#include "sections/catalog/catalog_models.h"
#include "sections/catalog/catalog_section.h"
#include "sections/inventory/inventory_section.h"
#include "sections/purchases/purchase_dialogs.h"
#include "sections/purchases/purchase_models.h"
#include "sections/purchases/purchases_section.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "widgets/keyboard_access.h"
#include "widgets/left_nav_pane.h"
#include "widgets/message_bar.h"
#include "widgets/text_field.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

using namespace Qt::StringLiterals;
namespace F = StockFixture;

namespace {

// Upper bound in milliseconds for the waits on loaded data. The QTRY macros poll and go on as soon
// as the condition holds, so a long bound costs time only when a test is about to fail.
constexpr int Wait = 15000;

// Asks the accessibility interface, as a screen reader does, rather than
// QWidget::accessibleName(), so a name that Qt derives from a button's text or a buddy label
// counts too. A widget without an interface gives an empty string, which callers treat as unnamed.
QString accessibleName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Every control a user can reach in `root` (its own window only) that a screen reader would
// read without a name.
QStringList unnamedControls(QWidget *root)
{
    QStringList unnamed;
    const auto widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // findChildren() also descends into dialogs parented to a widget below `root`, and the
        // window comparison leaves those out. isVisibleTo() drops controls on hidden pages of a
        // stack, and NoFocus drops what the keyboard cannot reach.
        if (w->window() != root->window() || !w->isVisibleTo(root) || w->focusPolicy() == Qt::NoFocus)
            continue;
        // The line edit inside a spin box, date edit or combo box is an inner part of that
        // control. The outer widget is checked in its own right, so the inner editor is not
        // reported a second time.
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QAbstractItemView *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || (qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget())
                && !qobject_cast<QComboBox *>(w->parentWidget()));
        // A name of blanks counts as missing. The entry reads class#objectName, so a failed
        // comparison with the empty list points to the widget.
        if (control && accessibleName(w).trimmed().isEmpty())
            unnamed << QString::fromLatin1(w->metaObject()->className()) + u'#' + w->objectName();
    }
    return unnamed;
}

// Null when no popup is open, and also when the open popup is not a menu, such as the list of a
// combo box. Callers therefore poll it with QTRY_VERIFY.
QMenu *openPopupMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Chooses the menu entry with that text by arrows and Enter.
bool chooseInMenu(QMenu *menu, const QString &text)
{
    // Compares the active entry after each Down instead of counting rows, so it does not depend on
    // the position of the entry. One press per action bounds the loop; if the text is not met, the
    // menu stays open and the result is false.
    const auto actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QTest::keyClick(menu, Qt::Key_Down);
        if (menu->activeAction() && menu->activeAction()->text() == text) {
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
    }
    return false;
}

// `p` is in the widget's logical coordinates, while the grabbed image is in device pixels. At a
// ratio of 2 the point (6, 10) is read at (12, 20). The point must lie inside the widget.
QRgb pixelAt(QWidget *w, QPoint p)
{
    return w->grab().toImage().pixel(p * w->devicePixelRatioF());
}

// Gives the focus back to a widget of the window once a dialog has closed.
void refocus(QWidget *w)
{
    // hasFocus() needs an active window, so the activation has to succeed before the focus is set.
    // A failed check here marks the test as failed but returns only from this helper; the caller
    // runs on.
    w->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w->window()));
    w->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(w->hasFocus());
}

} // namespace

// Each test function runs between init() and cleanup(), with its own store, seeded data and
// window, so a test may change stock without affecting the next one.
class TestStockKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowMenuOffersTheRowsActions();
    void keyboardWalk();
    void accessibleNames();
    void accessibleActionsDoWhatTheMouseDoes();
    void themeSwitchRestylesOpenViews();
    void navEntriesAndMessagesForScreenReaders();
    void dropDownSearchTakesBlanks();
    void purchaseItemMatchesAnywhere();

private:
    void showSections();

    std::unique_ptr<TempStore> store_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_ through its layout. These three pointers are valid from showSections()
    // until cleanup() resets the window.
    CatalogSection *catalog_ = nullptr;
    PurchasesSection *purchases_ = nullptr;
    InventorySection *inventory_ = nullptr;
    qint64 rice_ = 0;
    qint64 lot_ = 0;
};

// The order matters: theme and keyboard support are set up before any widget exists, and the store
// is open and filled before showSections() builds the views that load from it.
void TestStockKeyboard::init()
{
    AppTheme::apply(*qApp, false);
    installKeyboardAccess(*qApp);
    store_ = std::make_unique<TempStore>();
    store_->open();
    Providers::reset();
    StockUi::signIn(u"owner"_s, u"admin"_s);
    // The tests count on this data: two catalog items, and one lot of 10 kg for "Basmati Rice".
    // "Sugar" gets no purchase, so it is the item that is out of stock.
    TempStore::sync([this] {
        rice_ = F::item(u"Basmati Rice"_s, u"kg"_s);
        F::item(u"Sugar"_s, u"kg"_s);
        lot_ = F::purchase(rice_, 10, 80, u"2025-03-01"_s);
    });
    // A failed check in showSections() returns only to this point, but Qt Test then skips the test
    // function because init() has failed.
    showSections();
}

void TestStockKeyboard::cleanup()
{
    // Some tests end with a dialog still open, as keyboardWalk() does with the item form. The loop
    // runs over a copied list, and a dialog that deletes itself on close does so through a
    // deferred delete, so the remaining pointers stay usable.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != window_.get() && qobject_cast<QDialog *>(w) && w->isVisible())
            w->close();
    // The views go before the providers are reset and the store is closed, so no section is left
    // on screen while its data is taken down.
    window_.reset();
    // Deferred deletes normally wait for the event loop. Sending them by hand removes closed
    // dialogs while the store still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Providers::reset();
    store_.reset();
    // Puts the light theme back even when a test stopped while the dark one was applied.
    AppTheme::apply(*qApp, false);
}

void TestStockKeyboard::showSections()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(1400, 800);
    auto *row = new QHBoxLayout(window_.get());
    catalog_ = new CatalogSection;
    purchases_ = new PurchasesSection;
    inventory_ = new InventorySection;
    row->addWidget(catalog_);
    // The purchases section is the one with a stretch factor, so it takes the spare width of the
    // window.
    row->addWidget(purchases_, 2);
    row->addWidget(inventory_);
    window_->show();
    // Key and focus checks need an active window, not merely a visible one.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // The inventory provider is not waited for here. Tests that read the inventory section wait
    // for it themselves.
    QTRY_VERIFY_WITH_TIMEOUT(Providers::catalog().isLoaded(), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(Providers::purchase().isLoaded(), Wait);
    QTRY_COMPARE_WITH_TIMEOUT(catalog_->model()->rowCount(), 2, Wait);
}

void TestStockKeyboard::rowMenuOffersTheRowsActions()
{
    auto *lots = purchases_->findChild<StockTable *>(u"lotTable"_s);
    purchases_->findChild<QPushButton *>(u"byLotButton"_s)->click();
    QTRY_COMPARE_WITH_TIMEOUT(purchases_->lotModel()->rowCount(), 1, Wait);
    lots->setFocus();
    // The menu keys act on the current row, so one has to be set before they are pressed.
    lots->setCurrentIndex(lots->model()->index(0, 0));

    // Menu key and Shift+F10 open the same menu, with the shortcuts shown.
    for (const auto &[key, mods] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        QTest::keyClick(lots, key, mods);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = openPopupMenu()));
        QStringList entries;
        for (QAction *a : menu->actions())
            entries << a->text() + u'|' + a->shortcut().toString(QKeySequence::PortableText);
        // Comparing the whole list checks the order and the absence of further entries as well.
        // PortableText keeps the shortcut names independent of platform and language.
        QCOMPARE(entries, (QStringList{u"Record Damage|Ctrl+D"_s, u"Record Return|Ctrl+R"_s,
                                       u"Set Expiry Date|Ctrl+E"_s, u"Show Sales Log|Enter"_s}));
        // Some platforms hide shortcuts in context menus by default, so having a shortcut on the
        // action does not prove that it is displayed.
        QVERIFY(menu->actions().first()->isShortcutVisibleInContextMenu());
        menu->close();
        // The old menu must be gone before the next key, or openPopupMenu() could hand back the
        // menu of the previous round.
        QTRY_VERIFY(!openPopupMenu());
    }

    // A screen reader reads the actions in the actions cell.
    const QString open = lots->model()->index(0, LotTableModel::Actions).data(Qt::AccessibleTextRole).toString();
    QVERIFY2(open.contains(u"Record Damage (Ctrl+D)"_s) && open.contains(u"Record Return (Ctrl+R)"_s), qPrintable(open));

    // A right click on another row selects it and offers its own actions: an archived lot
    // offers only its sales log.
    TempStore::sync([this] {
        F::purchase(rice_, 5, 70, u"2025-02-01"_s, 5, true);
        F::purchase(rice_, 4, 70, u"2025-01-01"_s, 4, true);
    });
    purchases_->findChild<QAbstractButton *>(u"showArchivedSwitch"_s)->click();
    // There are three lots by now, so a count of 2 shows that the list was reloaded and holds the
    // two archived lots without the active one.
    QTRY_COMPARE_WITH_TIMEOUT(purchases_->lotModel()->rowCount(), 2, Wait);
    // The current row was 0 before, so row 1 shows that the click itself moved the selection.
    const int archivedRow = 1;
    const QRect cell = lots->visualRect(lots->model()->index(archivedRow, LotTableModel::Item));
    // The event goes to the viewport, where an item view receives its mouse input, and
    // visualRect() gives viewport coordinates. The global position is needed separately to place
    // the menu.
    QContextMenuEvent right(QContextMenuEvent::Mouse, cell.center(), lots->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(lots->viewport(), &right);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = openPopupMenu()));
    QCOMPARE(lots->currentIndex().row(), archivedRow);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), u"Show Sales Log"_s);
    menu->close();

    const QString spoken = lots->model()->index(archivedRow, LotTableModel::Actions).data(Qt::AccessibleTextRole).toString();
    QVERIFY2(spoken.contains(u"Show Sales Log (Enter)"_s), qPrintable(spoken));
    QVERIFY(!spoken.contains(u"Record Damage"_s));
}

// One continuous session in which later steps rely on earlier ones: the lot starts at 10 kg, loses
// 3 to damage and 2 to a return, and must end at 5.
void TestStockKeyboard::keyboardWalk()
{
    auto *lots = purchases_->findChild<StockTable *>(u"lotTable"_s);
    auto *byLot = purchases_->findChild<QPushButton *>(u"byLotButton"_s);
    byLot->setFocus();
    QTest::keyClick(byLot, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(purchases_->lotModel()->rowCount(), 1, Wait);

    // The tab bar is the Tab stop after the list tools; the arrows switch its tabs.
    auto *tabs = purchases_->findChild<QTabBar *>(u"purchaseTabs"_s);
    QTest::keyClick(byLot, Qt::Key_Tab);
    // The number of tools before the tab bar is not fixed here. Each press goes to whatever has
    // the focus at that moment, and the limit of three further presses keeps a broken Tab chain
    // from looping.
    for (int presses = 0; presses < 3 && !tabs->hasFocus(); ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(tabs->hasFocus());
    QTest::keyClick(tabs, Qt::Key_Right);
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(!lots->isVisible());
    QTest::keyClick(tabs, Qt::Key_Left);
    QCOMPARE(tabs->currentIndex(), 0);
    QTest::keyClick(tabs, Qt::Key_Tab);
    QVERIFY(lots->hasFocus());

    // One Tab into the table, one Tab out of it.
    lots->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(lots->hasFocus());
    QTest::keyClick(lots, Qt::Key_Tab);
    QVERIFY(!lots->hasFocus());
    lots->setFocus(Qt::TabFocusReason);
    // The menu key below needs a current row, and entering the table by Tab has to provide it.
    QVERIFY(lots->currentIndex().isValid());

    // Damage of 3 through the menu key, the arrows and Enter.
    QTest::keyClick(lots, Qt::Key_Menu);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = openPopupMenu()));
    QVERIFY(chooseInMenu(menu, u"Record Damage"_s));
    ReportLossDialog *damage = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((damage = StockUi::topLevel<ReportLossDialog>(u"reportLossDialog"_s)), Wait);
    // The dialog itself must put the focus into its input, because the digits are sent to the
    // focused widget without a click.
    QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QTest::keyClicks(QApplication::focusWidget(), u"3"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!StockUi::topLevel<ReportLossDialog>(u"reportLossDialog"_s), Wait);
    QTRY_COMPARE_WITH_TIMEOUT(purchases_->lotModel()->index(0, LotTableModel::Damage).data().toString(), u"3 kg"_s,
                              Wait);

    // A return of 2 by its shortcut: the date is one Tab stop before the quantity.
    refocus(lots);
    QTest::keyClick(lots, Qt::Key_R, Qt::ControlModifier);
    RecordReturnDialog *ret = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((ret = StockUi::topLevel<RecordReturnDialog>(u"recordReturnDialog"_s)), Wait);
    auto *date = ret->findChild<QDateEdit *>(u"returnDateField"_s);
    date->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(date->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // TextField wraps a QLineEdit, and it is the inner editor that takes the focus and the keys.
    auto *quantity = ret->findChild<TextField *>(u"returnQuantityField"_s)->lineEdit();
    QTRY_VERIFY(quantity->hasFocus());
    QTest::keyClicks(quantity, u"2"_s);
    QTest::keyClick(quantity, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!StockUi::topLevel<RecordReturnDialog>(u"recordReturnDialog"_s), Wait);
    QTRY_COMPARE_WITH_TIMEOUT(purchases_->returnModel()->rowCount(), 1, Wait);
    // 10 bought, less 3 damaged, less 2 returned, leaves 5.
    QCOMPARE(purchases_->lotModel()->index(0, LotTableModel::Remaining).data().toString(), u"5 kg"_s);

    // Remove "Sugar" from the catalog: Delete asks first, with the focus on Cancel.
    auto *items = catalog_->findChild<StockTable *>(u"catalogTable"_s);
    refocus(items);
    int sugar = -1;
    // The row is looked up rather than assumed. While nothing matches, value(0) yields an invalid
    // index whose row is -1, so the loop keeps polling.
    QTRY_VERIFY((sugar = items->model()->match(items->model()->index(0, 0), Qt::DisplayRole, u"Sugar"_s)
                             .value(0).row()) >= 0);
    items->setCurrentIndex(items->model()->index(sugar, 0));
    QTest::keyClick(items, Qt::Key_Delete);
    QDialog *confirm = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((confirm = StockUi::topLevel<QDialog>(u"confirmDialog"_s)), Wait);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), u"confirmCancelButton"_s);
    // Enter on Cancel keeps the item.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!StockUi::topLevel<QDialog>(u"confirmDialog"_s));
    // Both items are still there, so the second Delete below acts on "Sugar" again without a new
    // selection.
    QCOMPARE(Providers::catalog().items().size(), 2);

    refocus(items);
    QTest::keyClick(items, Qt::Key_Delete);
    QTRY_VERIFY_WITH_TIMEOUT((confirm = StockUi::topLevel<QDialog>(u"confirmDialog"_s)), Wait);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), u"confirmCancelButton"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The confirming button is one Tab away from Cancel, so removing an item takes a deliberate
    // step beyond Enter.
    QCOMPARE(QApplication::focusWidget()->objectName(), u"confirmButton"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(Providers::catalog().items().size(), 1, Wait);
    QCOMPARE(Providers::catalog().items().first().name, u"Basmati Rice"_s);

    // Enter on the remaining row opens its edit form.
    refocus(items);
    items->setCurrentIndex(items->model()->index(0, 0));
    QTest::keyClick(items, Qt::Key_Return);
    // The form is left open on purpose of the walk's end; cleanup() closes it.
    QTRY_VERIFY_WITH_TIMEOUT(StockUi::topLevel<QDialog>(u"itemFormDialog"_s), Wait);
}

void TestStockKeyboard::accessibleNames()
{
    purchases_->findChild<QPushButton *>(u"byLotButton"_s)->click();
    QTRY_COMPARE_WITH_TIMEOUT(purchases_->lotModel()->rowCount(), 1, Wait);
    // The scan below covers the whole window, including the inventory section, so its data has to
    // be there first.
    QTRY_VERIFY_WITH_TIMEOUT(Providers::inventory().isLoaded(), Wait);
    QCOMPARE(unnamedControls(window_.get()), QStringList());
    // unnamedControls() skips tables on pages that are not showing, so the tables are also looked
    // up by object name and checked whether visible or not.
    for (const char *table : {"catalogTable", "lotTable", "consolidatedTable", "returnTable", "inventoryTable"})
        QVERIFY2(!accessibleName(window_->findChild<QWidget *>(QString::fromLatin1(table))).isEmpty(), table);

    // Every dialog of the stock views.
    const Purchase lot = purchases_->lotModel()->lotAt(0);
    // Factories rather than finished dialogs, so each one is created only after the previous one
    // has been closed. The explicit QDialog return type lets lambdas for different classes share
    // one list.
    const QList<std::function<QDialog *()>> dialogs{
        [&] { return new PurchaseFormDialog(purchases_); },
        [&] { return new RecordReturnDialog(purchases_, lot); },
        [&] { return new ReportLossDialog(purchases_, lot); },
        [&] { return new PurchaseSalesLogDialog(purchases_, lot); },
    };
    for (const auto &make : dialogs) {
        QDialog *dialog = make();
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY2(!accessibleName(dialog).isEmpty(), dialog->metaObject()->className());
        QCOMPARE(unnamedControls(dialog), QStringList());
        dialog->close();
        // Carries out any deletion that closing has scheduled before the next dialog is made.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void TestStockKeyboard::accessibleActionsDoWhatTheMouseDoes()
{
    auto *byLot = purchases_->findChild<QPushButton *>(u"byLotButton"_s);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(byLot);
    QVERIFY(iface && iface->actionInterface());
    const QStringList names = iface->actionInterface()->actionNames();
    // Qt offers the toggle action on checkable buttons and the press action on plain ones. Taking
    // whichever is listed keeps the test independent of the button's kind.
    const QString action = names.contains(QAccessibleActionInterface::toggleAction())
        ? QAccessibleActionInterface::toggleAction()
        : QAccessibleActionInterface::pressAction();
    iface->actionInterface()->doAction(action);
    QTRY_VERIFY(byLot->isChecked());
    auto *stack = purchases_->findChild<QStackedWidget *>(u"purchasesStack"_s);
    QTRY_COMPARE_WITH_TIMEOUT(stack->currentWidget()->findChild<QWidget *>(u"lotTable"_s) != nullptr, true, Wait);
}

void TestStockKeyboard::themeSwitchRestylesOpenViews()
{
    QTRY_VERIFY_WITH_TIMEOUT(Providers::inventory().isLoaded(), Wait);
    auto *chip = inventory_->findChild<QLabel *>(u"inventoryChip"_s);
    auto *consolidated = purchases_->findChild<QPushButton *>(u"consolidatedButton"_s);
    // The colour compared below belongs to the checked state, so that state is made certain first.
    QVERIFY(consolidated->isChecked());
    // The out-of-stock notice: "Sugar" was never bought.
    auto *notice = inventory_->findChild<QFrame *>(u"outOfStockNotice"_s);
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), Wait);
    auto *noticeText = inventory_->findChild<QLabel *>(u"outOfStockText"_s);

    // init() applied the light theme, so starting with dark makes both rounds a real change, and
    // the second one covers the way back.
    for (bool dark : {true, false}) {
        AppTheme::apply(*qApp, dark);
        const ThemeColors &c = dark ? AppTheme::dark() : AppTheme::light();
        // The sample points sit a few pixels in from the left edge at half height and must hit
        // plain background, since the match is exact. A change of padding that moves text or an
        // icon there breaks the test.
        QCOMPARE(pixelAt(chip, {6, chip->height() / 2}), c.surfaceContainerHigh.rgb());
        QCOMPARE(pixelAt(consolidated, {8, consolidated->height() / 2}), c.secondaryContainer.rgb());
        QCOMPARE(pixelAt(notice, {4, notice->height() / 2}), AppTheme::tint(StatusColors::Orange).rgb());
        // The text colour is read from the palette, because antialiased glyphs give blended pixels
        // that cannot be compared exactly.
        QCOMPARE(noticeText->palette().color(QPalette::WindowText).rgb(),
                 AppTheme::tintText(StatusColors::Orange).rgb());
    }
}

void TestStockKeyboard::navEntriesAndMessagesForScreenReaders()
{
    // The pane is a window of its own here, so it must become active before its entries can take
    // the focus.
    LeftNavPane pane(Nav::Purchases, true);
    pane.show();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
    NavTile *purchases = pane.tile(Nav::Purchases);
    NavTile *inventory = pane.tile(Nav::Inventory);
    QVERIFY(QAccessible::queryAccessibleInterface(purchases)->state().selected);
    QVERIFY(!QAccessible::queryAccessibleInterface(inventory)->state().selected);

    // The out-of-stock count is part of the entry's name.
    inventory->setBadge(3);
    QCOMPARE(accessibleName(inventory), u"Inventory, 3 out of stock"_s);
    // A count of zero has to drop the suffix altogether, not read out "0 out of stock".
    inventory->setBadge(0);
    QCOMPARE(accessibleName(inventory), u"Inventory"_s);

    // Enter on a focused entry chooses it, as does the accessible press action.
    QSignalSpy chosen(&pane, &LeftNavPane::indexSelected);
    inventory->setFocus();
    QTest::keyClick(inventory, Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    // takeFirst() also empties the spy, so the next size check counts the accessible press alone.
    QCOMPARE(chosen.takeFirst().at(0).toInt(), Nav::Inventory);
    QAccessible::queryAccessibleInterface(purchases)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.takeFirst().at(0).toInt(), Nav::Purchases);

    // A message in the bar carries its text as its accessible name.
    showMessage(window_.get(), u"Saved"_s);
    QCOMPARE(currentMessage(window_.get()), u"Saved"_s);
    // The search is limited to direct children, so a bar nested deeper, inside one of the
    // sections, would not be found.
    auto *bar = window_->findChild<QWidget *>(u"messageBar"_s, Qt::FindDirectChildrenOnly);
    QVERIFY(bar);
    QCOMPARE(accessibleName(bar), u"Saved"_s);
}

// Typing a name of two words in a drop-down finds it; a blank on its own opens the list.
void TestStockKeyboard::dropDownSearchTakesBlanks()
{
    QWidget window;
    auto *combo = new QComboBox(&window);
    // Two names begin with "Classic A", so the blank must be part of the search and the final "l"
    // decides: after "Classic A" the first entry still fits, after "Classic Al" only index 1 does.
    combo->addItems({u"Classic AA Batteries"_s, u"Classic Almonds"_s, u"Daily Almonds"_s, u"Toor Dal"_s});
    combo->setCurrentIndex(-1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    combo->setFocus();
    QSignalSpy activated(combo, &QComboBox::activated);

    QTest::keyClicks(combo, u"Classic Al"_s);
    QCOMPARE(combo->currentText(), u"Classic Almonds"_s);
    QVERIFY(!combo->view()->isVisible());
    // The signal may come more than once while the name is typed, so the last one is compared.
    QCOMPARE(activated.last().at(0).toInt(), 1);

    // Ctrl+A carries a control character as its text: it does not start the search.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
    // Follows Ctrl+A without a pause on purpose: had the control character entered the search, the
    // text would begin with it and "Toor Dal" would not be found.
    QTest::keyClicks(combo, u"toor"_s);
    QCOMPARE(combo->currentText(), u"Toor Dal"_s);

    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    // After the second pause the blank is the first character of a search, which is the case that
    // opens the list instead of extending a name.
    QTest::keyClick(combo, Qt::Key_Space);
    QTRY_VERIFY(combo->view()->isVisible());
    combo->hidePopup();
}

void TestStockKeyboard::purchaseItemMatchesAnywhere()
{
    auto *form = new PurchaseFormDialog(purchases_);
    form->open();
    auto *field = form->findChild<QComboBox *>(u"purchaseItemField"_s);
    auto *quantity = form->findChild<TextField *>(u"purchaseQuantityField"_s)->lineEdit();
    // The completer's list of suggestions is a separate popup, not the combo box's own view.
    QAbstractItemView *names = field->completer()->popup();
    // Ctrl+A and a name (or a part of it) replace what the field held; Enter takes it.
    const auto type = [&](const QString &typed) {
        // The previous entry moved the focus on to the quantity, so each round has to bring it
        // back.
        refocus(field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, typed);
        // keyClick() delivers to the widget it is given, so the receiver is chosen as it would be
        // for a user: the suggestion list while it is open, otherwise the field.
        QTest::keyClick(names->isVisible() ? static_cast<QWidget *>(names) : field, Qt::Key_Return);
    };
    // A part from the middle of the name, in another case; Enter takes it and moves on.
    type(u"RICE"_s);
    QCOMPARE(field->currentText(), u"Basmati Rice"_s);
    QVERIFY(quantity->hasFocus());
    type(u"uga"_s);
    QCOMPARE(field->currentText(), u"Sugar"_s);
    QVERIFY(quantity->hasFocus());
    // A name that matches nothing chooses nothing and says so.
    type(u"toor"_s);
    QCOMPARE(currentMessage(form), u"No item matches \"toor\""_s);
    // Quantity and price are filled in so that the item is what remains missing, and the error on
    // saving shows that "toor" did not leave "Sugar" chosen.
    QTest::keyClicks(quantity, u"2"_s);
    form->findChild<TextField *>(u"purchasePriceField"_s)->lineEdit()->setText(u"5"_s);
    form->findChild<QPushButton *>(u"purchaseSaveButton"_s)->click();
    QVERIFY(form->findChild<QLabel *>(u"purchaseItemError"_s)->isVisibleTo(form));
    form->reject();
}

// Supplies the QApplication that init() reaches through qApp. The class is declared in a source
// file, so the generated moc code has to be included after it.
QTEST_MAIN(TestStockKeyboard)
#include "tst_stock_keyboard.moc"
