#include "providers/catalog_provider.h"
#include "providers/document_build.h"
#include "providers/providers.h"
#include "providers/purchase_provider.h"
#include "providers/sale_provider.h"
#include "sections/purchases/purchase_dialogs.h"
#include "sections/purchases/purchase_models.h"
#include "sections/purchases/purchases_section.h"
#include "sections/purchases/suggested_view.h"
#include "services/purchase_service.h"
#include "services/sale_service.h"
#include "support/let_run.h"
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
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

using namespace Qt::StringLiterals;
namespace F = StockFixture;
using Steps = QList<QPair<QString, double>>;

class TestPurchases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void remainingAndArchive_data();
    void remainingAndArchive();
    void returnAndDamageAreAtomic_data();
    void returnAndDamageAreAtomic();
    void serviceRefusesMoreThanIsLeft_data();
    void serviceRefusesMoreThanIsLeft();
    void addPurchaseWhileShowingArchived();
    void firstScreenComesFirst();
    void lotsOfItemForSale();
    void consolidation();
    void remainingColour_data();
    void remainingColour();
    void actionsPerLotState();
    void returnValidation_data();
    void returnValidation();
    void damageValidation_data();
    void damageValidation();
    void datePickersAreLimited();
    void sectionViewsAndTabs();
    void purchaseFormSavesAndRecoversFromFailure();
    void expiryOffersTheItemsShelfLife();
    void returnDialogFilterAndFailure();
    void salesLog();
    void longPrintKeepsWindowTurningAndCancels();
    void suggestedCreatesTheTickedLinesOnce();
    void stockSettingsAreForAdmins();
    void saleChangesLotRowInPlace();

private:
    PurchasesSection *showSection();

    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
    qint64 user_ = 0;
};

void TestPurchases::initTestCase()
{
    AppTheme::apply(*qApp, false);
}

void TestPurchases::init()
{
    fixture_.setUp();
    user_ = StockUi::signIn(u"clerk"_s, u"shop_operator"_s);
}

void TestPurchases::cleanup()
{
    fixture_.tearDown(window_);
}

PurchasesSection *TestPurchases::showSection()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(1200, 700);
    auto *section = new PurchasesSection(window_.get());
    section->resize(window_->size());
    window_->show();
    waitOrEnd([] { return Providers::purchase().isLoaded(); }, 5000, "Providers::purchase().isLoaded()");
    for (QAbstractItemModel *m : std::initializer_list<QAbstractItemModel *>{
             section->lotModel(), section->consolidatedModel(), section->returnModel()})
        new QAbstractItemModelTester(m, QAbstractItemModelTester::FailureReportingMode::QtTest, section);
    return section;
}

namespace {
Purchase lotById(qint64 id)
{
    for (bool archived : {false, true})
        for (const Purchase &p :
             TempStore::sync([archived] { return PurchaseService::instance().getPurchases(archived); }))
            if (p.id == id)
                return p;
    return {};
}
} // namespace

// Each case: a lot, sales straight into the store, then damage/return steps through the service.
void TestPurchases::remainingAndArchive_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("sold");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<bool>("archived");

    QTest::newRow("10 = 4 + 3 + 3, return last")
        << 10.0 << 4.0 << Steps{{u"damage"_s, 3}, {u"return"_s, 3}} << 0.0 << true;
    QTest::newRow("10 = 4 + 3 + 3, damage last")
        << 10.0 << 4.0 << Steps{{u"return"_s, 3}, {u"damage"_s, 3}} << 0.0 << true;
    QTest::newRow("stock left stays open") << 10.0 << 4.0 << Steps{{u"damage"_s, 3}} << 3.0 << false;
    QTest::newRow("oversold clamps to 0") << 5.0 << 6.0 << Steps{} << 0.0 << false;
    QTest::newRow("1.99995 left, all returned") << 3.99995 << 2.0 << Steps{{u"return"_s, 1.99995}} << 0.0 << true;
    QTest::newRow("decimal residue counts as used up") << 1.0 << 0.7 << Steps{{u"return"_s, 0.3}} << 0.0 << true;
    QTest::newRow("damage on a missing lot is ignored")
        << 10.0 << 0.0 << Steps{{u"damage-missing"_s, 3}} << 10.0 << false;
}

void TestPurchases::remainingAndArchive()
{
    QFETCH(double, quantity);
    QFETCH(double, sold);
    QFETCH(Steps, steps);
    QFETCH(double, remaining);
    QFETCH(bool, archived);

    const qint64 userId = user_;
    const qint64 lot = TempStore::sync([&] {
        const qint64 item = F::item(u"Rice"_s, u"kg"_s);
        const qint64 id = F::purchase(item, quantity, 10.0, u"2025-03-01"_s, 0.0, false, userId);
        if (sold > 0)
            F::sale(item, sold, id, u"2025-03-02"_s, userId);
        for (const auto &[kind, qty] : steps) {
            if (kind == u"damage"_s)
                PurchaseService::instance().reportLoss(id, qty);
            else if (kind == u"damage-missing"_s)
                PurchaseService::instance().reportLoss(id + 1000, qty);
            else
                PurchaseService::instance().addReturn(item, id, u"torn bags"_s, u"2025-03-03"_s, userId, qty);
        }
        return id;
    });
    const Purchase p = lotById(lot);
    QCOMPARE(p.id, lot);
    QVERIFY(qAbs(p.remainingQty() - remaining) < 1e-9);
    QVERIFY(p.remainingQty() >= 0);
    QCOMPARE(p.isArchived, archived);
}

void TestPurchases::returnAndDamageAreAtomic_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("return") << u"return"_s;
    QTest::newRow("damage") << u"damage"_s;
}

void TestPurchases::returnAndDamageAreAtomic()
{
    QFETCH(QString, kind);
    const qint64 userId = user_;
    const auto created = TempStore::sync([&] {
        const qint64 i = F::item(u"Rice"_s);
        const qint64 l = F::purchase(i, 2, 10, u"2025-03-01"_s, 0, false, userId);
        // The archive step fails: the write before it must not stay.
        TempStore::db().execute(u"CREATE TRIGGER no_archive BEFORE UPDATE OF is_archived ON purchases "
                                "BEGIN SELECT RAISE(ABORT, 'archive refused'); END"_s);
        return std::pair{i, l};
    });
    const qint64 item = created.first, lot = created.second;
    bool failed = false;
    try {
        TempStore::sync([&] {
            if (kind == u"return"_s)
                PurchaseService::instance().addReturn(item, lot, {}, u"2025-03-02"_s, userId, 2);
            else
                PurchaseService::instance().reportLoss(lot, 2);
        });
    } catch (const StoreError &e) {
        failed = e.message().contains(u"archive refused"_s);
    }
    QVERIFY(failed);
    const Purchase p = lotById(lot);
    QCOMPARE(p.returnQty, 0.0);
    QCOMPARE(p.lossQty, 0.0);
    QCOMPARE(p.isArchived, false);
}

void TestPurchases::serviceRefusesMoreThanIsLeft_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("message");
    // The lot: 10 bought, 3 sold, 2 damaged, 1 returned: 4 left.
    QTest::newRow("return over what is left") << u"return"_s << 4.5 << u"Cannot exceed remaining (4)"_s;
    QTest::newRow("damage over what is left") << u"damage"_s << 5.0 << u"Cannot exceed remaining (4)"_s;
    QTest::newRow("return of nothing") << u"return"_s << 0.0 << u"Enter a valid quantity"_s;
    QTest::newRow("negative damage") << u"damage"_s << -1.0 << u"Enter a valid quantity"_s;
}

void TestPurchases::serviceRefusesMoreThanIsLeft()
{
    QFETCH(QString, kind);
    QFETCH(double, quantity);
    QFETCH(QString, message);
    const qint64 userId = user_;
    const auto created = TempStore::sync([&] {
        const qint64 i = F::item(u"Rice"_s);
        const qint64 l = F::purchase(i, 10, 10, u"2025-03-01"_s, 2, false, userId);
        F::sale(i, 3, l, u"2025-03-02"_s, userId);
        F::returnRow(l, i, 1, u"2025-03-03"_s, userId);
        return std::pair{i, l};
    });
    const qint64 item = created.first, lot = created.second;
    QString refused;
    try {
        TempStore::sync([&] {
            if (kind == u"return"_s)
                PurchaseService::instance().addReturn(item, lot, {}, u"2025-03-04"_s, userId, quantity);
            else
                PurchaseService::instance().reportLoss(lot, quantity);
        });
    } catch (const StoreError &e) {
        refused = e.message();
    }
    QCOMPARE(refused, message);
    const Purchase p = lotById(lot);
    QCOMPARE(p.returnQty, 1.0);
    QCOMPARE(p.lossQty, 2.0);
    QCOMPARE(p.remainingQty(), 4.0);
    QCOMPARE(TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM purchase_returns"_s).toInt(); }),
             1);

    // Exactly what is left is accepted and archives the lot.
    TempStore::sync([&] {
        if (kind == u"return"_s)
            PurchaseService::instance().addReturn(item, lot, {}, u"2025-03-04"_s, userId, 4);
        else
            PurchaseService::instance().reportLoss(lot, 4);
    });
    QVERIFY(lotById(lot).isArchived);
}

// A long list shows its newest lots first; the rest follows, and only the whole list is
// totalled, printed or exported.
void TestPurchases::firstScreenComesFirst()
{
    constexpr int Lots = PurchaseProvider::FirstScreenRows + 30;
    const qint64 userId = user_;
    TempStore::sync([userId] {
        const qint64 i = F::item(u"Rice"_s);
        for (int n = 0; n < Lots; ++n)
            F::purchase(i, 1, 10, QDate(2025, 1, 1).addDays(n).toString(Qt::ISODate), 0, false, userId);
    });
    const auto &provider = Providers::purchase();
    window_ = std::make_unique<QWidget>();
    auto *section = new PurchasesSection(window_.get());
    auto *print = section->findChild<BusyButton *>(u"printPurchasesButton"_s);
    auto *exportButton = section->findChild<QPushButton *>(u"exportCsvButton"_s);
    // Connected after the section: each entry is what the consolidated view shows after a change.
    QList<std::tuple<int, bool, bool>> seen; // rows, whole, print or export enabled
    connect(&provider, &PurchaseProvider::changed, section, [&] {
        seen.append({section->consolidatedModel()->rowCount(), provider.isLoaded(),
                     print->isEnabled() || exportButton->isEnabled()});
    });
    window_->show();
    QTRY_VERIFY(provider.isLoaded() && provider.purchases().size() == Lots);
    // The load starting shows nothing yet.
    while (!seen.isEmpty() && std::get<0>(seen.first()) == 0)
        seen.removeFirst();
    QVERIFY(seen.size() >= 2);
    // One lot a day: the first screen's oldest day may lack lots, so it waits with the total.
    QCOMPARE(seen.first(), std::tuple(PurchaseProvider::FirstScreenRows - 1, false, false));
    QCOMPARE(seen.last(), std::tuple(Lots + 1, true, true));
    QCOMPARE(provider.purchases().first().purchaseDate, QDate(2025, 1, 1).addDays(Lots - 1).toString(Qt::ISODate));
    section->findChild<QPushButton *>(u"byLotButton"_s)->click();
    QCOMPARE(section->lotModel()->rowCount(), Lots);
}

void TestPurchases::addPurchaseWhileShowingArchived()
{
    const qint64 userId = user_;
    const qint64 item = TempStore::sync([&] {
        const qint64 i = F::item(u"Rice"_s);
        F::purchase(i, 5, 10, u"2025-03-01"_s, 5, /*archived=*/true, userId);
        F::purchase(i, 5, 10, u"2025-03-05"_s, 0, false, userId);
        return i;
    });
    auto &provider = Providers::purchase();
    bool done = false;
    letRun([](bool &flag, qint64 itemId) -> QCoro::Task<> {
        auto &p = Providers::purchase();
        auto show = p.setShowArchived(true);
        co_await show;
        const QString none, date = u"2025-03-09"_s;
        auto add = p.addPurchase(itemId, none, date, none, 12.0, 4.0);
        co_await add;
        auto hide = p.setShowArchived(false);
        co_await hide;
        // A back-dated purchase stands first until the next load.
        const QString early = u"2024-01-01"_s;
        auto back = p.addPurchase(itemId, none, early, none, 12.0, 1.0);
        co_await back;
        flag = true;
    }(done, item));
    QTRY_VERIFY(done);
    QCOMPARE(provider.purchases().size(), 3);
    QCOMPARE(provider.purchases().first().purchaseDate, u"2024-01-01"_s);
    QCOMPARE(provider.purchases().at(1).purchaseDate, u"2025-03-09"_s);
    QCOMPARE(provider.purchases().first().itemName, u"Rice"_s);

    // Out of date order, the new lot is marked as new; a load sorts it in and drops the mark.
    PurchasesSection *section = showSection();
    section->findChild<QPushButton *>(u"byLotButton"_s)->click();
    LotTableModel *lots = section->lotModel();
    QTRY_COMPARE(lots->rowCount(), 3);
    QCOMPARE(lots->index(0, LotTableModel::Item).data().toString(), u"Rice  · New"_s);
    QVERIFY(lots->index(0, LotTableModel::Total).data(Qt::BackgroundRole).isValid());
    QCOMPARE(lots->index(1, LotTableModel::Item).data().toString(), u"Rice"_s);
    QVERIFY(!lots->index(1, LotTableModel::Total).data(Qt::BackgroundRole).isValid());
    letRun(provider.load());
    QTRY_COMPARE(lots->lotAt(0).purchaseDate, u"2025-03-09"_s);
    for (int row = 0; row < lots->rowCount(); ++row)
        QCOMPARE(lots->index(row, LotTableModel::Item).data().toString(), u"Rice"_s);
}

void TestPurchases::lotsOfItemForSale()
{
    const qint64 userId = user_;
    const auto created = TempStore::sync([&] {
        const qint64 i = F::item(u"Rice"_s);
        const qint64 a = F::purchase(i, 5, 10, u"2025-03-01"_s, 0, false, userId);
        const qint64 b = F::purchase(i, 5, 10, u"2025-03-03"_s, 0, false, userId);
        const qint64 c = F::purchase(i, 5, 10, u"2025-03-03"_s, 0, false, userId);
        F::purchase(i, 5, 10, u"2025-03-04"_s, 0, /*archived=*/true, userId);
        const qint64 used = F::purchase(i, 5, 10, u"2025-03-05"_s, 2, false, userId);
        F::sale(i, 3, used, u"2025-03-06"_s, userId);
        // No expiry dates: the oldest first, in the order recorded within a day.
        return std::pair{i, QList<qint64>{a, b, c}};
    });
    const qint64 item = created.first;
    const QList<qint64> lots = created.second;
    const auto found =
        TempStore::sync([item] { return PurchaseService::instance().getLotsWithRemainingForItem(item); });
    QList<qint64> ids;
    for (const PurchaseLot &l : found)
        ids << l.id;
    QCOMPARE(ids, lots);
    const auto none = TempStore::sync([] { return PurchaseService::instance().getLotsWithRemainingForItem(999); });
    QVERIFY(none.isEmpty());
}

void TestPurchases::consolidation()
{
    auto lot = [](QString date, qint64 item, QString name, double qty, double price, double sold) {
        Purchase p;
        p.purchaseDate = date;
        p.itemId = item;
        p.itemName = name;
        p.itemUnit = u"kg"_s;
        p.quantity = qty;
        p.purchasePrice = price;
        p.soldQty = sold;
        return p;
    };
    const QList<Purchase> lots{lot(u"2025-03-01"_s, 2, u"Banana"_s, 4, 2, 0),
                               lot(u"2025-03-01"_s, 1, u"Apple"_s, 10, 3, 12), // oversold: adds 0, not -2
                               lot(u"2025-03-02"_s, 2, u"Banana"_s, 1, 5, 0),
                               lot(u"2025-03-01"_s, 1, u"Apple"_s, 5, 4, 1),
                               lot(u"2025-03-01"_s, 3, u"apple"_s, 1, 1, 0)};
    QStringList rows;
    for (const ConsolidatedRow &r : consolidate(lots))
        rows << u"%1 %2 %3 %4 %5"_s.arg(r.purchaseDate, r.itemName)
                    .arg(r.purchasedQty)
                    .arg(r.remainingQty)
                    .arg(r.totalValue);
    QCOMPARE(rows, (QStringList{u"2025-03-02 Banana 1 1 5"_s, u"2025-03-01 Apple 15 4 50"_s,
                                u"2025-03-01 Banana 4 4 8"_s, u"2025-03-01 apple 1 1 1"_s}));

    ConsolidatedModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setLots(lots);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.index(4, ConsolidatedModel::Date).data().toString(), u"TOTAL"_s);
    QCOMPARE(model.index(4, ConsolidatedModel::PurchasedQty).data().toString(), u"21"_s);
    QCOMPARE(model.index(4, ConsolidatedModel::TotalValue).data().toString(), u"₹64.00"_s);
    QCOMPARE(model.index(0, ConsolidatedModel::Date).data().toString(), u"02 Mar 2025"_s);
    model.setLots({});
    QCOMPARE(model.rowCount(), 0);
}

void TestPurchases::remainingColour_data()
{
    QTest::addColumn<double>("remaining");
    QTest::addColumn<bool>("archived");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("more than half") << 5.1 << false << StatusColors::Green;
    QTest::newRow("exactly half is orange") << 5.0 << false << StatusColors::Orange;
    QTest::newRow("just above 0.15") << 1.6 << false << StatusColors::Orange;
    QTest::newRow("exactly 0.15 is red") << 1.5 << false << StatusColors::Red;
    QTest::newRow("used up, still open") << 0.0 << false << StatusColors::Red;
    QTest::newRow("archived is muted") << 0.0 << true << AppTheme::current().onSurfaceVariant;
}

void TestPurchases::remainingColour()
{
    QFETCH(double, remaining);
    QFETCH(bool, archived);
    QFETCH(QColor, colour);
    Purchase p;
    p.quantity = 10;
    p.soldQty = 10 - remaining;
    p.isArchived = archived;
    QCOMPARE(remainingColor(p), colour);
}

void TestPurchases::actionsPerLotState()
{
    Purchase open;
    open.quantity = 5;
    open.soldQty = 2;
    Purchase usedUp = open;
    usedUp.soldQty = 5;
    LotTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto actions = [&](int row) {
        return model.index(row, LotTableModel::Actions).data(RowActionsDelegate::ActionsRole).value<QList<int>>();
    };
    model.setLots({open, usedUp}, false);
    QCOMPARE(actions(0), (QList<int>{LotTableModel::DamageAction, LotTableModel::ReturnAction,
                                     LotTableModel::ExpiryAction, LotTableModel::SalesLogAction}));
    QCOMPARE(actions(1), QList<int>{LotTableModel::SalesLogAction});
    QCOMPARE(model.index(0, LotTableModel::Damage).data().toString(), u"—"_s);
    model.setLots({open}, true);
    QCOMPARE(actions(0), QList<int>{LotTableModel::SalesLogAction});
}

void TestPurchases::returnValidation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<QString>("message");
    QTest::newRow("all of it") << u"3"_s << 3.0 << QString();
    QTest::newRow("within 0.0001") << u"3.00005"_s << 3.0 << QString();
    QTest::newRow("too much") << u"3.1"_s << 3.0 << u"Cannot exceed 3 kg"_s;
    QTest::newRow("fraction in message") << u"9"_s << 2.5 << u"Cannot exceed 2.50 kg"_s;
    QTest::newRow("zero") << u"0"_s << 3.0 << u"Must be > 0"_s;
    QTest::newRow("a lone point") << u"."_s << 3.0 << u"Must be > 0"_s;
    QTest::newRow("empty") << u" "_s << 3.0 << u"Required"_s;
}

void TestPurchases::returnValidation()
{
    QFETCH(QString, text);
    QFETCH(double, remaining);
    QFETCH(QString, message);
    QCOMPARE(RecordReturnDialog::validateQuantity(text, remaining, u"kg"_s), message);
}

void TestPurchases::damageValidation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("all of it") << u"3"_s << QString();
    QTest::newRow("no tolerance") << u"3.00005"_s << u"Cannot exceed remaining (3)"_s;
    QTest::newRow("zero") << u"0"_s << u"Enter a valid quantity"_s;
    QTest::newRow("negative") << u"-1"_s << u"Enter a valid quantity"_s;
    QTest::newRow("empty") << u""_s << u"Enter a valid quantity"_s;
    QTest::newRow("text") << u"two"_s << u"Enter a valid quantity"_s;
}

void TestPurchases::damageValidation()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(ReportLossDialog::validateQuantity(text, 3.0), message);
}

void TestPurchases::datePickersAreLimited()
{
    window_ = std::make_unique<QWidget>();
    window_->show();
    Purchase lot;
    lot.quantity = 3;
    auto *form = new PurchaseFormDialog(window_.get());
    auto *ret = new RecordReturnDialog(window_.get(), lot);
    for (QDateEdit *picker :
         {form->findChild<QDateEdit *>(u"purchaseDateField"_s), ret->findChild<QDateEdit *>(u"returnDateField"_s)}) {
        QVERIFY(picker);
        QCOMPARE(picker->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(picker->maximumDate(), QDate::currentDate());
        QCOMPARE(picker->date(), QDate::currentDate());
        picker->setDate(QDate::currentDate().addDays(1));
        QCOMPARE(picker->date(), QDate::currentDate());
    }
    QCOMPARE(form->findChild<QDateEdit *>(u"purchaseDateField"_s)->text(),
             QDate::currentDate().toString(u"dd MMM yyyy"_s));
    QCOMPARE(ret->findChild<QDateEdit *>(u"returnDateField"_s)->text(), QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    delete ret;

    // F4 opens the calendar, which ends at today; the arrows and Enter choose a day in it.
    form->open();
    auto *date = form->findChild<QDateEdit *>(u"purchaseDateField"_s);
    date->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(date->hasFocus());
    QTest::keyClick(date, Qt::Key_F4);
    QCalendarWidget *calendar = date->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->maximumDate(), QDate::currentDate());
    QTRY_VERIFY(calendar->findChild<QTableView *>()->hasFocus());
    QTest::keyClick(calendar->findChild<QTableView *>(), Qt::Key_Left);
    QTest::keyClick(calendar->findChild<QTableView *>(), Qt::Key_Return);
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(date->date(), QDate::currentDate().addDays(-1));
    delete form;
}

void TestPurchases::sectionViewsAndTabs()
{
    PurchasesSection *section = showSection();
    auto *print = section->findChild<BusyButton *>(u"printPurchasesButton"_s);
    QVERIFY(section->isConsolidated());
    QVERIFY(!print->isEnabled());
    const qint64 userId = user_;
    TempStore::sync([&] {
        const qint64 i = F::item(u"Rice"_s, u"kg"_s);
        F::purchase(i, 10, 5, u"2025-03-01"_s, 0, false, userId);
        const qint64 done = F::purchase(i, 4, 5, u"2025-02-01"_s, 0, true, userId);
        F::returnRow(done, i, 4, u"2025-02-10"_s, userId);
    });
    letRun(Providers::purchase().load());
    QTRY_COMPARE(section->consolidatedModel()->rowCount(), 2); // one group and TOTAL
    QVERIFY(print->isEnabled());

    section->findChild<QPushButton *>(u"byLotButton"_s)->click();
    QCOMPARE(section->lotModel()->rowCount(), 1);
    QCOMPARE(section->lotModel()->index(0, LotTableModel::Remaining).data().toString(), u"10 kg"_s);

    // While the archived lots are read, the open ones stay, greyed, beside a loading indicator.
    auto *archived = section->findChild<QAbstractButton *>(u"showArchivedSwitch"_s);
    auto *loading = section->findChild<QWidget *>(u"purchasesLoading"_s);
    auto *stack = section->findChild<QStackedWidget *>(u"purchasesStack"_s);
    QSemaphore storeHeld;
    auto holding = DatabaseService::instance().run([&storeHeld] { storeHeld.acquire(); });
    archived->click();
    QTRY_VERIFY(loading->isVisible());
    QVERIFY(!stack->isEnabled());
    QVERIFY(!print->isEnabled());
    QCOMPARE(section->lotModel()->index(0, LotTableModel::Remaining).data().toString(), u"10 kg"_s);
    storeHeld.release();
    holding.waitForFinished();
    QTRY_VERIFY(!loading->isVisible());
    QVERIFY(stack->isEnabled());
    QTRY_VERIFY(Providers::purchase().showArchived());
    QTRY_COMPARE(section->lotModel()->index(0, LotTableModel::Date).data().toString(), u"01 Feb 2025"_s);
    QCOMPARE(section->lotModel()->index(0, LotTableModel::Returned).data().toString(), u"4 kg"_s);

    // The return log lists every return and hides the list tools; "Record Purchase" stays.
    auto *tabs = section->findChild<QTabBar *>(u"purchaseTabs"_s);
    tabs->setCurrentIndex(1);
    QVERIFY(!archived->isVisible());
    QVERIFY(!print->isVisible());
    QVERIFY(section->findChild<QPushButton *>(u"recordPurchaseButton"_s)->isVisible());
    QCOMPARE(section->returnModel()->rowCount(), 1);
    QCOMPARE(section->returnModel()->index(0, ReturnLogModel::Reason).data().toString(), u"—"_s);
    QCOMPARE(section->returnModel()->index(0, ReturnLogModel::ReturnedBy).data().toString(), u"clerk"_s);
    tabs->setCurrentIndex(0);
    QVERIFY(archived->isVisible());

    // An archived view with nothing in it says so.
    TempStore::sync([] {
        TempStore::db().execute(u"DELETE FROM purchase_returns; DELETE FROM purchases WHERE is_archived = 1"_s);
    });
    letRun(Providers::purchase().load());
    QTRY_COMPARE(section->lotModel()->rowCount(), 0);
    auto *purchasesStack = section->findChild<QStackedWidget *>(u"purchasesStack"_s);
    QCOMPARE(purchasesStack->currentWidget()->objectName(), u"archivedEmpty"_s);
    QVERIFY(!print->isEnabled());
}

void TestPurchases::purchaseFormSavesAndRecoversFromFailure()
{
    TempStore::sync([] { F::item(u"Rice"_s, u"kg"_s); });
    PurchasesSection *section = showSection();
    waitOrEnd([] { return Providers::catalog().isLoaded(); }, 5000, "Providers::catalog().isLoaded()");
    section->findChild<QPushButton *>(u"recordPurchaseButton"_s)->click();
    PurchaseFormDialog *form = nullptr;
    QTRY_VERIFY((form = StockUi::topLevel<PurchaseFormDialog>(u"purchaseFormDialog"_s)));
    auto *save = form->findChild<BusyButton *>(u"purchaseSaveButton"_s);
    auto *qty = form->findChild<TextField *>(u"purchaseQuantityField"_s);
    auto *price = form->findChild<TextField *>(u"purchasePriceField"_s);
    save->click();
    QCOMPARE(form->findChild<QLabel *>(u"purchaseItemError"_s)->text(), u"Required"_s);
    QCOMPARE(qty->error(), u"Invalid"_s);
    QCOMPARE(price->error(), u"Invalid"_s);

    form->findChild<QComboBox *>(u"purchaseItemField"_s)->setCurrentIndex(0);
    qty->setText(u"12"_s);
    price->setText(u"40.5"_s);
    form->findChild<TextField *>(u"purchaseSupplierField"_s)->setText(u"  Mills  "_s);
    // The store refuses the first try: the dialog says why and stays usable with its input.
    TempStore::sync([] {
        TempStore::db().execute(u"CREATE TRIGGER no_purchase BEFORE INSERT ON purchases "
                                "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"_s);
    });
    save->click();
    QTRY_COMPARE(currentMessage(form), u"Error: disk says no"_s);
    QVERIFY(!save->isBusy());
    QCOMPARE(qty->text(), u"12"_s);
    TempStore::sync([] { TempStore::db().execute(u"DROP TRIGGER no_purchase"_s); });
    // An expiry date, ticked on and picked.
    const QDate expiry = QDate::currentDate().addDays(100);
    form->findChild<QCheckBox *>(u"expiryEnabled"_s)->setChecked(true);
    form->findChild<QDateEdit *>(u"expiryDateField"_s)->setDate(expiry);
    // Enter in the date field records it, as in the other fields.
    auto *date = form->findChild<QDateEdit *>(u"purchaseDateField"_s);
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Return);
    QTRY_VERIFY(!StockUi::topLevel<PurchaseFormDialog>(u"purchaseFormDialog"_s));
    QCOMPARE(Providers::purchase().purchases().size(), 1);
    const Purchase p = Providers::purchase().purchases().first();
    QCOMPARE(p.quantity, 12.0);
    QCOMPARE(p.purchasePrice, 40.5);
    QCOMPARE(p.supplier.value_or(QString()), u"Mills"_s);
    QCOMPARE(p.createdBy, user_);
    QCOMPARE(p.purchaseDate, QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    QCOMPARE(p.expiryDate, expiry.toString(Qt::ISODate));
}

// Ticked, the expiry is the next Tab stop and offers the purchase date plus the shelf life of
// the item's latest lot with an expiry; an item without one offers the purchase date.
void TestPurchases::expiryOffersTheItemsShelfLife()
{
    TempStore::sync([] {
        const qint64 bread = F::item(u"Bread"_s);
        F::purchase(F::item(u"Salt"_s), 5, 10, u"2026-11-01"_s);
        const qint64 old = F::purchase(bread, 5, 10, u"2026-10-01"_s);
        const qint64 latest = F::purchase(bread, 5, 10, u"2026-12-01"_s);
        const qint64 unmarked = F::purchase(bread, 5, 10, u"2026-12-10"_s);
        Q_UNUSED(unmarked);
        TempStore::db().update(u"purchases"_s, {{u"expiry_date"_s, u"2027-10-01"_s}}, u"id = ?"_s, {old});
        TempStore::db().update(u"purchases"_s, {{u"expiry_date"_s, u"2026-12-05"_s}}, u"id = ?"_s, {latest});
    });
    PurchasesSection *section = showSection();
    waitOrEnd([] { return Providers::catalog().isLoaded(); }, 5000, "Providers::catalog().isLoaded()");
    section->findChild<QPushButton *>(u"recordPurchaseButton"_s)->click();
    PurchaseFormDialog *form = nullptr;
    QTRY_VERIFY((form = StockUi::topLevel<PurchaseFormDialog>(u"purchaseFormDialog"_s)));
    auto *expiry = form->findChild<QDateEdit *>(u"expiryDateField"_s);
    auto *purchaseDate = form->findChild<QDateEdit *>(u"purchaseDateField"_s);
    const QDate bought = QDate::currentDate().addDays(-2);
    purchaseDate->setDate(bought);
    auto *item = form->findChild<QComboBox *>(u"purchaseItemField"_s);
    item->setCurrentIndex(item->findText(u"Bread"_s));
    QTRY_COMPARE(expiry->date(), bought.addDays(4));
    auto *tick = form->findChild<QCheckBox *>(u"expiryEnabled"_s);
    tick->setFocus();
    QTest::keyClick(tick, Qt::Key_Space);
    QVERIFY(tick->isChecked());
    QCOMPARE(QApplication::focusWidget(), tick);
    QTest::keyClick(tick, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), expiry);
    item->setCurrentIndex(item->findText(u"Salt"_s));
    QTRY_COMPARE(expiry->date(), bought);
}

// The expiry warning period and the ordering days: read with their defaults, saved by admins
// only, each from 0 to 3650 days.
void TestPurchases::stockSettingsAreForAdmins()
{
    auto read = [] { return TempStore::sync([] { return PurchaseService::instance().stockSettings(); }); };
    QCOMPARE(read(), (StockSettings{30, 7, 14}));
    // Signed in as an operator: refused before the store is asked.
    {
        auto refused = Providers::purchase().setStockSettings({10, 3, 5});
        QVERIFY(refused.isReady());
        QCOMPARE(read(), (StockSettings{30, 7, 14}));
    }
    QVERIFY_THROWS_EXCEPTION(StoreError, TempStore::sync([] {
                                 PurchaseService::instance().setStockSettings({10, -1, 5});
                             }));
    StockUi::signIn(u"boss"_s, u"admin"_s);
    QCoro::waitFor(Providers::purchase().setStockSettings({10, 3, 5}));
    QCOMPARE(read(), (StockSettings{10, 3, 5}));
    QCOMPARE(Providers::purchase().settings(), (StockSettings{10, 3, 5}));
}

void TestPurchases::returnDialogFilterAndFailure()
{
    const qint64 userId = user_;
    TempStore::sync([&] {
        const qint64 i = F::item(u"Rice"_s, u"kg"_s);
        const qint64 l = F::purchase(i, 10, 5, u"2025-03-01"_s, 0, false, userId);
        F::sale(i, 7.5, l, u"2025-03-02"_s, userId);
        F::purchase(F::item(u"Dal"_s, u"kg"_s), 5, 9, u"2025-02-01"_s, 0, false, userId);
    });
    PurchasesSection *section = showSection();
    section->findChild<QPushButton *>(u"byLotButton"_s)->click();
    QTRY_COMPARE(section->lotModel()->rowCount(), 2);
    auto *table = section->findChild<QTableView *>(u"lotTable"_s);
    auto rowOf = [&](const QString &name) {
        for (int row = 0; row < section->lotModel()->rowCount(); ++row)
            if (section->lotModel()->index(row, LotTableModel::Item).data().toString() == name)
                return row;
        return -1;
    };
    QVERIFY(StockUi::clickRowAction(table, rowOf(u"Rice"_s), LotTableModel::Actions, LotTableModel::ReturnAction));
    RecordReturnDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = StockUi::topLevel<RecordReturnDialog>(u"recordReturnDialog"_s)));
    QCOMPARE(dialog->findChild<QLabel *>(u"returnAvailable"_s)->text(), u"Available to return: 2.50 kg"_s);
    QCOMPARE(dialog->findChild<QLabel *>(u"returnLotLine"_s)->text(), u"Purchase date: 2025-03-01  ·  ₹5.00/kg"_s);
    // The row chosen meanwhile stays chosen when the list changes under it.
    table->selectRow(rowOf(u"Dal"_s));
    auto *qty = dialog->findChild<TextField *>(u"returnQuantityField"_s);
    QTest::keyClicks(qty->lineEdit(), u"-1a.2.5"_s);
    QCOMPARE(qty->text(), u"1.25"_s);

    TempStore::sync([] {
        TempStore::db().execute(u"CREATE TRIGGER no_return BEFORE INSERT ON purchase_returns "
                                "BEGIN SELECT RAISE(ABORT, 'supplier closed'); END"_s);
    });
    auto *save = dialog->findChild<BusyButton *>(u"returnSaveButton"_s);
    save->click();
    QTRY_COMPARE(currentMessage(dialog), u"Error: supplier closed"_s);
    QVERIFY(!save->isBusy());
    QCOMPARE(qty->text(), u"1.25"_s);
    TempStore::sync([] { TempStore::db().execute(u"DROP TRIGGER no_return"_s); });
    qty->setText(u"2.5"_s);
    save->click();
    QTRY_VERIFY(!StockUi::topLevel<RecordReturnDialog>(u"recordReturnDialog"_s));
    // The used-up lot has left the open list; the other row is still the chosen one.
    QTRY_COMPARE(section->lotModel()->rowCount(), 1);
    QCOMPARE(Providers::purchase().returns().size(), 1);
    QCOMPARE(table->currentIndex().row(), rowOf(u"Dal"_s));
    QVERIFY(table->selectionModel()->isRowSelected(rowOf(u"Dal"_s), {}));
}

void TestPurchases::salesLog()
{
    const qint64 userId = user_;
    const auto created = TempStore::sync([&] {
        const qint64 i = F::item(u"Rice"_s, u"kg"_s);
        const qint64 a = F::purchase(i, 10, 5, u"2025-03-01"_s, 0, false, userId);
        const qint64 b = F::purchase(i, 10, 5, u"2025-03-02"_s, 0, false, userId);
        F::sale(i, 2, a, u"2025-03-03"_s, userId, 6.5);
        F::sale(i, 1, a, u"2025-03-04"_s, userId, 7.0);
        F::sale(i, 4, b, u"2025-03-04"_s, userId, 7.0);
        return std::pair{a, b};
    });
    const qint64 sold = created.first, unsold = created.second;
    const QList<Sale> sales = TempStore::sync([sold] { return SaleService::instance().getSales(sold); });
    QCOMPARE(sales.size(), 2);
    QCOMPARE(sales.first().saleDate, u"2025-03-04"_s);
    QCOMPARE(sales.first().soldByName, u"clerk"_s);

    window_ = std::make_unique<QWidget>();
    window_->resize(1000, 700);
    window_->show();
    Purchase lot = lotById(sold);
    auto *dialog = new PurchaseSalesLogDialog(window_.get(), lot);
    dialog->open();
    auto *table = dialog->findChild<QTableView *>(u"salesLogTable"_s);
    QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTRY_COMPARE(table->model()->rowCount(), 2);
    QVERIFY(table->isVisible());
    QCOMPARE(table->model()->index(1, SalesLogModel::Amount).data().toString(), u"₹13.00"_s);
    QCOMPARE(table->model()->index(1, SalesLogModel::Buyer).data().toString(), u"—"_s);
    QCOMPARE(dialog->findChild<QLabel *>(u"salesLogSubtitle"_s)->text(),
             u"Rice  ·  01 Mar 2025  ·  10 kg purchased @ ₹5.00"_s);
    dialog->close();

    TempStore::sync([] { TempStore::db().execute(u"DELETE FROM sales"_s); });
    auto *empty = new PurchaseSalesLogDialog(window_.get(), lotById(unsold));
    empty->open();
    QTRY_VERIFY(empty->findChild<QLabel *>(u"salesLogEmpty"_s)->isVisible());
    QCOMPARE(empty->findChild<QLabel *>(u"salesLogEmpty"_s)->text(), u"No sales recorded against this purchase."_s);
    empty->close();

    // A log that cannot be read is not shown as empty: the message bar says why.
    const Purchase soldLot = lotById(sold);
    TempStore::sync([] { TempStore::db().execute(u"ALTER TABLE sales RENAME TO sales_gone"_s); });
    QPointer<PurchaseSalesLogDialog> failing = new PurchaseSalesLogDialog(window_.get(), soldLot);
    failing->open();
    QTRY_VERIFY_WITH_TIMEOUT(currentMessage(window_.get()).contains(u"no such table"_s), 10000);
    QTRY_VERIFY(!failing || !failing->isVisible());
    TempStore::sync([] { TempStore::db().execute(u"ALTER TABLE sales_gone RENAME TO sales"_s); });
}

// The consolidated summary of a long history of archived lots (hundreds of pages) is laid out
// off the window's thread: the window's timers keep firing, the progress shows its pages, and
// Cancel ends the build at once with nothing opened and nothing said. A build that fails says
// why in the message bar.
void TestPurchases::longPrintKeepsWindowTurningAndCancels()
{
    constexpr int Lots = 30000;
    const qint64 userId = user_;
    TempStore::sync([userId] { F::archivedLots(Lots, 20, userId); });
    PurchasesSection *section = showSection();
    section->findChild<QAbstractButton *>(u"showArchivedSwitch"_s)->click();
    QTRY_COMPARE_WITH_TIMEOUT(Providers::purchase().purchases().size(), Lots, 30000);
    QVERIFY(section->isConsolidated());
    auto *print = section->findChild<BusyButton *>(u"printPurchasesButton"_s);
    QTRY_VERIFY(print->isEnabled());

    // The layout of these pages can take less than the moment before the progress shows: each
    // page is held a little, so that the build outlasts it on any machine.
    DocumentBuild::setPageHook([](int) { QThread::msleep(5); });
    const auto unhook = qScopeGuard([] { DocumentBuild::setPageHook({}); });

    QTimer beat;
    beat.setInterval(10);
    QElapsedTimer sinceBeat;
    qint64 longestGap = 0;
    int beats = 0;
    connect(&beat, &QTimer::timeout, this, [&] {
        longestGap = std::max(longestGap, sinceBeat.restart());
        ++beats;
    });
    sinceBeat.start();
    beat.start();
    print->click();
    QVERIFY(print->isBusy());
    QDialog *progress = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((progress = StockUi::topLevel<QDialog>(u"documentProgressDialog"_s)), 10000);
    QCOMPARE(progress->windowTitle(), u"Purchase Summary"_s);
    auto *text = progress->findChild<QLabel *>(u"progressText"_s);
    auto *bar = progress->findChild<QProgressBar *>(u"progressBar"_s);
    auto *cancel = progress->findChild<QPushButton *>(u"progressCancel"_s);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), cancel, 10000);
    QVERIFY(!bar->accessibleName().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(text->text().startsWith(u"Page "_s), 20000);
    const QString page = text->text();
    const int value = bar->value();
    const int beatsAtPage = beats;
    QTRY_VERIFY_WITH_TIMEOUT(text->text() != page && bar->value() > value, 20000);
    QVERIFY(text->text().endsWith(u"…"_s));
    // The window's own timer keeps firing while the pages are laid out.
    QTRY_VERIFY_WITH_TIMEOUT(beats > beatsAtPage, 5000);
    QVERIFY(print->isBusy());

    // Escape, as Cancel: the worker stops at its next page.
    QTest::keyClick(cancel, Qt::Key_Escape);
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    QTRY_VERIFY_WITH_TIMEOUT(!print->isBusy(), 10000);
    QVERIFY2(sinceCancel.elapsed() < 3000, qPrintable(u"%1 ms to stop"_s.arg(sinceCancel.elapsed())));
    QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    beat.stop();
    QVERIFY2(longestGap < 1000, qPrintable(u"the window stood still for %1 ms"_s.arg(longestGap)));
    QVERIFY(!StockUi::topLevel<QDialog>(u"documentProgressDialog"_s));
    QVERIFY(!StockUi::topLevel<QDialog>(u"stockPrintPreview"_s));
    QVERIFY(currentMessage(section).isEmpty());
    QVERIFY(print->isEnabled());

    // A build that cannot read the business profile says why.
    TempStore::sync([] { TempStore::db().execute(u"ALTER TABLE business RENAME TO business_gone"_s); });
    print->click();
    QTRY_VERIFY_WITH_TIMEOUT(currentMessage(section).contains(u"business"_s), 10000);
    QTRY_VERIFY(!print->isBusy());
    QVERIFY(!StockUi::topLevel<QDialog>(u"stockPrintPreview"_s));
    TempStore::sync([] { TempStore::db().execute(u"ALTER TABLE business_gone RENAME TO business"_s); });
}

QTEST_MAIN(TestPurchases)
#include "tst_purchases.moc"

// The Suggested tab by keyboard: Space unticks a line, F2 changes a quantity, and Create
// Purchases pressed twice records the ticked lines once, as lots from "Suggested" at the last
// price, after which the list is read again.
void TestPurchases::suggestedCreatesTheTickedLinesOnce()
{
    const qint64 userId = user_;
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString recent = QDate::currentDate().addDays(-100).toString(Qt::ISODate);
    TempStore::sync([&] {
        // 90 sold over the last 90 days: 1 a day, 21 needed for 7 + 14 days, none left.
        for (const QString &name : {u"Rice"_s, u"Salt"_s, u"Soap"_s}) {
            const qint64 item = F::item(name);
            const qint64 lot = F::purchase(item, 90, name == u"Rice"_s ? 40.0 : 10.0, recent, 0, false, userId);
            F::sale(item, 90, lot, today, userId);
        }
    });
    PurchasesSection *section = showSection();
    auto *tabs = section->findChild<QTabBar *>(u"purchaseTabs"_s);
    tabs->setCurrentIndex(2);
    SuggestionModel *model = section->suggestedView()->model();
    QTRY_COMPARE(model->rowCount(), 3);
    // Largest value first: rice at 40 a unit.
    QCOMPARE(model->index(0, SuggestionModel::Item).data().toString(), u"Rice"_s);
    QCOMPARE(model->index(0, SuggestionModel::Suggested).data().toString(), u"21 Nos"_s);
    auto *table = section->findChild<QTableView *>(u"suggestedTable"_s);
    table->setFocus();
    table->setCurrentIndex(table->model()->index(1, SuggestionModel::Item));
    QTest::keyClick(table, Qt::Key_Space);
    QCOMPARE(model->lines().at(1).chosen, false);
    table->setCurrentIndex(table->model()->index(2, SuggestionModel::Item));
    QTest::keyClick(table, Qt::Key_F2);
    QLineEdit *editor = nullptr;
    QTRY_VERIFY((editor = table->findChild<QLineEdit *>()) && editor->isVisible());
    editor->selectAll();
    QTest::keyClicks(editor, u"30"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(model->lines().at(2).quantity, 30.0); // committed once the editor closes
    const QString third = model->lines().at(2).suggestion.itemName;

    auto *create = section->findChild<QPushButton *>(u"createSuggestedButton"_s);
    create->click();
    create->click();
    // Read again: the new lots cover the need of the two; the unticked line stays.
    QTRY_COMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, SuggestionModel::Item).data().toString(), u"Salt"_s);
    const Rows lots = TempStore::sync([] {
        return TempStore::db().rawQuery(
            u"SELECT i.name, p.quantity, p.purchase_price, p.purchase_date FROM purchases p "
            "JOIN items i ON i.id = p.item_id WHERE p.supplier = 'Suggested' ORDER BY i.name"_s);
    });
    QCOMPARE(lots.size(), 2);
    QStringList made;
    for (const Row &r : lots) {
        made << r.toText(u"name"_s) + u' ' + QString::number(r.toReal(u"quantity"_s));
        QCOMPARE(r.toText(u"purchase_date"_s), today);
    }
    QVERIFY(made.contains(u"Rice 21"_s));
    QVERIFY(made.contains(third + u" 30"_s));
    // The purchases list shows them too.
    const QList<Purchase> &listed = Providers::purchase().purchases();
    QCOMPARE(std::count_if(listed.cbegin(), listed.cend(),
                           [](const Purchase &p) { return p.supplier == std::optional<QString>(u"Suggested"_s); }),
             2);
}

// A sale from a lot changes the lot's row where it stands: the list is not read again, and the
// row chosen and the scroll stay.
void TestPurchases::saleChangesLotRowInPlace()
{
    const qint64 userId = user_;
    const auto [itemId, lotId] = TempStore::sync([userId] {
        const qint64 i = F::item(u"Rice"_s, u"kg"_s, 60.0);
        for (int d = 1; d <= 60; ++d)
            F::purchase(i, 5, 5, u"2025-01-01"_s, 0, false, userId);
        return std::pair{i, F::purchase(i, 10, 5, u"2024-12-01"_s, 0, false, userId)};
    });
    const qint64 item = itemId, lot = lotId;
    PurchasesSection *section = showSection();
    section->findChild<QPushButton *>(u"byLotButton"_s)->click();
    auto *table = section->findChild<QTableView *>(u"lotTable"_s);
    LotTableModel *model = section->lotModel();
    QTRY_COMPARE(model->rowCount(), 61);
    const int row = 60;
    QCOMPARE(model->lotAt(row).id, lot);
    table->setCurrentIndex(table->model()->index(row, 0));
    table->scrollToBottom();
    const int scrolled = table->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    letRun(Providers::sale().addSaleTransaction(std::nullopt, {}, {{item, lot, 3, 8, 5, 60}}, {},
                                                QDate::currentDate().toString(Qt::ISODate)));
    QTRY_COMPARE(model->index(row, LotTableModel::Remaining).data().toString(), u"7 kg"_s);
    QCOMPARE(reset.count(), 0);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(table->currentIndex().row(), row);
    QCOMPARE(table->verticalScrollBar()->value(), scrolled);
}
