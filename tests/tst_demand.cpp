// The demand views driven through their real widgets: the log form, the section with its log
// and grid, the conversion dialog, and one walk with the keyboard alone.
#include "theme/app_theme.h"
#include "providers/buyer_provider.h"
#include "providers/catalog_provider.h"
#include "providers/demand_provider.h"
#include "providers/providers.h"
#include "sections/demand/consolidated_demand_view.h"
#include "sections/demand/convert_to_purchase_dialog.h"
#include "sections/demand/demand_log_form_dialog.h"
#include "sections/demand/demand_models.h"
#include "sections/demand/demand_section.h"
#include "services/demand_service.h"
#include "support/drain_store.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "support/wait_or_end.h"
#include "widgets/busy_button.h"
#include "widgets/keyboard_access.h"
#include "widgets/message_bar.h"
#include "widgets/stock_widgets.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Upper limit in milliseconds for steps that go through the store. The waits end as soon as their
// condition holds, so the full time is spent only on a failure.
constexpr int Wait = 15000;

// Reads one number from the store. It also serves for a single column such as is_converted, not
// only for COUNT queries.
int count(const QString &sql)
{
    return TempStore::sync([sql] { return TempStore::db().scalar(sql).toInt(); });
}

QString text(const QString &sql)
{
    return TempStore::sync([sql] { return TempStore::db().scalar(sql).toString(); });
}

// Inserts the name exactly as given, without the service, so mixed case such as "Fatima Bose"
// stays. Call it before openSection(): the buyer provider is not told of the new row and learns of
// it by loading.
qint64 buyer(const QString &name)
{
    return TempStore::sync([name] {
        return TempStore::db().rawInsert(u"INSERT INTO buyers (name, created_at) VALUES (?, 't')"_s, {name});
    });
}

// An entry written straight into the store: approved and converted as told.
qint64 entry(qint64 itemId, double qty, std::optional<qint64> buyerId, bool approved, bool converted = false,
             const QString &date = u"2026-03-01"_s)
{
    // The provider does not learn of this row either, so it has to be written before the load, or
    // followed by a reset and a new section as in logRowsAndDelete(). The user with id 1 is the
    // one init() signs in; the log shows that user as "owner".
    return TempStore::sync([=] {
        return TempStore::db().rawInsert(
            u"INSERT INTO demand_log (item_id, demand_date, quantity, buyer_id, notes, recorded_by, created_at, "
            "is_approved, approved_by, is_converted) VALUES (?, ?, ?, ?, '', 1, 't', ?, ?, ?)"_s,
            {itemId, date, qty, buyerId ? QVariant(*buyerId) : QVariant(), approved ? 1 : 0,
             approved ? QVariant(1) : QVariant(), converted ? 1 : 0});
    });
}

// Builds an entry in memory for the tests that feed a ConsolidatedDemandView directly, with no
// store behind it. The buyer is given by name alone, and an empty name stands for no buyer.
DemandEntry record(qint64 id, qint64 itemId, const QString &item, const QString &unit, double qty,
                   const QString &buyerName, bool approved = true, bool converted = false)
{
    DemandEntry e;
    e.id = id;
    e.itemId = itemId;
    e.itemName = item;
    e.itemUnit = unit;
    e.quantity = qty;
    e.buyerName = buyerName;
    e.isApproved = approved;
    e.isConverted = converted;
    return e;
}

// Returns the display text, which is what data() yields without a role, so numbers are compared
// with their unit and rounding as the user sees them.
QString cell(QAbstractItemModel *model, int row, int column)
{
    return model->index(row, column).data().toString();
}

} // namespace

// The tests share store_ and window_, both raw pointers that cleanup() deletes. init() makes the
// store; a test that needs a section makes the window, mostly through openSection().
class TstDemand : public QObject
{
    Q_OBJECT

private:
    TempStore *store_ = nullptr;
    // Stays null in tests that show no section. cleanup() may still delete it, since deleting a
    // null pointer does nothing.
    QWidget *window_ = nullptr;
    qint64 userId_ = 0;

    // A window holding a demand section, with the holders loaded.
    DemandSection *openSection()
    {
        // Overwrites window_, so a test that opens a second section must delete the first window
        // itself. The section's own provider is awaited together with buyers and items, because
        // the log form offers both as soon as it opens.
        window_ = new QWidget;
        window_->resize(1200, 800);
        auto *layout = new QVBoxLayout(window_);
        auto *section = new DemandSection;
        layout->addWidget(section);
        window_->show();
        waitOrEnd([&] { return Providers::demand().isLoaded(); }, Wait, "Providers::demand().isLoaded()");
        waitOrEnd([&] { return Providers::buyer().isLoaded(); }, Wait, "Providers::buyer().isLoaded()");
        waitOrEnd([&] { return Providers::catalog().isLoaded(); }, Wait, "Providers::catalog().isLoaded()");
        return section;
    }

    // Dialogs delete themselves once closed: held by QPointer.
    template <typename T>
    QPointer<T> waitDialog(const QString &name)
    {
        // Polls for a visible top-level dialog and gives back null when the time runs out, so each
        // caller checks the result with QVERIFY before using it. The QPointer turns null by itself
        // when the dialog is deleted, which later waits depend on.
        T *found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = StockUi::topLevel<T>(name)) != nullptr; }, Wait);
        return found;
    }

    void pickItem(DemandLogFormDialog *form, const QString &name)
    {
        // findText() looks for the exact name and returns -1 when there is none, which leaves the
        // combo box with no item selected.
        auto *combo = form->findChild<QComboBox *>(u"demandItemField"_s);
        combo->setCurrentIndex(combo->findText(name));
    }

    void addLine(DemandLogFormDialog *form, const QString &item, const QString &qty, const QString &buyerName)
    {
        // Fills the fields directly and presses Add, without checking that the line was accepted;
        // callers compare lineCount(). An empty buyer name makes a line without a buyer.
        pickItem(form, item);
        form->findChild<QLineEdit *>(u"demandQuantityField"_s)->setText(qty);
        form->findChild<QLineEdit *>(u"demandBuyerField"_s)->setText(buyerName);
        form->findChild<QPushButton *>(u"addLineButton"_s)->click();
    }

private slots:
    void init()
    {
        // Set before each test and not once for the run, because iconsFollowTheThemeSwitch()
        // leaves the dark theme behind.
        AppTheme::apply(*qApp, false);
        // The order matters: what the providers hold from an earlier store goes first, then the
        // new store is opened, and signing in comes last because it works on that store.
        Providers::reset();
        store_ = new TempStore;
        store_->open();
        userId_ = StockUi::signIn(u"owner"_s, u"admin"_s);
    }

    void cleanup()
    {
        // Closes the dialogs that a test left open. topLevelWidgets() returns a list of its own,
        // so closing a window does not disturb the loop.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != window_ && qobject_cast<QDialog *>(w) && w->isVisible())
                w->close();
        delete window_;
        window_ = nullptr;
        // Closed dialogs are deleted by a posted event. Sending these events here destroys the
        // dialogs while the providers and the store still exist; after the lines below they would
        // be left with nothing behind them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        Providers::reset();
        delete store_;
        store_ = nullptr;
    }

    // --- form

    void buyerSuggestions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        const QStringList names{u"ASHA TRADERS"_s, u"Ravi"_s, u"asha foods"_s, u"KUMAR"_s};
        // The match may stand anywhere in the name and ignores case. The result keeps the spelling
        // and the order of the list passed in.
        QTest::newRow("contains, any case") << u"ASH"_s << QStringList{u"ASHA TRADERS"_s, u"asha foods"_s};
        QTest::newRow("inside the name") << u"umA"_s << QStringList{u"KUMAR"_s};
        QTest::newRow("empty text offers none") << QString() << QStringList{};
        QTest::newRow("no match") << u"zz"_s << QStringList{};
    }
    // buyerSuggestions() is a static function, so it is tested with plain lists, without a dialog
    // or a store.
    void buyerSuggestions()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        const QStringList names{u"ASHA TRADERS"_s, u"Ravi"_s, u"asha foods"_s, u"KUMAR"_s};
        QCOMPARE(DemandLogFormDialog::buyerSuggestions(names, typed), offered);
        QStringList many;
        for (int i = 0; i < 12; ++i)
            many << u"BUYER %1"_s.arg(i);
        // All twelve names from "BUYER 0" to "BUYER 11" match, yet 8 come back: the list of
        // suggestions is cut at eight.
        QCOMPARE(DemandLogFormDialog::buyerSuggestions(many, u"buyer"_s).size(), 8);
    }

    // Enter on a highlighted suggestion takes it; the typed text stands only when none is.
    void buyerSuggestionTakenByEnter()
    {
        TempStore::sync([] { StockFixture::item(u"Rice"_s, u"kg"_s); });
        buyer(u"Fatima Bose"_s);
        openSection()->findChild<QPushButton *>(u"recordDemandButton"_s)->click();
        auto form = waitDialog<DemandLogFormDialog>(u"demandLogFormDialog"_s);
        QVERIFY(form);
        auto *field = form->findChild<QLineEdit *>(u"demandBuyerField"_s);
        QAbstractItemView *popup = form->findChild<QCompleter *>()->popup();
        QVERIFY(popup);
        // Fills a whole line, since the fields are emptied after each added line. "Fatima B" is
        // the start of the stored "Fatima Bose", so the list opens, and it is also a usable name
        // of its own for the second half of the test.
        const auto typeBuyer = [&] {
            pickItem(form, u"Rice"_s);
            form->findChild<QLineEdit *>(u"demandQuantityField"_s)->setText(u"2"_s);
            field->setFocus();
            QTest::keyClicks(field, u"Fatima B"_s);
            QTRY_VERIFY(popup->isVisible());
        };
        typeBuyer();
        // With a suggestion highlighted, Enter only copies it into the field, so the line count is
        // still 0. A second Enter, now in the field, adds the line.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(field->text(), u"Fatima Bose"_s);
        QCOMPARE(form->lineCount(), 0);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(form->lineCount(), 1);

        // Enter with the suggestions open but none highlighted: the typed name, a new buyer.
        typeBuyer();
        // Nothing is highlighted, so this one Enter closes the list and adds the line at once with
        // the text as typed.
        QTest::keyClick(popup, Qt::Key_Return);
        QVERIFY(!popup->isVisible());
        QCOMPARE(form->lineCount(), 2);

        form->findChild<BusyButton *>(u"demandSaveButton"_s)->click();
        // The form deletes itself after closing. The pointer may already be null or the form
        // merely hidden, and both count as closed.
        QTRY_VERIFY_WITH_TIMEOUT(!form || !form->isVisible(), Wait);
        // One entry for each of the two names shows that the typed "Fatima B" became a buyer of
        // its own and was not completed to "Fatima Bose".
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log d JOIN buyers b ON b.id = d.buyer_id "
                       "WHERE b.name = 'Fatima Bose'"_s),
                 1);
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log d JOIN buyers b ON b.id = d.buyer_id "
                       "WHERE b.name = 'Fatima B'"_s),
                 1);
    }

    // After a line goes the keyboard stays in the list: on the line that took its place, the
    // one before, or the item field when none is left.
    void removedLineLeavesFocusInTheList()
    {
        TempStore::sync([] { StockFixture::item(u"Rice"_s, u"kg"_s); });
        openSection()->findChild<QPushButton *>(u"recordDemandButton"_s)->click();
        auto form = waitDialog<DemandLogFormDialog>(u"demandLogFormDialog"_s);
        QVERIFY(form);
        for (const QString &qty : {u"1"_s, u"2"_s, u"3"_s})
            addLine(form, u"Rice"_s, qty, {});
        QCOMPARE(form->lineCount(), 3);
        const auto removeButton = [&](int line) { return form->findChild<QPushButton *>(u"removeLine%1"_s.arg(line)); };
        removeButton(1)->click();
        QCOMPARE(form->lineCount(), 2);
        // The form's own focusWidget() is asked, which works even when the window is not the
        // active one; QApplication::focusWidget() would need that.
        QCOMPARE(form->focusWidget(), removeButton(1));
        removeButton(1)->click();
        QCOMPARE(form->focusWidget(), removeButton(0));
        removeButton(0)->click();
        QCOMPARE(form->lineCount(), 0);
        QCOMPARE(form->focusWidget()->objectName(), u"demandItemField"_s);
    }

    void saveAllWritesLinesAndBuyersOnce()
    {
        const qint64 rice = TempStore::sync([] { return StockFixture::item(u"Rice"_s, u"kg"_s); });
        TempStore::sync([] { StockFixture::item(u"Oil"_s, u"lt"_s); });
        const qint64 asha = buyer(u"ASHA"_s);
        openSection()->findChild<QPushButton *>(u"recordDemandButton"_s)->click();
        auto form = waitDialog<DemandLogFormDialog>(u"demandLogFormDialog"_s);
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(Providers::buyer().isLoaded(), Wait);
        // Saving nothing is refused.
        form->findChild<BusyButton *>(u"demandSaveButton"_s)->click();
        // The refusal is read right after the click, without a wait: the form checks its lines
        // before it starts any work on the store.
        QCOMPARE(currentMessage(form), u"Add at least one line before saving"_s);
        // A line without item or with a zero quantity is refused.
        form->findChild<QLineEdit *>(u"demandQuantityField"_s)->setText(u"2"_s);
        // Quantity 2 is set but no item is chosen. The next call does the reverse, Rice with
        // quantity 0, and neither adds a line.
        form->findChild<QPushButton *>(u"addLineButton"_s)->click();
        QCOMPARE(currentMessage(form), u"Select an item and enter a valid quantity"_s);
        addLine(form, u"Rice"_s, u"0"_s, {});
        QCOMPARE(form->lineCount(), 0);

        // The blanks around the name are cut, so this line goes to the stored ASHA and no new
        // buyer is made. The name of blanks in the last line becomes no buyer at all.
        addLine(form, u"Rice"_s, u"2"_s, u"  ASHA "_s);
        addLine(form, u"Oil"_s, u"1.5"_s, u"NEW SHOP"_s);
        addLine(form, u"Rice"_s, u"3"_s, u"NEW SHOP"_s);
        addLine(form, u"Oil"_s, u"4"_s, u"asha"_s); // another case: another buyer
        addLine(form, u"Rice"_s, u"1"_s, u"   "_s);
        QCOMPARE(form->lineCount(), 5);
        QCOMPARE(form->findChild<QLabel *>(u"demandLineCount"_s)->text(), u"5 lines added"_s);
        // The fields start empty for the next line.
        QCOMPARE(form->findChild<QLineEdit *>(u"demandBuyerField"_s)->text(), QString());
        QCOMPARE(form->findChild<QComboBox *>(u"demandItemField"_s)->currentIndex(), -1);
        form->findChild<BusyButton *>(u"demandSaveButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form || !form->isVisible(), Wait);

        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log"_s), 5);
        // The date belongs to the whole form and not to a line, so the five entries share one.
        QCOMPARE(count(u"SELECT COUNT(DISTINCT demand_date) FROM demand_log"_s), 1);
        // ASHA was there before; NEW SHOP and the lower-case asha are added. NEW SHOP is used by
        // two lines but must be registered once, which the next check confirms.
        QCOMPARE(count(u"SELECT COUNT(*) FROM buyers"_s), 3);
        QCOMPARE(count(u"SELECT COUNT(*) FROM buyers WHERE name = 'NEW SHOP'"_s), 1);
        // Rice was logged three times, with quantities 2, 3 and 1, but only the first of these
        // lines names ASHA.
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log WHERE buyer_id = %1 AND item_id = %2"_s.arg(asha).arg(rice)),
                 1);
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log WHERE buyer_id IS NULL"_s), 1);
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log d JOIN buyers b ON b.id = d.buyer_id "
                       "WHERE b.name = 'asha'"_s),
                 1);
        // The new buyers are offered at once; the last line stands on top of the log.
        QCOMPARE(Providers::buyer().buyers().size(), 3);
        // The last line added had quantity 1 and no buyer. It comes first in the provider's list,
        // because entries of one date are ordered with the newest on top.
        QCOMPARE(Providers::demand().demands().first().buyerName, QString());
        QCOMPARE(Providers::demand().demands().first().quantity, 1.0);
    }

    void failedSaveAllWritesNothingAndStaysUsable()
    {
        TempStore::sync([] { StockFixture::item(u"Rice"_s, u"kg"_s); });
        openSection()->findChild<QPushButton *>(u"recordDemandButton"_s)->click();
        auto form = waitDialog<DemandLogFormDialog>(u"demandLogFormDialog"_s);
        QVERIFY(form);
        addLine(form, u"Rice"_s, u"2"_s, u"FIRST BUYER"_s);
        addLine(form, u"Rice"_s, u"3"_s, u"SECOND BUYER"_s);
        // The second line's buyer cannot be written.
        TempStore::sync([] {
            // The trigger makes SQLite abort the insert of the second buyer alone, so the save
            // fails after the first line could already have been handled. The text given to RAISE
            // is the message expected in the form.
            TempStore::db().execute(u"CREATE TRIGGER no_second BEFORE INSERT ON buyers WHEN NEW.name = 'SECOND BUYER' "
                                    "BEGIN SELECT RAISE(ABORT, 'buyer refused'); END"_s);
        });
        auto *save = form->findChild<BusyButton *>(u"demandSaveButton"_s);
        save->click();
        QTRY_COMPARE_WITH_TIMEOUT(currentMessage(form), u"buyer refused"_s, Wait);
        QVERIFY(form->isVisible());
        QVERIFY(!save->isBusy());
        QCOMPARE(form->lineCount(), 2);
        // The first line and its buyer had nothing wrong with them, so empty tables show that the
        // save is one unit: a failure in a later line takes back the earlier ones.
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log"_s), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM buyers"_s), 0);
        // The provider must not keep entries that were rolled back, or the log would show rows the
        // store does not have.
        QVERIFY(Providers::demand().demands().isEmpty());
        // Once the cause is gone the same lines save.
        TempStore::sync([] { TempStore::db().execute(u"DROP TRIGGER no_second"_s); });
        // The same button and the same two lines are used again, which works only if the failure
        // cleared the busy state and kept the list.
        save->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form || !form->isVisible(), Wait);
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log"_s), 2);
    }

    void discardingLinesNeedsConfirmation()
    {
        TempStore::sync([] { StockFixture::item(u"Rice"_s, u"kg"_s); });
        auto *record = openSection()->findChild<QPushButton *>(u"recordDemandButton"_s);
        // Nothing added: Escape closes at once.
        record->click();
        auto form = waitDialog<DemandLogFormDialog>(u"demandLogFormDialog"_s);
        QVERIFY(form);
        QTest::keyClick(form, Qt::Key_Escape);
        // The wait is for the pointer to turn null, so the form is really deleted and the next
        // click opens a fresh one.
        QTRY_VERIFY_WITH_TIMEOUT(!form, Wait); // closed and gone

        record->click();
        form = waitDialog<DemandLogFormDialog>(u"demandLogFormDialog"_s);
        QVERIFY(form);
        addLine(form, u"Rice"_s, u"2"_s, u"ASHA"_s);
        // The first round answers with Cancel, which must keep the form and its line; the second
        // confirms and closes it. The order cannot be turned round, as the second Escape needs a
        // form that is still open.
        for (const bool discard : {false, true}) {
            QTest::keyClick(form, Qt::Key_Escape);
            auto confirm = waitDialog<QDialog>(u"confirmDialog"_s);
            QVERIFY(confirm);
            QCOMPARE(confirm->findChild<QLabel *>(u"confirmMessage"_s)->text(), u"Discard the 1 line not saved?"_s);
            confirm->findChild<QPushButton *>(discard ? u"confirmButton"_s : u"confirmCancelButton"_s)->click();
            QTRY_VERIFY_WITH_TIMEOUT(!confirm, Wait);
            if (!discard) {
                QVERIFY(form->isVisible());
                QCOMPARE(form->lineCount(), 1);
                // The keyboard is back in the form, for Ctrl+S or another Escape.
                QTRY_COMPARE(QApplication::activeWindow(), form.data());
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form || !form->isVisible(), Wait);
        // The line named a new buyer. Buyers are written together with the lines on saving, so a
        // discarded form leaves none behind.
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log"_s), 0);
        QCOMPARE(count(u"SELECT COUNT(*) FROM buyers"_s), 0);
    }

    void editOfRemovedItemWaitsForAnItem()
    {
        const qint64 gone = TempStore::sync([] { return StockFixture::item(u"Old Soap"_s, u"Nos"_s, 10, false); });
        TempStore::sync([] { StockFixture::item(u"Rice"_s, u"kg"_s); });
        const qint64 id = entry(gone, 5, std::nullopt, true);
        auto *section = openSection();
        section->tabs()->setCurrentIndex(DemandSection::DemandLogTab);
        QVERIFY(StockUi::clickRowAction(section->logTable(), 0, DemandLogModel::Actions, DemandLogModel::EditAction));
        auto form = waitDialog<DemandLogFormDialog>(u"demandLogFormDialog"_s);
        QVERIFY(form);
        // The entry's item was created with false as its last argument and is not among those
        // offered, so the field opens without a selection. The quantity is still filled in from
        // the entry.
        QCOMPARE(form->findChild<QComboBox *>(u"demandItemField"_s)->currentIndex(), -1);
        QCOMPARE(form->findChild<QLineEdit *>(u"demandQuantityField"_s)->text(), u"5.0"_s);
        auto *save = form->findChild<BusyButton *>(u"demandSaveButton"_s);
        save->click();
        // That nothing happens can be judged only after pending work on the store has had its
        // turn; a save started by mistake would show up here.
        drainStore(); // nothing may happen
        QVERIFY(form->isVisible());
        QVERIFY(!save->isBusy());
        pickItem(form, u"Rice"_s);
        form->findChild<QLineEdit *>(u"demandBuyerField"_s)->setText(u" MEENA "_s);
        save->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form || !form->isVisible(), Wait);
        QCOMPARE(text(u"SELECT i.name FROM demand_log d JOIN items i ON i.id = d.item_id WHERE d.id = %1"_s.arg(id)),
                 u"Rice"_s);
        QCOMPARE(Providers::demand().demands().first().buyerName, u"MEENA"_s);
        // The entry was approved before the edit, and changing its item and buyer must not take
        // the approval away.
        QVERIFY(Providers::demand().demands().first().isApproved);
    }

    // --- section

    void gridGroupsAndSums()
    {
        // Entries 5 and 6 are the only ones for Zinc, and 6 the only one for RAVI. As unapproved
        // and converted demand stay out of the grid, neither that item nor that buyer may appear.
        const QList<DemandEntry> entries{
            record(1, 1, u"Rice"_s, u"kg"_s, 2, {}),
            record(2, 1, u"Rice"_s, u"kg"_s, 0.5, {}),
            record(3, 2, u"oil"_s, u"lt"_s, 1, u"ASHA"_s),
            record(4, 1, u"Rice"_s, u"kg"_s, 3, u"ASHA"_s),
            record(5, 3, u"Zinc"_s, u"g"_s, 7, u"ASHA"_s, false),       // not approved
            record(6, 3, u"Zinc"_s, u"g"_s, 9, u"RAVI"_s, true, true), // converted
        };
        ConsolidatedDemandView view;
        view.resize(1000, 600);
        view.setEntries(entries);
        QCOMPARE(view.tableCount(), 1);
        auto *model = view.model();
        QAbstractItemModelTester tester(model);
        // One table: no label, the heading row first. Item columns by plain code-unit order:
        // "Rice" before "oil".
        QCOMPARE(model->rowKind(0), ConsolidatedGridModel::HeadingRow);
        QCOMPARE(cell(model, 0, 1), u"Buyer"_s);
        QCOMPARE(cell(model, 0, 2), u"Rice"_s);
        QCOMPARE(cell(model, 0, 3), u"oil"_s);
        QCOMPARE(model->index(0, 4).data(Qt::ToolTipRole).toString(), u"Status"_s);
        // A running number, the buyer, two items and the status make five columns. The four rows
        // are the heading, two buyers and the totals.
        QCOMPARE(model->columnCount(), 5);
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(cell(model, 1, 1), u"(No Buyer)"_s);
        // Entries 1 and 2 have no buyer and are added up: 2 + 0.5 = 2.50 kg. Whole amounts are
        // shown without decimals, as in "3 kg" below.
        QCOMPARE(cell(model, 1, 2), u"2.50 kg"_s);
        QCOMPARE(cell(model, 1, 3), u"—"_s);
        // A dash says little when read aloud, so the accessible text names the item and says
        // "None".
        QCOMPARE(model->index(1, 3).data(Qt::AccessibleTextRole).toString(), u"oil: None"_s);
        QCOMPARE(cell(model, 2, 0), u"2"_s);
        QCOMPARE(cell(model, 2, 1), u"ASHA"_s);
        QCOMPARE(cell(model, 2, 2), u"3 kg"_s);
        QCOMPARE(cell(model, 2, 3), u"1 lt"_s);
        QCOMPARE(model->index(2, 3).data(Qt::AccessibleTextRole).toString(), u"oil: 1 lt"_s);
        QCOMPARE(cell(model, 3, 1), u"TOTAL"_s);
        // The total runs over the buyer rows: 2.5 + 3 = 5.50 kg.
        QCOMPARE(cell(model, 3, 2), u"5.50 kg"_s);
        QCOMPARE(cell(model, 3, 3), u"1 lt"_s);
        // The ids of the entries that went into the grid, without 5 and 6.
        QCOMPARE(view.grid().entryIds, (QList<qint64>{1, 2, 3, 4}));
    }

    void nineItemsMakeTwoTables()
    {
        QList<DemandEntry> entries;
        // Items with an odd number go to buyer A and those with an even number to B, so item 9,
        // alone in the second table, belongs to A.
        for (int i = 0; i < 9; ++i)
            entries << record(i + 1, i + 1, u"Item %1"_s.arg(i + 1), u"Nos"_s, 1, i % 2 ? u"B"_s : u"A"_s);
        ConsolidatedDemandView view;
        view.resize(1000, 600);
        view.setEntries(entries);
        auto *model = view.model();
        QAbstractItemModelTester tester(model);
        QCOMPARE(view.tableCount(), 2);
        // A table has room for eight items, next to the number, the buyer and the status. The
        // model keeps this width for the second table too, although that one holds a single item.
        QCOMPARE(model->columnCount(), 2 + 8 + 1);
        // Each table: its label, its heading, both buyers, the totals.
        QCOMPARE(model->rowCount(), 2 * 5);
        // The first table takes rows 0 to 4, so the second starts with its label in row 5.
        QCOMPARE(model->tableRow(1), 5);
        QCOMPARE(cell(model, 0, 0), u"Items 1–8  (1 of 2)"_s);
        QCOMPARE(cell(model, 5, 0), u"Items 9–9  (2 of 2)"_s);
        // The label stretches over the whole width. It is also disabled, which is what lets the
        // arrow keys pass over it further down.
        QCOMPARE(view.table()->columnSpan(5, 0), model->columnCount());
        QVERIFY(!(model->flags(model->index(5, 0)) & Qt::ItemIsEnabled));
        QCOMPARE(model->rowKind(6), ConsolidatedGridModel::HeadingRow);
        QCOMPARE(cell(model, 6, 2), u"Item 9"_s);
        // The short last table leaves its other slots empty.
        QCOMPARE(cell(model, 6, 3), QString());
        QCOMPARE(cell(model, 7, 3), QString());
        // Both list every buyer, then the totals.
        QCOMPARE(cell(model, 7, 1), u"A"_s);
        QCOMPARE(cell(model, 7, 2), u"1 Nos"_s);
        // B has no demand for item 9 but is still listed in the second table, so that both tables
        // have the same buyers in the same order.
        QCOMPARE(cell(model, 8, 2), u"—"_s);
        QCOMPARE(cell(model, 9, 1), u"TOTAL"_s);
        QCOMPARE(cell(model, 9, 2), u"1 Nos"_s);
        // The arrows pass from a table's totals over the next label to its heading.
        view.show();
        view.table()->setFocus();
        view.table()->setCurrentIndex(model->index(4, 2));
        QTest::keyClick(view.table(), Qt::Key_Down);
        QCOMPARE(view.table()->currentIndex().row(), 6);
        // A third buyer moves the second table down a row: its old label row is the first
        // table's totals now, of the plain height.
        view.setEntries(entries + QList<DemandEntry>{record(10, 1, u"Item 1"_s, u"Nos"_s, 1, u"C"_s)});
        // With buyer C a table has six rows: label, heading, A, B, C and totals. Row 5 therefore
        // changes from a label to totals, and the second label moves to row 6.
        QCOMPARE(model->tableRow(1), 6);
        QCOMPARE(model->rowKind(5), ConsolidatedGridModel::TotalsRow);
        // Row heights belong to the view and not to the model. The larger height that row 5 had as
        // a label must be taken back when its kind changes.
        QCOMPARE(view.table()->rowHeight(5), view.table()->verticalHeader()->defaultSectionSize());
        QVERIFY(view.table()->rowHeight(6) > view.table()->verticalHeader()->defaultSectionSize());
        // Back to one table when the demand shrinks.
        view.setEntries(entries.mid(0, 3));
        // The first three entries name three items, which fit into one table. A single table has
        // no label, so four rows remain: heading, A, B and totals.
        QCOMPARE(view.tableCount(), 1);
        QCOMPARE(model->rowCount(), 1 + 2 + 1);
        // Row 0 was a label across the full width before. Its span has to be cleared, or the first
        // heading cell would cover the others.
        QCOMPARE(view.table()->columnSpan(0, 0), 1);
    }

    void headingFitsWrappedNames()
    {
        QList<DemandEntry> entries;
        entries << record(1, 1, u"Basmati Rice Extra Long Grain Premium Quality 5 kg Bag"_s, u"Nos"_s, 1, u"A"_s);
        // Eight items fill the table, which keeps the columns narrow at a width of 900 and forces
        // the long name to wrap.
        for (int i = 2; i <= 8; ++i)
            entries << record(i, i, u"Item %1"_s.arg(i), u"Nos"_s, 1, u"A"_s);
        ConsolidatedDemandView view;
        view.resize(900, 600);
        view.setEntries(entries);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTableView *table = view.table();
        const QModelIndex name = view.model()->index(0, ConsolidatedGridModel::FirstItem);
        QTRY_VERIFY(table->columnWidth(name.column()) >= 90);
        // The whole wrapped name fits in its heading row, however many lines it takes.
        const QFontMetrics metrics(name.data(Qt::FontRole).value<QFont>());
        // Measures the name in its own font at the column's width less 6 pixels. The rectangle is
        // 65536 high, so the height never limits the result.
        const QRect needed = metrics.boundingRect(QRect(0, 0, table->columnWidth(name.column()) - 6, 1 << 16),
                                                  int(Qt::AlignCenter | Qt::TextWordWrap), name.data().toString());
        // Guards the test itself: if the name needed two lines or fewer, the check of the row
        // height would prove little.
        QVERIFY(needed.height() > 2 * metrics.lineSpacing());
        QTRY_VERIFY(table->rowHeight(0) >= needed.height());
        // Only the heading grows; a buyer row keeps the default height.
        QCOMPARE(table->rowHeight(1), table->verticalHeader()->defaultSectionSize());
    }

    // The table of rules: an entry can be edited until it is converted, approved by an admin while
    // unapproved, converted once approved, and deleted by an admin in any state.
    void actionsFollowRoleAndStatus_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("approved");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<QList<int>>("actions");
        using M = DemandLogModel;
        QTest::newRow("admin, unapproved") << u"admin"_s << false << false
                                           << QList<int>{M::EditAction, M::ApproveAction, M::DeleteAction};
        QTest::newRow("admin, approved") << u"admin"_s << true << false
                                         << QList<int>{M::EditAction, M::ConvertAction, M::DeleteAction};
        QTest::newRow("admin, converted") << u"admin"_s << true << true << QList<int>{M::DeleteAction};
        QTest::newRow("operator, unapproved") << u"shop_operator"_s << false << false << QList<int>{M::EditAction};
        QTest::newRow("operator, approved") << u"shop_operator"_s << true << false
                                            << QList<int>{M::EditAction, M::ConvertAction};
        QTest::newRow("operator, converted") << u"shop_operator"_s << true << true << QList<int>{};
    }
    void actionsFollowRoleAndStatus()
    {
        QFETCH(QString, role);
        QFETCH(bool, approved);
        QFETCH(bool, converted);
        QFETCH(QList<int>, actions);
        // Replaces the admin signed in by init() with a user of the role under test, before the
        // section is built, so the row actions are worked out for that role.
        StockUi::signIn(u"clerk"_s, role);
        const qint64 rice = TempStore::sync([] { return StockFixture::item(u"Rice"_s, u"kg"_s); });
        entry(rice, 2, std::nullopt, approved, converted);
        auto *section = openSection();
        QAbstractItemModelTester tester(section->logModel());
        QCOMPARE(StockUi::rowActions(section->logTable(), 0, DemandLogModel::Actions), actions);
        section->tabs()->setCurrentIndex(DemandSection::DemandLogTab);
        section->logTable()->setCurrentIndex(section->logTable()->model()->index(0, 0));
        QMenu *menu = section->logTable()->showRowMenu();
        // For a converted entry an operator has no actions. showRowMenu() may then give no menu at
        // all, which counts as zero entries.
        QCOMPARE(menu ? menu->actions().size() : 0, actions.size());
        // The menu is handed to the caller, who has to delete it.
        delete menu;
        // The store side refuses what the screen hides: a keyboard shortcut does nothing either.
        if (!actions.contains(DemandLogModel::ApproveAction)) {
            section->tabs()->setCurrentIndex(DemandSection::DemandLogTab);
            section->logTable()->setFocus();
            section->logTable()->setCurrentIndex(section->logTable()->model()->index(0, 0));
            // Ctrl+Shift+A is the shortcut for approving. It must leave an operator's unapproved
            // entry as it is, and an approved or converted one must stay approved.
            QTest::keyClick(section->logTable(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
            drainStore();
            QCOMPARE(section->logModel()->entryAt(0).isApproved, approved);
        }
    }

    // The log's model reads the holder's columns as they change: the first screen, the rest
    // behind it, then a row removed and one converted.
    void logModelFollowsThePagedLoad()
    {
        const qint64 rice = TempStore::sync([] { return StockFixture::item(u"Rice"_s, u"kg"_s); });
        // Five rows more than the first screen, so the load needs a second part and the model has
        // to add rows to those it already shows.
        const int total = Providers::FirstScreenRows + 5;
        TempStore::sync([rice] {
            // The quantities run from 1 to total in the order of writing. All rows share one date,
            // so the quantity tells which row stands where.
            for (int i = 0; i < total; ++i)
                TempStore::db().rawInsert(u"INSERT INTO demand_log (item_id, demand_date, quantity, notes, recorded_by, "
                                          "created_at, is_approved) VALUES (?, '2026-03-01', ?, '', 1, 't', 1)"_s,
                                          {rice, i + 1});
        });
        window_ = new QWidget;
        auto *layout = new QVBoxLayout(window_);
        // Built here and not by openSection(), so that the tester is in place before the window is
        // shown and sees the rows arrive.
        auto *section = new DemandSection;
        layout->addWidget(section);
        QAbstractItemModelTester tester(section->logModel());
        window_->show();
        QTRY_VERIFY_WITH_TIMEOUT(Providers::demand().isLoaded(), Wait);
        auto *model = section->logModel();
        QCOMPARE(model->rowCount(), total);
        // Newest first: the highest id, the last written, on top.
        QCOMPARE(cell(model, 0, DemandLogModel::Quantity), u"%1 kg"_s.arg(total));
        QCOMPARE(cell(model, total - 1, DemandLogModel::Quantity), u"1 kg"_s);
        const qint64 top = model->entryAt(0).id;
        // Runs the event loop until the coroutine has finished, so the model can be checked right
        // after without polling.
        QCoro::waitFor(Providers::demand().deleteDemand(top));
        QCOMPARE(model->rowCount(), total - 1);
        // One row was deleted, so total - 1 are left and the last index is total - 2: the entry
        // with quantity 1.
        const qint64 last = model->entryAt(total - 2).id;
        QCoro::waitFor(Providers::demand().markAsConverted({last}));
        QCOMPARE(cell(model, total - 2, DemandLogModel::Status), u"Converted"_s);
        // The deleted and the converted entry are both missing from the grid, which leaves total -
        // 2.
        QCOMPARE(section->consolidatedView()->grid().entryIds.size(), total - 2);
    }

    // The Demand Log shows where the keyboard is: the current row is selected when the table
    // takes the focus, and after a row goes the row that takes its place is.
    void logShowsTheCurrentRow()
    {
        const qint64 rice = TempStore::sync([] { return StockFixture::item(u"Rice"_s, u"kg"_s); });
        // Three different days, so the newest, day 3, is on top and day 2 is in the middle.
        for (int day = 1; day <= 3; ++day)
            entry(rice, day, std::nullopt, false, false, u"2026-03-0%1"_s.arg(day));
        auto *section = openSection();
        section->tabs()->setCurrentIndex(DemandSection::DemandLogTab);
        auto *table = section->logTable();
        window_->activateWindow();
        // A widget gets the real keyboard focus only in an active window, so this comes before
        // setFocus().
        QVERIFY(QTest::qWaitForWindowActive(window_));
        table->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(table->hasFocus());
        QVERIFY(table->currentIndex().isValid());
        // The empty braces stand for the root index, as the rows of a table have no parent.
        QVERIFY(table->selectionModel()->isRowSelected(table->currentIndex().row(), {}));
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentIndex().row(), 1);
        // The current row itself is removed. The row below moves up to index 1 and must be both
        // current and selected, so the keyboard keeps its place.
        const qint64 middle = section->logModel()->entryAt(1).id;
        QCoro::waitFor(Providers::demand().deleteDemand(middle));
        QCOMPARE(section->logModel()->rowCount(), 2);
        QCOMPARE(table->currentIndex().row(), 1);
        QVERIFY(table->selectionModel()->isRowSelected(1, {}));
    }

    void logRowsAndDelete()
    {
        const qint64 rice = TempStore::sync([] { return StockFixture::item(u"Rice"_s, u"kg"_s); });
        const qint64 asha = buyer(u"ASHA"_s);
        // Written first but dated later than the next entry, so it is row 0: the date decides the
        // order before the id does.
        entry(rice, 2.5, asha, false, false, u"2026-03-05"_s);
        entry(rice, 1, std::nullopt, true, true, u"2026-03-01"_s);
        auto *section = openSection();
        auto *model = section->logModel();
        QAbstractItemModelTester tester(model);
        QCOMPARE(cell(model, 0, DemandLogModel::Date), u"05 Mar 2026"_s);
        QCOMPARE(cell(model, 0, DemandLogModel::Buyer), u"ASHA"_s);
        QCOMPARE(cell(model, 0, DemandLogModel::Quantity), u"2.50 kg"_s);
        QCOMPARE(cell(model, 0, DemandLogModel::RecordedBy), u"owner"_s);
        QCOMPARE(cell(model, 0, DemandLogModel::Status), u"Unapproved"_s);
        QCOMPARE(cell(model, 1, DemandLogModel::Buyer), u"—"_s);
        QCOMPARE(cell(model, 1, DemandLogModel::Status), u"Converted"_s);
        // No open demand: Print is disabled and the grid shows its empty message.
        auto *print = section->findChild<BusyButton *>(u"printDemandButton"_s);
        // One entry is not approved and the other is already converted, so neither counts as open
        // demand, although the log has two rows.
        QVERIFY(!print->isEnabled());
        QVERIFY(!section->consolidatedView()->hasOpenDemand());

        section->tabs()->setCurrentIndex(DemandSection::DemandLogTab);
        // Printing belongs to the grid, so the button is hidden on the log tab and not just
        // disabled.
        QVERIFY(print->isHidden());
        QVERIFY(StockUi::clickRowAction(section->logTable(), 0, DemandLogModel::Actions, DemandLogModel::DeleteAction));
        auto confirm = waitDialog<QDialog>(u"confirmDialog"_s);
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel *>(u"confirmMessage"_s)->text(),
                 u"Delete demand for \"Rice\" by ASHA on 05 Mar 2026?"_s);
        confirm->findChild<QPushButton *>(u"confirmButton"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, Wait);
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log"_s), 1);

        // Approving from the row puts it into the grid and enables Print.
        const qint64 open = entry(rice, 4, std::nullopt, false);
        // The new entry was written directly into the store, so the providers are reset and a new
        // section loads it. Signing in as another user makes the later check of approved_by mean
        // something: it must be boss, not the owner with id 1.
        Providers::reset();
        StockUi::signIn(u"boss"_s, u"admin"_s);
        // openSection() stores a new window in window_, so the old one has to go first.
        delete window_;
        window_ = nullptr;
        section = openSection();
        section->tabs()->setCurrentIndex(DemandSection::DemandLogTab);
        // Row 0 is the new entry: it shares its date with the converted one, and the higher id
        // comes first.
        QVERIFY(StockUi::clickRowAction(section->logTable(), 0, DemandLogModel::Actions, DemandLogModel::ApproveAction));
        QTRY_COMPARE_WITH_TIMEOUT(cell(section->logModel(), 0, DemandLogModel::Status), u"Approved"_s, Wait);
        QCOMPARE(text(u"SELECT approved_by FROM demand_log WHERE id = %1"_s.arg(open)).toLongLong(),
                 Providers::auth().currentUser()->id);
        section->tabs()->setCurrentIndex(DemandSection::DemandViewTab);
        QVERIFY(section->findChild<BusyButton *>(u"printDemandButton"_s)->isEnabled());
        QCOMPARE(section->consolidatedView()->tableCount(), 1);
    }

    // The icons drawn in the theme's colours take the new ones at once on a switch.
    void iconsFollowTheThemeSwitch()
    {
        const qint64 rice = TempStore::sync([] { return StockFixture::item(u"Rice"_s, u"kg"_s); });
        entry(rice, 2, std::nullopt, true);
        auto *section = openSection();
        section->tabs()->setCurrentIndex(DemandSection::DemandLogTab);
        auto *table = section->logTable();
        auto *delegate = qobject_cast<RowActionsDelegate *>(table->itemDelegateForColumn(DemandLogModel::Actions));
        QVERIFY(delegate);
        const QModelIndex actions = table->model()->index(0, DemandLogModel::Actions);
        // The row's buttons are painted by the delegate and are not widgets, so the area of the
        // Convert button is cut out of the table's viewport and its colours are examined.
        const auto convertIcon = [&] {
            const QRect button =
                delegate->actionRect(table->visualRect(actions), actions, DemandLogModel::ConvertAction);
            return table->viewport()->grab(button).toImage();
        };
        QTRY_VERIFY(StockUi::inked(convertIcon(), AppTheme::light().primary));

        QVERIFY(StockUi::clickRowAction(table, 0, DemandLogModel::Actions, DemandLogModel::ConvertAction));
        auto dialog = waitDialog<ConvertToPurchaseDialog>(u"convertToPurchaseDialog"_s);
        QVERIFY(dialog);
        auto *person = dialog->findChild<QLabel *>(u"convertBuyerIcon"_s);
        QVERIFY(StockUi::inked(person->pixmap().toImage(), AppTheme::light().primary));
        // This form is never shown, so the check also covers an icon in a dialog that is not on
        // screen when the theme changes. It has to be deleted by hand below.
        auto *form = new DemandLogFormDialog(section);
        auto *calendar = form->findChild<QLabel *>(u"demandDateIcon"_s);
        QVERIFY(StockUi::inked(calendar->pixmap().toImage(), AppTheme::light().primary));

        AppTheme::apply(*qApp, true);
        QTRY_VERIFY(StockUi::inked(person->pixmap().toImage(), AppTheme::dark().primary));
        QTRY_VERIFY(StockUi::inked(calendar->pixmap().toImage(), AppTheme::dark().primary));
        QTRY_VERIFY(StockUi::inked(convertIcon(), AppTheme::dark().primary));
        delete form;
        dialog->close();
    }

    // --- conversion

    void conversionPrefillsAndChecks()
    {
        const qint64 rice = TempStore::sync([] { return StockFixture::item(u"Rice"_s, u"kg"_s); });
        const qint64 salt = TempStore::sync([] { return StockFixture::item(u"Salt"_s, u"Nos"_s); });
        TempStore::sync([rice] {
            // This lot has the later date but is written first. The lot below, dated a year
            // earlier, is written last, and its 41.257 is the price offered, rounded to 41.26. The
            // order of writing decides, not the purchase date.
            StockFixture::purchase(rice, 10, 40.0, u"2026-02-01"_s);
            StockFixture::purchase(rice, 10, 41.257, u"2025-01-01"_s);
        });
        // Opened without a section: the lines are passed in directly, Rice and Salt, in the order
        // of the fields 0 and 1.
        auto *dialog = new ConvertToPurchaseDialog(nullptr, u"All Buyers"_s,
                                                   {{rice, u"Rice"_s, u"kg"_s, 2.5}, {salt, u"Salt"_s, u"Nos"_s, 3}}, {});
        dialog->open();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), Wait);
        QCOMPARE(dialog->quantityField(0)->text(), u"2.50"_s);
        QCOMPARE(dialog->quantityField(1)->text(), u"3"_s);
        QCOMPARE(dialog->priceField(0)->text(), u"41.26"_s);
        // Salt was never bought, so there is no price to offer and the field starts at 0.00.
        QCOMPARE(dialog->priceField(1)->text(), u"0.00"_s);

        // A zero quantity or an empty price refuses the whole conversion, naming the line.
        dialog->quantityField(1)->setText(u"0"_s);
        dialog->findChild<BusyButton *>(u"convertButton"_s)->click();
        // Rice is valid, but one bad line stops the conversion of both.
        QCOMPARE(currentMessage(dialog), u"Invalid qty or price for \"Salt\""_s);
        dialog->quantityField(1)->setText(u"3"_s);
        dialog->priceField(0)->clear();
        dialog->findChild<BusyButton *>(u"convertButton"_s)->click();
        QCOMPARE(currentMessage(dialog), u"Invalid qty or price for \"Rice\""_s);
        // The two purchases are the seeded ones, so the refused attempts have added none.
        QCOMPARE(count(u"SELECT COUNT(*) FROM purchases"_s), 2);
        dialog->close();
    }

    void convertOneEntryWithoutBuyer()
    {
        const qint64 rice = TempStore::sync([] { return StockFixture::item(u"Rice"_s, u"kg"_s); });
        entry(rice, 2, std::nullopt, true);
        auto *section = openSection();
        section->tabs()->setCurrentIndex(DemandSection::DemandLogTab);
        QVERIFY(StockUi::clickRowAction(section->logTable(), 0, DemandLogModel::Actions, DemandLogModel::ConvertAction));
        auto dialog = waitDialog<ConvertToPurchaseDialog>(u"convertToPurchaseDialog"_s);
        QVERIFY(dialog);
        QVERIFY(!dialog->isDismissible());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), Wait);
        // Only the price is typed. The quantity 2 found in the purchase below is the one filled in
        // from the entry.
        dialog->priceField(0)->setText(u"38"_s);
        dialog->findChild<BusyButton *>(u"convertButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), Wait);
        // The entry has no buyer, so the supplier is stored as an empty text. Convert All writes
        // "All Buyers" instead.
        QCOMPARE(count(u"SELECT COUNT(*) FROM purchases WHERE supplier = '' AND purchase_price = 38 AND quantity = 2 "
                       "AND notes = 'Converted from demand'"_s),
                 1);
        QCOMPARE(cell(section->logModel(), 0, DemandLogModel::Status), u"Converted"_s);
    }

    void convertAllEmptiesTheGrid()
    {
        const qint64 rice = TempStore::sync([] { return StockFixture::item(u"Rice"_s, u"kg"_s); });
        const qint64 oil = TempStore::sync([] { return StockFixture::item(u"Oil"_s, u"lt"_s); });
        const qint64 asha = buyer(u"ASHA"_s);
        entry(rice, 2, asha, true);
        entry(rice, 1.5, std::nullopt, true);
        entry(oil, 4, asha, true);
        // Not approved, so it must stay out of the sum: Oil is offered with 4 and not 13. Rice
        // adds up over both of its entries, 2 + 1.5 = 3.50, whoever ordered it.
        entry(oil, 9, asha, false);
        auto *section = openSection();
        section->consolidatedView()->convertAllButton()->click();
        auto dialog = waitDialog<ConvertToPurchaseDialog>(u"convertToPurchaseDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), Wait);
        QCOMPARE(dialog->findChild<QLabel *>(u"convertBuyerLabel"_s)->text(), u"All Buyers"_s);
        // One line per item, by name, with the summed open demand.
        QCOMPARE(dialog->quantityField(0)->text(), u"4"_s);   // Oil
        QCOMPARE(dialog->quantityField(1)->text(), u"3.50"_s); // Rice
        dialog->priceField(0)->setText(u"120"_s);
        dialog->priceField(1)->setText(u"40"_s);
        dialog->findChild<BusyButton *>(u"convertButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), Wait);
        // There is one purchase for each item, while the three entries behind them are marked as
        // converted.
        QCOMPARE(count(u"SELECT COUNT(*) FROM purchases WHERE supplier = 'All Buyers'"_s), 2);
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log WHERE is_converted = 1"_s), 3);
        QVERIFY(!section->consolidatedView()->hasOpenDemand());
        QVERIFY(!section->findChild<BusyButton *>(u"printDemandButton"_s)->isEnabled());
        int converted = 0;
        // Counts the status texts in the model, where each match adds 1, to see that the screen
        // follows the store without a reload.
        for (int row = 0; row < section->logModel()->rowCount(); ++row)
            converted += cell(section->logModel(), row, DemandLogModel::Status) == u"Converted"_s;
        QCOMPARE(converted, 3);
    }

    void failedConversionWritesNothing()
    {
        const qint64 rice = TempStore::sync([] { return StockFixture::item(u"Rice"_s, u"kg"_s); });
        const qint64 first = entry(rice, 2, std::nullopt, true);
        const qint64 second = entry(rice, 3, std::nullopt, true);
        auto *section = openSection();
        section->consolidatedView()->convertAllButton()->click();
        auto dialog = waitDialog<ConvertToPurchaseDialog>(u"convertToPurchaseDialog"_s);
        QVERIFY(dialog);
        // The dialog must have finished loading before the entry is deleted, so that it goes on
        // with an entry that no longer exists.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), Wait);
        // Another window deleted one of the entries meanwhile: the lots are written first, then
        // the marking fails.
        TempStore::sync([second] { TempStore::db().rawDelete(u"DELETE FROM demand_log WHERE id = ?"_s, {second}); });
        // The price is left at the 0.00 that an item without purchases gets. This passes the
        // dialog's own check, which refuses an empty price, so the failure comes from the store.
        dialog->findChild<BusyButton *>(u"convertButton"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(currentMessage(dialog).startsWith(u"Error: "_s), Wait);
        QVERIFY(dialog->isVisible());
        // After the failure the dialog must be usable again: not busy, and with Cancel enabled, so
        // that it can be left.
        QVERIFY(!dialog->findChild<BusyButton *>(u"convertButton"_s)->isBusy());
        QVERIFY(dialog->findChild<QPushButton *>(u"convertCancelButton"_s)->isEnabled());
        // The purchases were written before the marking failed, so finding none shows that both
        // steps are undone together. The entry that still exists is not marked either.
        QCOMPARE(count(u"SELECT COUNT(*) FROM purchases"_s), 0);
        QCOMPARE(count(u"SELECT is_converted FROM demand_log WHERE id = %1"_s.arg(first)), 0);
    }

    // --- loading

    // The grid is shown once the whole log is in, never "empty" or a part of it meanwhile, and
    // a reload (as after a restore) brings the whole log back, not its first screen.
    void gridIsWholeAcrossReloads()
    {
        // More rows than the first screen holds, so there is a moment when only a part of the log
        // has been read.
        const int total = Providers::FirstScreenRows + 12;
        TempStore::sync([&] {
            const qint64 rice = StockFixture::item(u"Rice"_s, u"kg"_s);
            const qint64 oil = StockFixture::item(u"Oil"_s, u"l"_s);
            for (int i = 0; i < total; ++i)
                TempStore::db().rawInsert(
                    u"INSERT INTO demand_log (item_id, demand_date, quantity, notes, recorded_by, created_at, "
                    "is_approved, approved_by) VALUES (?, '2026-03-01', 1, '', 1, 't', 1, 1)"_s,
                    {i % 2 ? rice : oil});
        });
        window_ = new QWidget;
        window_->resize(1200, 800);
        auto *layout = new QVBoxLayout(window_);
        auto *section = new DemandSection;
        layout->addWidget(section);
        ConsolidatedDemandView *view = section->consolidatedView();
        QStringList wrong;
        int pendingSeen = 0;
        // Called on each change of the provider. The view must either say that it is pending or
        // show the whole grid; a grid of another size is noted with its size, so that a failure
        // tells what was seen.
        const auto look = [&] {
            if (view->isPending())
                ++pendingSeen;
            else if (view->grid().entryIds.size() != total)
                wrong << u"a grid of %1"_s.arg(view->grid().entryIds.size());
        };
        look();
        // After the section's own redraw.
        connect(&Providers::demand(), &DemandProvider::changed, view, look);
        window_->show();
        QTRY_VERIFY_WITH_TIMEOUT(Providers::demand().isLoaded() && !Providers::demand().isLoading(), Wait);
        QCOMPARE(wrong, QStringList());
        // Without this the empty list of wrong grids could also mean that the pending state was
        // never looked at.
        QVERIFY(pendingSeen > 0);
        QCOMPARE(view->grid().entryIds.size(), total);

        // Starts the count again, so the reload has to show its own pending state and cannot pass
        // on the one seen in the first load.
        pendingSeen = 0;
        QCoro::waitFor(Providers::reloadLoaded());
        QCOMPARE(Providers::demand().demands().size(), total);
        QVERIFY(Providers::demand().isLoaded());
        QCOMPARE(wrong, QStringList());
        QVERIFY(pendingSeen > 0);
        QCOMPARE(view->grid().entryIds.size(), total);
        QCOMPARE(section->logModel()->rowCount(), total);
    }

    void pendingGridOffersNothing()
    {
        ConsolidatedDemandView view;
        // Before anything is known the view neither claims "empty" nor offers a grid.
        QVERIFY(view.isPending());
        // The view is never shown, so isVisible() would be false in any case. isVisibleTo() tells
        // whether the message would appear if the view were shown.
        QVERIFY(!view.findChild<QWidget *>(u"consolidatedEmpty"_s)->isVisibleTo(&view));
        view.setEntries({record(1, 7, u"Rice"_s, u"kg"_s, 2, u"ASHA"_s)});
        QVERIFY(!view.isPending());
        QVERIFY(view.hasOpenDemand());
        // Both calls of setPending() make the view pending. The argument chooses the text: with
        // true it says that the demand could not be read.
        view.setPending(false);
        QVERIFY(view.isPending());
        // The entry set above is still known to the test, but a pending view no longer offers it
        // for conversion.
        QVERIFY(!view.hasOpenDemand());
        view.setPending(true);
        QCOMPARE(view.findChild<QLabel *>(u"loadingStateText"_s)->text(), u"The demand could not be read."_s);
    }

    // --- keyboard

    void keyboardWalk()
    {
        TempStore::sync([] {
            // Names of two words: the blank must not open the drop-down's list.
            StockFixture::item(u"Basmati Rice"_s, u"kg"_s);
            StockFixture::item(u"Durum Wheat"_s, u"kg"_s);
        });
        installKeyboardAccess(*qApp); // as the app does at start
        // Both buyers are new: they are registered with the lines.
        auto *section = openSection();
        auto *record = section->findChild<QPushButton *>(u"recordDemandButton"_s);
        record->setFocus();
        QTest::keyClick(record, Qt::Key_Space);
        auto form = waitDialog<DemandLogFormDialog>(u"demandLogFormDialog"_s);
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(Providers::buyer().isLoaded(), Wait);
        // Logs one line with keys alone: item, Enter, quantity, Tab, buyer, Enter. It starts by
        // waiting for the focus in the item field, which also checks that adding a line brings the
        // keyboard back there.
        const auto logLine = [&](const QString &item, const QString &qty, const QString &buyerName) {
            // Typing a part of the name offers the items that contain it.
            auto *itemField = form->findChild<QComboBox *>(u"demandItemField"_s);
            QTRY_COMPARE(QApplication::focusWidget(), itemField);
            QTest::keyClicks(itemField, item);
            // Enter takes the name (from the open list, where the keys go while it is open) and
            // moves on to the quantity.
            QAbstractItemView *names = itemField->completer()->popup();
            // While the list of names is open it takes the keys, so Enter is sent to the list, and
            // otherwise to the field.
            QTest::keyClick(names->isVisible() ? static_cast<QWidget *>(names) : itemField, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget()->objectName(), u"demandQuantityField"_s);
            QTest::keyClicks(QApplication::focusWidget(), qty);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), u"demandBuyerField"_s);
            QTest::keyClicks(QApplication::focusWidget(), buyerName);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        // The checks below ask the application for its focus widget, which exists only while one
        // of its windows is active.
        form->activateWindow();
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->objectName() == u"demandItemField"_s);
        logLine(u"rice"_s, u"2"_s, u"ASHA"_s);
        QTRY_COMPARE(form->lineCount(), 1);
        logLine(u"wheat"_s, u"3"_s, u"ASHA"_s);
        logLine(u"Basmati Rice"_s, u"1.5"_s, u"KIRAN"_s);
        QTRY_COMPARE(form->lineCount(), 3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!form || !form->isVisible(), Wait);
        QCOMPARE(Providers::demand().demands().size(), 3);

        // To the log with the arrows of the tab bar, then approve every row from the keyboard.
        section->window()->activateWindow();
        // The form has just closed, and the section's window must be active again before the tab
        // bar can take the keyboard.
        QTRY_COMPARE(QApplication::activeWindow(), section->window());
        section->tabs()->setFocus();
        QTest::keyClick(section->tabs(), Qt::Key_Right);
        QCOMPARE(section->tabs()->currentIndex(), int(DemandSection::DemandLogTab));
        auto *table = section->logTable();
        table->setFocus();
        for (int row = 0; row < 3; ++row) {
            table->setCurrentIndex(table->model()->index(row, 0));
            QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
            // Waits for each approval before the next key, so that the steps do not overlap. The
            // row number stays valid because approving does not move a row.
            QTRY_COMPARE_WITH_TIMEOUT(cell(section->logModel(), row, DemandLogModel::Status), u"Approved"_s, Wait);
            if (row < 2)
                QTest::keyClick(table, Qt::Key_Down);
        }

        // Back to the grid; Convert All from the keyboard; Enter in a price converts.
        section->tabs()->setFocus();
        QTest::keyClick(section->tabs(), Qt::Key_Left);
        auto *convertAll = section->consolidatedView()->convertAllButton();
        convertAll->setFocus();
        QTest::keyClick(convertAll, Qt::Key_Space);
        auto dialog = waitDialog<ConvertToPurchaseDialog>(u"convertToPurchaseDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), Wait);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->quantityField(0));
        // The lines are ordered by item name, so Basmati Rice is first. The search text "rice" and
        // the full name led to the same item, which adds up to 2 + 1.5 = 3.50.
        QCOMPARE(dialog->quantityField(0)->text(), u"3.50"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), u"40"_s);
        // Enter in a price field converts the whole dialog, including Durum Wheat, whose price was
        // not touched.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), Wait);
        QCOMPARE(count(u"SELECT COUNT(*) FROM demand_log WHERE is_converted = 1"_s), 3);
        QCOMPARE(count(u"SELECT COUNT(*) FROM purchases"_s), 2);
        // ASHA was typed on two lines and KIRAN on one, which must make two buyers and not three.
        QCOMPARE(count(u"SELECT COUNT(*) FROM buyers"_s), 2);
        QVERIFY(!section->consolidatedView()->hasOpenDemand());
        // Only the rice was given a price of 40; the wheat purchase keeps the price it was offered
        // with, so one row matches.
        QCOMPARE(count(u"SELECT COUNT(*) FROM purchases WHERE supplier = 'All Buyers' AND purchase_price = 40"_s), 1);
    }
};

QTEST_MAIN(TstDemand)
#include "tst_demand.moc"
