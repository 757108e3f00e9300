#include "providers/auth_provider.h"
#include "providers/buyer_provider.h"
#include "providers/catalog_provider.h"
#include "providers/providers.h"
#include "providers/sale_provider.h"
#include "sections/sales/payment_panel.h"
#include "sections/sales/sale_cart_model.h"
#include "sections/sales/sale_form_dialog.h"
#include "sections/sales/sales_log_print_dialog.h"
#include "sections/sales/sales_log_view.h"
#include "sections/sales/sales_section.h"
#include "services/buyer_service.h"
#include "services/catalog_service.h"
#include "services/day_close_service.h"
#include "services/purchase_service.h"
#include "services/sale_service.h"
#include "support/let_run.h"
#include "support/section_fixture.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "support/wait_or_end.h"
#include "theme/app_theme.h"
#include "utils/csv_export.h"
#include "utils/csv_utils.h"
#include "utils/date_utils.h"
#include "widgets/busy_button.h"
#include "widgets/date_field.h"
#include "widgets/export_csv_button.h"
#include "widgets/keyboard_access.h"
#include "widgets/message_bar.h"
#include "widgets/pdf_preview_dialog.h"
#include "widgets/scan_listener.h"
#include "widgets/text_field.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QBuffer>
#include <QComboBox>
#include <QCompleter>
#include <QCoroFuture>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

class Opener final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// Longer than a scanner leaves between two keys.
constexpr int PersonsPauseMs = int(ScanListener::KeyGapMs) + 30;

qint64 salesCount()
{
    return TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM sales"_s).toLongLong(); });
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the next file dialog with a path, or cancels it when the path is empty.
void answerFileDialog(const QString &path)
{
    auto *timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                // Typed as a person would: the whole path in the name field.
                if (auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s))
                    name->setText(path);
                QMetaObject::invokeMethod(dialog, "accept");
            }
            timer->deleteLater();
            return;
        }
    });
    timer->start();
}

} // namespace

class TstSales : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppTheme::apply(*qApp, false);
        QVERIFY(home_.isValid());
        qputenv("HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(u".config"_s)));
        QDir().mkpath(home_.filePath(u"Downloads"_s));
        QDir().mkpath(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR));
    }
    void init()
    {
        fixture_.setUp();
        user_ = StockUi::signIn(u"admin"_s, u"admin"_s);
        // Every item is offered, so that used-up items show their warning.
        QCoro::waitFor(Providers::auth().setShowZeroStockItems(true));
    }
    void cleanup() { fixture_.tearDown(window_); }

    void addingRespectsTheLot();
    void savingChecksEveryLine();
    void quantitiesAndRates_data();
    void quantitiesAndRates();
    void shownTotalIsTheTotalAsked();
    void itemWithoutStock();
    void storeFailureKeepsTheCart();
    void discountsByKeyboard();
    void operatorPastTheLimitAsksAnAdmin();
    void heldBillIsRecalledAsThingsStand();
    void logGroupsAndBadge();
    void printChoosesItsPeriod();
    void logExportsEveryLine();
    void logReadsByWindow();
    void receiptOpenAndSave();
    void keyboardOnlySale();
    void scannedSaleTakesCash();
    void scanOnTheLogOpensTheTill();
    void scanInAnyFieldLeavesTheAmounts_data();
    void scanInAnyFieldLeavesTheAmounts();
    void expiredLotsAreRefused();
    void receiptFollowsItsPaper_data();
    void receiptFollowsItsPaper();
    void creditPastTheLimit_data();
    void creditPastTheLimit();
    void refusedSaleLeavesTheTillAsItWas_data();
    void refusedSaleLeavesTheTillAsItWas();
    void closedDayIsSaidAtOnce();
    void tillByKeyboard();
    void tillForScreenReaders();
    void rollReceiptHasTheTimeOfSale();

private:
    SaleFormDialog *openForm();
    void pick(SaleFormDialog *form, const QString &itemName, int lotIndex = -1);
    SalesSection *showSection();

    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
    QTemporaryDir home_;
    qint64 user_ = 0;
};

SaleFormDialog *TstSales::openForm()
{
    letRun(Providers::catalog().load());
    waitOrEnd([] { return Providers::catalog().isLoaded(); }, 10000, "Providers::catalog().isLoaded()");
    window_ = std::make_unique<QWidget>();
    window_->resize(1200, 900);
    window_->show();
    auto *form = new SaleFormDialog(window_.get());
    new QAbstractItemModelTester(form->cart(), QAbstractItemModelTester::FailureReportingMode::QtTest, form);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->open();
    // The till's keys are shortcuts of its window: pressed before the window is active (a loaded
    // machine), they would reach nothing and leave a question's answer waiting for the next one.
    if (!QTest::qWaitForWindowActive(form))
        qWarning("The sale form did not become the active window");
    return form;
}

void TstSales::pick(SaleFormDialog *form, const QString &itemName, int lotIndex)
{
    int index = -1;
    for (int i = 0; i < form->offeredItems().size(); ++i)
        if (form->offeredItems().at(i).name == itemName)
            index = i;
    QVERIFY(index >= 0);
    form->chooseItem(index);
    auto *lots = form->findChild<QComboBox *>(u"saleLotPicker"_s);
    auto *area = form->findChild<QStackedWidget *>(u"lotArea"_s);
    QTRY_VERIFY_WITH_TIMEOUT(area->currentIndex() >= 2, 10000);
    if (lotIndex >= 0)
        lots->setCurrentIndex(lotIndex);
}

SalesSection *TstSales::showSection()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(1200, 800);
    auto *section = new SalesSection(window_.get());
    section->resize(window_->size());
    new QAbstractItemModelTester(section->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, section);
    window_->show();
    waitOrEnd([] { return Providers::sale().isLoaded(); }, 10000, "Providers::sale().isLoaded()");
    return section;
}

void TstSales::addingRespectsTheLot()
{
    TempStore::sync([] {
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s);
        StockFixture::purchase(rice, 10, 40.0);
    });
    SaleFormDialog *form = openForm();
    pick(form, u"Rice"_s);
    auto *qty = form->findChild<QLineEdit *>(u"saleQuantityField"_s);
    auto *add = form->findChild<QPushButton *>(u"addToSaleButton"_s);
    auto *hint = form->findChild<QLabel *>(u"saleQuantityHint"_s);
    // One lot: chosen at once, quantity "1".
    QCOMPARE(form->findChild<QComboBox *>(u"saleLotPicker"_s)->currentIndex(), 0);
    QCOMPARE(qty->text(), u"1"_s);
    qty->setText(u"6"_s);
    add->click();
    QCOMPARE(form->cart()->rowCount(), 1);
    pick(form, u"Rice"_s);
    qty->setText(u"5"_s);
    add->click();
    QCOMPARE(currentMessage(form), u"Only 4 Kg available"_s);
    QCOMPARE(form->cart()->rowCount(), 1);
    qty->setText(u"4"_s);
    add->click();
    QCOMPARE(form->cart()->rowCount(), 2);
    // Nothing is left after the cart: no lot is taken for the operator, who may still choose it.
    pick(form, u"Rice"_s);
    QCOMPARE(form->findChild<QComboBox *>(u"saleLotPicker"_s)->currentIndex(), -1);
    form->findChild<QComboBox *>(u"saleLotPicker"_s)->setCurrentIndex(0);
    QCOMPARE(hint->text(), u"Max: 0"_s);
    qty->setText(u"abc"_s);
    add->click();
    QCOMPARE(currentMessage(form), u"Enter a valid quantity"_s);
    QCOMPARE(form->findChild<QPushButton *>(u"completeSaleButton"_s)->text(), u"Complete Sale (2)"_s);
}

void TstSales::savingChecksEveryLine()
{
    TempStore::sync([] {
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s);
        StockFixture::purchase(rice, 10, 40.0);
    });
    SaleFormDialog *form = openForm();
    auto *qty = form->findChild<QLineEdit *>(u"saleQuantityField"_s);
    auto *add = form->findChild<QPushButton *>(u"addToSaleButton"_s);
    for (int i = 0; i < 2; ++i) {
        pick(form, u"Rice"_s);
        qty->setText(u"2"_s);
        add->click();
    }
    SaleCartModel *cart = form->cart();
    cart->setData(cart->index(0, SaleCartModel::Quantity), u"6"_s);
    cart->setData(cart->index(1, SaleCartModel::Quantity), u"5"_s);
    auto *complete = form->findChild<QPushButton *>(u"completeSaleButton"_s);
    complete->click();
    // The first line may have 10 − 5.
    QCOMPARE(currentMessage(form), u"Rice: only 5 Kg available"_s);
    // A cleared quantity counts 0 and is refused.
    cart->setData(cart->index(1, SaleCartModel::Quantity), QString());
    QCOMPARE(cart->index(1, SaleCartModel::Amount).data().toString(), u"₹0.00"_s);
    QCOMPARE(form->till()->totalPaise(), 6 * 4400);
    complete->click();
    QCOMPARE(currentMessage(form), u"Invalid quantity for Rice"_s);
    QCOMPARE(salesCount(), 0);
    QVERIFY(form->isVisible());
}

void TstSales::quantitiesAndRates_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("margin");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("amount");
    QTest::newRow("2.5") << u"2.5"_s << u"2.50"_s << 0.0 << u"₹80.00"_s << u"₹200.00"_s;
    QTest::newRow("3") << u"3"_s << u"3"_s << 12.5 << u"₹90.00"_s << u"₹270.00"_s;
    QTest::newRow("3.0") << u"3.0"_s << u"3"_s << 12.5 << u"₹90.00"_s << u"₹270.00"_s;
}

void TstSales::quantitiesAndRates()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, margin);
    QFETCH(QString, rate);
    QFETCH(QString, amount);
    TempStore::sync([=] {
        const qint64 dal = StockFixture::item(u"Dal"_s, u"Kg"_s, margin);
        StockFixture::purchase(dal, 10, 80.0, u"2025-01-01"_s);
        StockFixture::purchase(dal, 10, 70.0, u"2024-12-01"_s);
    });
    SaleFormDialog *form = openForm();
    pick(form, u"Dal"_s);
    auto *lots = form->findChild<QComboBox *>(u"saleLotPicker"_s);
    // Two lots without expiry dates, the oldest first: the first is taken.
    QCOMPARE(lots->currentIndex(), 0);
    QCOMPARE(lots->count(), 2);
    QVERIFY(lots->itemText(0).startsWith(u"01 Dec 2024  ·  ₹70.00/Kg"_s));
    QVERIFY(lots->itemText(1).startsWith(u"01 Jan 2025  ·  ₹80.00/Kg  ·  Avail: 10/10 Kg"_s));
    QVERIFY(form->findChild<QWidget *>(u"lotDetailsRow"_s)->isVisible());
    lots->setCurrentIndex(1);
    QVERIFY(form->findChild<QLabel *>(u"salePriceChip"_s)->text().contains(rate + u"/Kg"_s));
    form->findChild<QLineEdit *>(u"saleQuantityField"_s)->setText(typed);
    form->findChild<QPushButton *>(u"addToSaleButton"_s)->click();
    SaleCartModel *cart = form->cart();
    QCOMPARE(cart->rowCount(), 1);
    QCOMPARE(cart->index(0, SaleCartModel::Quantity).data(Qt::EditRole).toString(), shown);
    QCOMPARE(cart->index(0, SaleCartModel::Rate).data().toString(), rate);
    QCOMPARE(cart->index(0, SaleCartModel::Amount).data().toString(), amount);
    QCOMPARE(cart->index(0, SaleCartModel::Lot).data().toString(), u"01 Jan"_s);
}

// A line of 1 × ₹2.675 is ₹2.68 on the line, in the total and in what the payment must reach.
void TstSales::shownTotalIsTheTotalAsked()
{
    TempStore::sync([] {
        const qint64 tea = StockFixture::item(u"Tea"_s, u"Nos"_s, 0);
        StockFixture::purchase(tea, 10, 2.675);
    });
    SaleFormDialog *form = openForm();
    pick(form, u"Tea"_s);
    form->findChild<QPushButton *>(u"addToSaleButton"_s)->click();
    QCOMPARE(form->cart()->index(0, SaleCartModel::Amount).data().toString(), u"₹2.68"_s);
    QCOMPARE(form->findChild<QLabel *>(u"saleTotal"_s)->accessibleName(), u"Total ₹2.68"_s);
    form->paymentPanel()->choose(PaymentPanel::Split);
    form->findChild<QLineEdit *>(u"splitCashField"_s)->setText(u"2.68"_s);
    QCOMPARE(form->findChild<QLabel *>(u"splitLeftLabel"_s)->text(), u"Allocated"_s);
    QCOMPARE(form->paymentPanel()->problem(), QString());
    form->findChild<QPushButton *>(u"completeSaleButton"_s)->click();
    QTRY_COMPARE_WITH_TIMEOUT(salesCount(), 1, 10000);
}

void TstSales::itemWithoutStock()
{
    TempStore::sync([this] {
        const qint64 salt = StockFixture::item(u"Salt"_s);
        const qint64 lot = StockFixture::purchase(salt, 2, 5.0);
        StockFixture::sale(salt, 2, lot, u"2025-03-05"_s, user_);
    });
    SaleFormDialog *form = openForm();
    pick(form, u"Salt"_s);
    QCOMPARE(form->findChild<QStackedWidget *>(u"lotArea"_s)->currentWidget()->objectName(), u"noStockWarning"_s);
    QVERIFY(!form->findChild<QWidget *>(u"lotDetailsRow"_s)->isVisible());
}

namespace {
// Types `text` into the next input dialog the form opens and presses Enter.
void answerNextInput(const QString &text)
{
    QTimer::singleShot(0, [text] {
        QInputDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QInputDialog *>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return answerNextInput(text);
        auto *field = dialog->findChild<QLineEdit *>();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    });
}
} // namespace

// Answers the input dialogs the form opens next, one text each, in turn.
void answerInputs(QStringList texts)
{
    if (texts.isEmpty())
        return;
    QTimer::singleShot(0, [texts]() mutable {
        QInputDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QInputDialog *>(w); d && d->isVisible() && !d->property("answered").toBool())
                dialog = d;
        if (!dialog)
            return answerInputs(texts);
        dialog->setProperty("answered", true);
        auto *field = dialog->findChild<QLineEdit *>();
        QTest::keyClicks(field, texts.takeFirst());
        QTest::keyClick(field, Qt::Key_Return);
        answerInputs(texts);
    });
}

// F4 gives the chosen line a discount and Shift+F4 the bill, by keyboard alone; a refused
// discount is said and the form stays as it was.
void TstSales::discountsByKeyboard()
{
    TempStore::sync([] {
        const qint64 tea = StockFixture::item(u"Tea"_s, u"Nos"_s, 0);
        StockFixture::purchase(tea, 10, 100.0);
    });
    SaleFormDialog *form = openForm();
    pick(form, u"Tea"_s);
    form->findChild<QPushButton *>(u"addToSaleButton"_s)->click();
    auto *cart = form->findChild<QTableView *>(u"saleCartTable"_s);
    QVERIFY(cart->toolTip().contains(u"Shift+F4"_s));
    QVERIFY(cart->accessibleDescription().contains(u"F4: discount on the line chosen"_s));
    cart->setFocus();
    cart->setCurrentIndex(form->cart()->index(0, SaleCartModel::ItemName));

    answerNextInput(u"150%"_s);
    QTest::keyClick(cart, Qt::Key_F4);
    QTRY_COMPARE(currentMessage(form), u"A discount cannot be more than 100 %"_s);
    QCOMPARE(form->cart()->index(0, SaleCartModel::Amount).data().toString(), u"₹100.00"_s);

    answerNextInput(u"10%"_s);
    // The form takes the keys back once the question is answered.
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::keyClick(cart, Qt::Key_F4);
    QTRY_COMPARE(form->cart()->index(0, SaleCartModel::Amount).data().toString(), u"₹90.00 (−₹10.00)"_s);
    answerNextInput(u"5"_s);
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::keyClick(cart, Qt::Key_F4, Qt::ShiftModifier);
    QTRY_COMPARE(form->findChild<QLabel *>(u"saleTotal"_s)->accessibleName(),
                 u"Discount −₹15.00 (bill ₹5.00), total ₹85.00"_s);
    form->findChild<QPushButton *>(u"completeSaleButton"_s)->click();
    QTRY_COMPARE_WITH_TIMEOUT(salesCount(), 1, 10000);
    const auto stored = TempStore::sync([] {
        const Rows rows = TempStore::db().rawQuery(
            u"SELECT s.discount_paise, s.bill_discount_paise, s.amount_paise, p.amount FROM sales s "
            "JOIN sale_payments p ON p.transaction_id = s.transaction_id"_s);
        return QStringList{rows.first().toText(u"discount_paise"_s), rows.first().toText(u"bill_discount_paise"_s),
                           rows.first().toText(u"amount_paise"_s), rows.first().toText(u"amount"_s)};
    });
    QCOMPARE(stored, (QStringList{u"1000"_s, u"500"_s, u"8500"_s, u"85"_s}));
}

// Chooses the first entry of the next list dialog the form opens, by Enter.
void chooseFirstInList()
{
    QTimer::singleShot(0, [] {
        QInputDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QInputDialog *>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return chooseFirstInList();
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    });
}

// F12 parks the cart under a name and empties the till; Shift+F12 brings it back into a new sale
// with its discounts, priced again, and a line whose lot sold out meanwhile said and left out.
// Sold, the bill is held no longer.
void TstSales::heldBillIsRecalledAsThingsStand()
{
    const qint64 riceLot = TempStore::sync([] {
        const qint64 tea = StockFixture::item(u"Tea"_s, u"Nos"_s, 0);
        StockFixture::purchase(tea, 10, 100.0);
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s, 0);
        return StockFixture::purchase(rice, 5, 40.0);
    });
    SaleFormDialog *form = openForm();
    auto *qty = form->findChild<QLineEdit *>(u"saleQuantityField"_s);
    auto *add = form->findChild<QPushButton *>(u"addToSaleButton"_s);
    pick(form, u"Tea"_s);
    qty->setText(u"2"_s);
    add->click();
    pick(form, u"Rice"_s);
    qty->setText(u"3"_s);
    add->click();
    QCOMPARE(form->cart()->rowCount(), 2);
    auto *cart = form->findChild<QTableView *>(u"saleCartTable"_s);
    cart->setFocus();
    cart->setCurrentIndex(form->cart()->index(0, SaleCartModel::ItemName));
    answerNextInput(u"10%"_s);
    QTest::keyClick(cart, Qt::Key_F4);
    QTRY_COMPARE(form->cart()->index(0, SaleCartModel::Amount).data().toString(), u"₹180.00 (−₹20.00)"_s);
    answerNextInput(u"5"_s);
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::keyClick(cart, Qt::Key_F4, Qt::ShiftModifier);
    QTRY_COMPARE(form->findChild<QLabel *>(u"saleTotal"_s)->accessibleName(),
                 u"Discount −₹25.00 (bill ₹5.00), total ₹295.00"_s);

    auto *hold = form->findChild<QPushButton *>(u"holdBillButton"_s);
    auto *held = form->findChild<QPushButton *>(u"heldBillsButton"_s);
    QCOMPARE(hold->toolTip(), u"Hold (F12)"_s);
    QCOMPARE(hold->accessibleName(), u"Hold"_s);
    QCOMPARE(held->toolTip(), u"Held bills (Shift+F12)"_s);
    QCOMPARE(held->accessibleName(), u"Held bills"_s);
    answerNextInput(u"Counter 2"_s);
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::keyClick(cart, Qt::Key_F12);
    QTRY_COMPARE_WITH_TIMEOUT(currentMessage(form), u"Bill held under Counter 2"_s, 10000);
    QCOMPARE(form->cart()->rowCount(), 0);
    QVERIFY(form->till()->billDiscount().isNone());
    form->reject();
    QCOMPARE(salesCount(), 0);

    // Meanwhile the rice's lot is sold out at another till.
    TempStore::sync([riceLot] {
        StockFixture::sale(
            TempStore::db().scalar(u"SELECT item_id FROM purchases WHERE id = ?"_s, {riceLot}).toLongLong(), 5, riceLot,
            todayStr());
    });
    form = openForm();
    QCOMPARE(form->cart()->rowCount(), 0);
    chooseFirstInList();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form->findChild<QComboBox *>(u"saleItemPicker"_s), Qt::Key_F12, Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(form->cart()->rowCount(), 1, 10000);
    QCOMPARE(currentMessage(form), u"Recalled Counter 2. Rice: its lot has none left: left out"_s);
    // The line keeps its 10 % and shares the bill's ₹5.00, the only line left to take it.
    QCOMPARE(form->cart()->index(0, SaleCartModel::Amount).data().toString(), u"₹175.00 (−₹25.00)"_s);
    QCOMPARE(form->findChild<QLabel *>(u"saleTotal"_s)->accessibleName(),
             u"Discount −₹25.00 (bill ₹5.00), total ₹175.00"_s);
    form->findChild<QPushButton *>(u"completeSaleButton"_s)->click();
    QTRY_COMPARE_WITH_TIMEOUT(salesCount(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(
        TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM held_bills"_s).toInt(); }), 0, 10000);
}

// An operator's discount past the limit is refused with a wrong password, the form staying as it
// was, and written once an admin signs with theirs; the admin is named on the line.
void TstSales::operatorPastTheLimitAsksAnAdmin()
{
    const qint64 admin = TempStore::sync([] {
        const qint64 tea = StockFixture::item(u"Tea"_s, u"Nos"_s, 0);
        StockFixture::purchase(tea, 10, 100.0);
        return TempStore::insertUser(u"asha"_s, u"Asha"_s, u"admin"_s, u"secret1"_s).id;
    });
    StockUi::signIn(u"ravi"_s, u"shop_operator"_s);
    SaleFormDialog *form = openForm();
    pick(form, u"Tea"_s);
    form->findChild<QPushButton *>(u"addToSaleButton"_s)->click();
    auto *cart = form->findChild<QTableView *>(u"saleCartTable"_s);
    cart->setFocus();
    cart->setCurrentIndex(form->cart()->index(0, SaleCartModel::ItemName));
    answerInputs({u"10%"_s});
    QTest::keyClick(cart, Qt::Key_F4);
    QTRY_COMPARE(form->findChild<QLabel *>(u"saleTotal"_s)->accessibleName(), u"Discount −₹10.00, total ₹90.00"_s);
    auto *complete = form->findChild<BusyButton *>(u"completeSaleButton"_s);

    answerInputs({u"asha"_s, u"wrong-password"_s});
    complete->click();
    QTRY_COMPARE_WITH_TIMEOUT(currentMessage(form), u"The admin's user name or password is wrong"_s, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(complete->isEnabled(), 10000);
    QCOMPARE(complete->text(), u"Complete Sale (1)"_s);
    QCOMPARE(salesCount(), 0);

    answerInputs({u"asha"_s, u"secret1"_s});
    complete->click();
    QTRY_COMPARE_WITH_TIMEOUT(salesCount(), 1, 10000);
    QCOMPARE(TempStore::sync([] { return TempStore::db().scalar(u"SELECT signed_by FROM sales"_s).toLongLong(); }),
             admin);
}

void TstSales::storeFailureKeepsTheCart()
{
    TempStore::sync([] {
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s);
        StockFixture::purchase(rice, 10, 40.0);
        TempStore::db().execute(u"CREATE TRIGGER refuse_sale BEFORE INSERT ON sales "
                                "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    });
    SaleFormDialog *form = openForm();
    pick(form, u"Rice"_s);
    form->findChild<QPushButton *>(u"addToSaleButton"_s)->click();
    auto *complete = form->findChild<BusyButton *>(u"completeSaleButton"_s);
    complete->click();
    QTRY_COMPARE_WITH_TIMEOUT(currentMessage(form), u"disk is full"_s, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(complete->isEnabled(), 10000);
    QVERIFY(!complete->isBusy());
    QVERIFY(form->isVisible());
    QCOMPARE(form->cart()->rowCount(), 1);
    QCOMPARE(salesCount(), 0);
    // Once the store takes it again, the same cart is recorded.
    TempStore::sync([] { TempStore::db().execute(u"DROP TRIGGER refuse_sale"_s); });
    // The form closes on success and deletes itself: what it recorded is read as it closes.
    QList<Sale> recorded;
    connect(form, &QDialog::accepted, form, [&recorded, form] { recorded = form->sales(); });
    complete->click();
    QTRY_COMPARE_WITH_TIMEOUT(recorded.size(), 1, 10000);
    QCOMPARE(salesCount(), 1);
}

void TstSales::logGroupsAndBadge()
{
    SalesSection *section = showSection();
    auto *badge = section->findChild<QLabel *>(u"transactionBadge"_s);
    auto *print = section->findChild<QPushButton *>(u"printSalesLogButton"_s);
    QVERIFY(!badge->isVisible());
    QVERIFY(!print->isEnabled());
    QCOMPARE(section->findChild<QStackedWidget *>(u"salesLogStack"_s)->currentWidget()->objectName(), u"salesEmpty"_s);

    const auto ids = TempStore::sync([] {
        const qint64 i = StockFixture::item(u"Rice"_s, u"Kg"_s, 20.0);
        return std::pair{i, StockFixture::purchase(i, 100, 10.0)};
    });
    const qint64 rice = ids.first, lot = ids.second;
    auto sell = [&](const QList<SaleLineItem> &lines, const QString &date) {
        auto task = Providers::sale().addSaleTransaction(std::nullopt, {}, lines, {}, date);
        return QCoro::waitFor(std::move(task));
    };
    sell({{rice, lot, 1, 12, 10, 20}}, u"2026-12-01"_s);
    QTRY_COMPARE(badge->text(), u"1 transactions"_s);
    QVERIFY(badge->isVisible());
    QVERIFY(print->isEnabled());
    // Same date: the newer transaction first; an older date below.
    sell({{rice, 0, 2, 8, 10, 0}, {rice, 0, 1, 10, 10, 0}}, u"2026-12-01"_s);
    sell({{rice, lot, 1, 12, 10, 20}}, u"2026-11-30"_s);
    SaleTransactionsModel *model = section->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->transactionAt(0).receiptNumber, u"DS-20261201-0002"_s);
    QCOMPARE(model->transactionAt(1).receiptNumber, u"DS-20261201-0001"_s);
    QCOMPARE(model->transactionAt(2).receiptNumber, u"DS-20261130-0001"_s);
    // Profit colours: below cost is red, exactly cost is green.
    QCOMPARE(model->transactionAt(0).profit, -4.0);
    QCOMPARE(transactionProfitColor(model->transactionAt(0).profit), StatusColors::Red);
    QCOMPARE(transactionProfitColor(0.0), StatusColors::Green);
    // A reload keeps the grouping and order.
    auto reload = Providers::sale().load();
    QCoro::waitFor(std::move(reload));
    QTRY_COMPARE(model->rowCount(), 3);
    QCOMPARE(model->transactionAt(0).receiptNumber, u"DS-20261201-0002"_s);
    QCOMPARE(model->transactionAt(0).lines.size(), 2);
    QCOMPARE(badge->text(), u"3 transactions"_s);

    // Enter expands the focused card; the body makes it taller.
    SalesLogView *view = section->view();
    view->setFocus();
    view->setCurrentIndex(model->index(0));
    const int collapsed = view->visualRect(model->index(0)).height();
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(model->isExpanded(0));
    QTRY_VERIFY(view->visualRect(model->index(0)).height() > collapsed);
    QVERIFY(model->index(0).data(Qt::AccessibleTextRole).toString().contains(u"expanded"_s));
    QTest::keyClick(view, Qt::Key_Space);
    QVERIFY(!model->isExpanded(0));
}

// "Print" asks for the period first: this month unless another is chosen; the printout holds
// the transactions of that period only and says which it is.
void TstSales::printChoosesItsPeriod()
{
    const QDate today = QDate::currentDate();
    const QString thisMonth = today.toString(u"yyyy-MM-dd"_s);
    const QString earlier = QDate(today.year() - 1, 6, 15).toString(u"yyyy-MM-dd"_s);
    const auto ids = TempStore::sync([] {
        const qint64 i = StockFixture::item(u"Rice"_s, u"Kg"_s, 20.0);
        return std::pair{i, StockFixture::purchase(i, 100, 10.0, u"2020-01-01"_s)};
    });
    auto sell = [&](const QString &date) {
        auto task =
            Providers::sale().addSaleTransaction(std::nullopt, {}, {{ids.first, ids.second, 1, 12, 10, 20}}, {}, date);
        return QCoro::waitFor(std::move(task)).first().receiptNumber;
    };
    SalesSection *section = showSection();
    const QString old = sell(earlier);
    auto *print = section->findChild<QPushButton *>(u"printSalesLogButton"_s);
    QTRY_VERIFY(print->isEnabled());

    // Nothing sold this month: said, and nothing is printed.
    print->click();
    SalesLogPrintDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = StockUi::topLevel<SalesLogPrintDialog>(u"salesLogPrintDialog"_s)));
    QVERIFY(dialog->thisMonthChoice()->isChecked());
    QVERIFY(!dialog->fromField()->isEnabled());
    QCOMPARE(dialog->period().fromText(), QDate(today.year(), today.month(), 1).toString(u"yyyy-MM-dd"_s));
    QCOMPARE(dialog->period().toText(), thisMonth);
    QTest::keyClick(dialog->thisMonthChoice(), Qt::Key_Return);
    QTRY_COMPARE(currentMessage(section), u"No sales in "_s + SalesLogPeriod::thisMonth().title());
    QTRY_VERIFY(print->isEnabled());

    // A range: the dates are offered only with it.
    print->click();
    QTRY_VERIFY((dialog = StockUi::topLevel<SalesLogPrintDialog>(u"salesLogPrintDialog"_s)));
    dialog->rangeChoice()->click();
    QVERIFY(dialog->fromField()->isEnabled());
    dialog->fromField()->setDate(QDate::fromString(earlier, u"yyyy-MM-dd"_s));
    dialog->toField()->setDate(QDate::fromString(earlier, u"yyyy-MM-dd"_s));
    QCOMPARE(dialog->period().fromText(), earlier);
    QCOMPARE(dialog->period().toText(), earlier);
    dialog->everythingChoice()->click();
    QVERIFY(dialog->period().isEverything());
    dialog->reject();
    QTRY_VERIFY(print->isEnabled());

    const QString recent = sell(thisMonth);
    const SaleProvider &sales = Providers::sale();
    QCOMPARE(sales.transactionCountBetween({}, {}), 2);
    QCOMPARE(sales.transactionCountBetween(thisMonth.left(8) + u"01"_s, thisMonth), 1);
    const auto pdfText = [](QFuture<QByteArray> future, const QString &name) {
        auto built = [](QFuture<QByteArray> f) -> QCoro::Task<QByteArray> { co_return co_await f; };
        const QByteArray pdf = QCoro::waitFor(built(std::move(future)));
        QFile file(QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u'/' + name + u".pdf"_s);
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
        QBuffer buffer;
        buffer.setData(pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument doc;
        doc.load(&buffer);
        return doc.getAllText(0).text();
    };
    const QString month =
        pdfText(sales.salesLogPdf(thisMonth.left(8) + u"01"_s, thisMonth, SalesLogPeriod::thisMonth().title()),
                u"sales-log-this-month"_s);
    QVERIFY2(month.contains(u"SALES LOG — "_s + SalesLogPeriod::thisMonth().title()), qPrintable(month));
    QVERIFY(month.contains(recent));
    QVERIFY(!month.contains(old));
    const QString everything = pdfText(sales.salesLogPdf(), u"sales-log-everything"_s);
    QVERIFY(everything.contains(recent) && everything.contains(old));
}

// The log's file: a row per sale line, dates as yyyy-MM-dd, money with two decimals.
void TstSales::logExportsEveryLine()
{
    const auto ids = TempStore::sync([] {
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s, 16.67);
        const qint64 dal = StockFixture::item(u"Toor Dal"_s, u"Kg"_s, 15.0);
        return std::tuple{rice, StockFixture::purchase(rice, 100, 33.3333), dal, StockFixture::purchase(dal, 50, 80)};
    });
    const auto [rice, riceLot, dal, dalLot] = ids;
    auto task = Providers::sale().addSaleTransaction(
        std::nullopt, {}, {{rice, riceLot, 1.5, 38.8885, 33.3333, 16.67}, {dal, dalLot, 2, 92, 80, 15}},
        u"paid, in cash"_s, u"2026-12-01"_s,
        SalePayments{{{PaymentMode::Cash, 100}, {PaymentMode::Upi, 142.33}}, std::nullopt});
    const QList<Sale> sold = QCoro::waitFor(std::move(task));
    SalesSection *section = showSection();
    auto *exportButton = section->findChild<ExportCsvButton *>(u"exportCsvButton"_s);
    QVERIFY(exportButton);
    QTRY_VERIFY(exportButton->isEnabled());

    const CsvRows rows = salesLogCsv(Providers::sale().daysBetween({}, {}));
    QCOMPARE(rows.count, 2);
    QTemporaryDir dir;
    const CsvWriteResult written = writeCsvFile(dir.filePath(u"log.csv"_s), rows);
    QVERIFY2(written.ok, qPrintable(written.error));
    const QList<QStringList> records = splitCsvRecords(QString::fromUtf8(readFile(dir.filePath(u"log.csv"_s))));
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0).first(), u"Date"_s);
    const QString receipt = sold.first().receiptNumber;
    // The lines in the order the log holds them.
    const bool riceFirst = records.at(1).value(3) == u"Rice"_s;
    QCOMPARE(records.at(riceFirst ? 1 : 2),
             (QStringList{u"2026-12-01"_s, receipt, QString(), u"Rice"_s, u"1.5"_s, u"Kg"_s, u"38.89"_s, u"58.33"_s,
                          u"8.33"_s, u"admin"_s, u"paid, in cash"_s, u"Cash ₹100.00 · UPI ₹142.33"_s, u"0.00"_s,
                          u"0.00"_s, u"0.00"_s}));
    // The log read back from the store holds the payment too.
    QCoro::waitFor(Providers::sale().load());
    QTRY_VERIFY(Providers::sale().isLoaded() && Providers::sale().transactionAt(0));
    QCOMPARE(paymentSummary(Providers::sale().transactionAt(0)->payment), u"Cash ₹100.00 · UPI ₹142.33"_s);
    QCOMPARE(records.at(riceFirst ? 2 : 1).mid(3, 6),
             (QStringList{u"Toor Dal"_s, u"2"_s, u"Kg"_s, u"92.00"_s, u"184.00"_s, u"24.00"_s}));
}

// A long log is read by window: the scroll bar spans every row from the start, the end and a
// date are read when shown, days far from the screen are forgotten and read again.
void TstSales::logReadsByWindow()
{
    const auto ids = TempStore::sync([this] {
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s, 20.0);
        const qint64 lot = StockFixture::purchase(rice, 1000, 10.0, u"2026-01-01"_s);
        for (int day = 1; day <= 30; ++day)
            for (int t = 0; t < 4; ++t)
                SaleService::instance().addSaleTransaction(std::nullopt, {}, {{rice, lot, 1, 12, 10, 20}}, {},
                                                           u"2026-10-%1"_s.arg(day, 2, 10, QLatin1Char('0')), user_);
        return std::pair{rice, lot};
    });
    Providers::sale().setWindow(4, 3);
    SalesSection *section = showSection();
    SaleTransactionsModel *model = section->model();
    SalesLogView *view = section->view();
    QCOMPARE(model->rowCount(), 120);
    QCOMPARE(section->findChild<QLabel *>(u"transactionBadge"_s)->text(), u"120 transactions"_s);
    QTRY_VERIFY(model->isRead(0));
    QCOMPARE(model->transactionAt(0).receiptNumber, u"DS-20261030-0004"_s);

    // The end, read when scrolled to; the start forgotten meanwhile.
    view->setFocus();
    view->setCurrentIndex(model->index(0));
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(view->currentIndex().row(), 119);
    QTRY_VERIFY(model->isRead(119));
    QCOMPARE(model->transactionAt(119).receiptNumber, u"DS-20261001-0001"_s);
    QVERIFY(!model->isRead(0));
    // Nothing between the two ends was read on the way.
    QVERIFY(!model->isRead(60));
    QTest::keyClick(view, Qt::Key_Home);
    QTRY_VERIFY(model->isRead(0));
    QCOMPARE(model->transactionAt(0).receiptNumber, u"DS-20261030-0004"_s);

    // A date: its first transaction at the top of the list.
    auto *goTo = section->findChild<DateField *>(u"salesLogGoToDate"_s);
    QVERIFY(goTo && goTo->isVisible());
    goTo->setDate(QDate(2026, 10, 15));
    const int row = view->currentIndex().row();
    QCOMPARE(row, 60);
    QTRY_VERIFY(model->isRead(row));
    QCOMPARE(model->transactionAt(row).receiptNumber, u"DS-20261015-0004"_s);
    QTRY_COMPARE(view->indexAt(QPoint(20, 20)).row(), row);

    // A sale of that day recorded while it is shown stands at its head.
    auto task = Providers::sale().addSaleTransaction(std::nullopt, {}, {{ids.first, ids.second, 1, 12, 10, 20}}, {},
                                                     u"2026-10-15"_s);
    QCoro::waitFor(std::move(task));
    QCOMPARE(model->rowCount(), 121);
    QCOMPARE(model->transactionAt(row).receiptNumber, u"DS-20261015-0005"_s);
    QCOMPARE(model->transactionAt(row + 1).receiptNumber, u"DS-20261015-0004"_s);
}

void TstSales::receiptOpenAndSave()
{
    const auto ids = TempStore::sync([] {
        const qint64 i = StockFixture::item(u"Rice"_s, u"Kg"_s, 20.0);
        return std::pair{i, StockFixture::purchase(i, 100, 10.0)};
    });
    const qint64 rice = ids.first, lot = ids.second;
    TempStore::sync([&] {
        SaleService::instance().addSaleTransaction(std::nullopt, {}, {{rice, lot, 1, 12, 10, 20}}, {}, u"2026-12-01"_s,
                                                   user_);
    });
    SalesSection *section = showSection();
    QCOMPARE(section->model()->rowCount(), 1);
    SalesLogView *view = section->view();
    view->setFocus();
    view->setCurrentIndex(section->model()->index(0));
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    PdfPreviewDialog *receipt = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((receipt = StockUi::topLevel<PdfPreviewDialog>(u"receiptDialog"_s)), 10000);
    QCOMPARE(receipt->findChild<QLabel *>(u"receiptNumber"_s)->text(), u"DS-20261201-0001"_s);
    QTRY_VERIFY_WITH_TIMEOUT(receipt->isReady(), 10000);

    // "Open to Print" twice: the second replaces the first file.
    const QString path = home_.filePath(u"Downloads/Quorvel/DS-20261201-0001.pdf"_s);
    QFile::remove(path);
    Opener opener;
    QDesktopServices::setUrlHandler(u"file"_s, &opener, "open");
    receipt->button(PdfPreviewDialog::OpenInViewer)->click();
    {
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stale.write("an older receipt of the same number, longer than nothing");
    }
    receipt->button(PdfPreviewDialog::OpenInViewer)->click();
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QCOMPARE(opener.urls.size(), 2);
    QCOMPARE(readFile(path), receipt->pdf());

    // A cancelled save writes nothing and says nothing; a chosen path gets the receipt.
    const QString saved = home_.filePath(u"receipt-copy.pdf"_s);
    answerFileDialog(QString());
    receipt->button(PdfPreviewDialog::SavePdf)->click();
    QVERIFY(!QFile::exists(saved));
    QCOMPARE(currentMessage(receipt), QString());
    answerFileDialog(saved);
    receipt->button(PdfPreviewDialog::SavePdf)->click();
    QCOMPARE(readFile(saved), receipt->pdf());
    QCOMPARE(currentMessage(receipt), u"Saved to receipt-copy.pdf"_s);
    receipt->close();
}

void TstSales::keyboardOnlySale()
{
    TempStore::sync([] {
        const qint64 rice = StockFixture::item(u"Basmati Rice"_s, u"Kg"_s, 10);
        StockFixture::purchase(rice, 50, 40.0);
        const qint64 dal = StockFixture::item(u"Toor Dal"_s, u"Kg"_s, 25);
        StockFixture::purchase(dal, 20, 100.0, u"2025-02-01"_s);
        StockFixture::purchase(dal, 20, 96.0, u"2025-01-01"_s);
        const qint64 soap = StockFixture::item(u"Soap"_s, u"Nos"_s, 20);
        StockFixture::purchase(soap, 30, 25.0);
        BuyerService::instance().getOrCreate(u"NORTH CANTEEN"_s);
    });
    SalesSection *section = showSection();
    letRun(Providers::catalog().load());
    QTRY_VERIFY_WITH_TIMEOUT(Providers::catalog().isLoaded(), 10000);
    QApplication::setActiveWindow(window_.get());
    QTest::keyClick(section->findChild<QPushButton *>(u"newSaleButton"_s), Qt::Key_N, Qt::ControlModifier);
    QPointer<SaleFormDialog> form;
    QTRY_VERIFY_WITH_TIMEOUT((form = StockUi::topLevel<SaleFormDialog>(u"saleFormDialog"_s)), 10000);
    auto *itemPicker = form->findChild<QComboBox *>(u"saleItemPicker"_s);
    QApplication::setActiveWindow(form);
    QTRY_VERIFY(itemPicker->lineEdit()->hasFocus());
    // The completer's list is a window of its own: offscreen, its closing moves the activation
    // (and with it the focus) back some time later, racing the form's own focus moves. The
    // form's keys are the same with the text completed in the field.
    itemPicker->completer()->setCompletionMode(QCompleter::InlineCompletion);
    auto focused = [](QWidget *w) { return w->hasFocus(); };
    auto typeLine = [&](const QString &search, bool chooseSecondLot, const QString &qty) {
        QTest::keyClicks(itemPicker->lineEdit(), search);
        QTest::keyClick(itemPicker->lineEdit(), Qt::Key_Return);
        auto *lots = form->findChild<QComboBox *>(u"saleLotPicker"_s);
        auto *quantity = form->findChild<QLineEdit *>(u"saleQuantityField"_s);
        if (chooseSecondLot) {
            // The first lot is taken and the quantity asked; the lot picker is one Shift+Tab back.
            QTRY_VERIFY_WITH_TIMEOUT(focused(quantity), 10000);
            QTest::keyClick(quantity, Qt::Key_Backtab);
            QTRY_VERIFY(focused(lots));
            QTest::keyClick(lots, Qt::Key_Down);
            QTest::keyClick(lots, Qt::Key_Return);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(
            focused(quantity),
            qPrintable(
                QString(u"focus: %1 in %2, active %3, cart %4"_s
                            .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : u"none"_s,
                                 QApplication::focusWidget()
                                     ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className())
                                     : QString(),
                                 QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : u"none"_s)
                            .arg(form->cart()->rowCount()))),
            10000);
        QTest::keyClicks(quantity, qty); // the field's text is selected: typing replaces it
        // At a person's pace: keys at a scanner's speed ended by Enter are a scan.
        QTest::keyClick(quantity, Qt::Key_Return, Qt::NoModifier, PersonsPauseMs);
    };
    typeLine(u"basm"_s, false, u"2"_s);
    QCOMPARE(form->cart()->rowCount(), 1);
    typeLine(u"DAL"_s, true, u"1.5"_s);
    QCOMPARE(form->cart()->rowCount(), 2);
    QCOMPARE(form->cart()->lines().at(1).lot.purchasePrice, 100.0); // the second lot, oldest first
    typeLine(u"soap"_s, false, u"3"_s);
    QCOMPARE(form->cart()->rowCount(), 3);
    // Delete takes the focused line out; the soap comes back with 4.
    auto *cartTable = form->findChild<QTableView *>(u"saleCartTable"_s);
    cartTable->setFocus();
    cartTable->setCurrentIndex(cartTable->model()->index(2, SaleCartModel::ItemName));
    QTest::keyClick(cartTable, Qt::Key_Delete);
    QCOMPARE(form->cart()->rowCount(), 2);
    itemPicker->lineEdit()->setFocus();
    typeLine(u"soap"_s, false, u"4"_s);
    // The buyer by keyboard, then Ctrl+Enter.
    auto *buyer = form->findChild<QComboBox *>(u"saleBuyerPicker"_s);
    QTRY_COMPARE_WITH_TIMEOUT(buyer->count(), 2, 10000);
    buyer->setFocus();
    QTest::keyClick(buyer, Qt::Key_Down);
    QCOMPARE(buyer->currentText(), u"NORTH CANTEEN"_s);
    QTest::keyClick(buyer, Qt::Key_Return, Qt::ControlModifier);

    // The receipt opens by itself; saved from the keyboard and read back.
    PdfPreviewDialog *receipt = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((receipt = StockUi::topLevel<PdfPreviewDialog>(u"receiptDialog"_s)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(receipt->isReady(), 10000);
    QCOMPARE(salesCount(), 3);
    const QString path = QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u"/keyboard-sale-receipt.pdf"_s;
    QFile::remove(path);
    answerFileDialog(path);
    QPushButton *save = receipt->button(PdfPreviewDialog::SavePdf);
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
    QPdfDocument pdf;
    QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
    const QString text = pdf.getAllText(0).text();
    QVERIFY2(text.contains(u"NORTH CANTEEN"_s), qPrintable(text));
    QVERIFY(text.contains(u"Basmati Rice"_s));
    QVERIFY(text.contains(u"Toor Dal"_s));
    QVERIFY(text.contains(u"Soap"_s));
    QTest::keyClick(receipt, Qt::Key_Escape);
    QTRY_VERIFY(!StockUi::topLevel<PdfPreviewDialog>(u"receiptDialog"_s));
    QTRY_COMPARE(section->model()->rowCount(), 1);
    QCOMPARE(section->model()->transactionAt(0).lines.size(), 3);
    QCOMPARE(section->model()->transactionAt(0).buyerName, u"NORTH CANTEEN"_s);
}

// A keyboard-wedge scanner types a code and Enter into the item picker: one of the item from
// its oldest lot with stock, a second scan adds to that line until the lot runs out, and a
// code that adds nothing says why. Cash received shows the change and is stored with the sale.
void TstSales::scannedSaleTakesCash()
{
    TempStore::sync([] {
        auto &catalog = CatalogService::instance();
        const qint64 soap = catalog.createItem({u"Soap"_s, {}, u"Nos"_s, 20, u"8901001"_s, {}, {}}).id;
        StockFixture::purchase(soap, 1, 25.0, u"2025-01-01"_s);
        StockFixture::purchase(soap, 10, 25.0, u"2025-02-01"_s);
        const qint64 rice = catalog.createItem({u"Rice"_s, {}, u"Kg"_s, 10, u"RICE-5"_s, {}, {}}).id;
        StockFixture::purchase(rice, 10, 40.0);
        catalog.createItem({u"Tea"_s, {}, u"Nos"_s, 10, u"TEA-9"_s, {}, {}});
    });
    SaleFormDialog *form = openForm();
    QApplication::setActiveWindow(form);
    auto *picker = form->findChild<QComboBox *>(u"saleItemPicker"_s);
    auto *error = form->findChild<QLabel *>(u"scanError"_s);
    picker->completer()->setCompletionMode(QCompleter::InlineCompletion);
    auto scan = [&](const QString &code, int lines) {
        picker->lineEdit()->setFocus();
        QTest::keyClicks(picker->lineEdit(), code);
        QTest::keyClick(picker->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(form->cart()->rowCount(), lines, 10000);
        QCOMPARE(picker->currentText(), QString());
    };
    scan(u"8901001"_s, 1);
    scan(u"8901001"_s, 2); // the older lot had one
    QTRY_COMPARE(form->cart()->lines().at(1).quantityText, u"1"_s);
    scan(u"8901001"_s, 2);
    QTRY_COMPARE(form->cart()->lines().at(1).quantityText, u"2"_s);
    scan(u"rice-5"_s, 3);
    QCOMPARE(form->cart()->lines().at(0).lot.purchaseDate, u"2025-01-01"_s);
    QVERIFY(error->isHidden());
    QTest::keyClicks(picker->lineEdit(), u"999000"_s);
    QTest::keyClick(picker->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(error->text(), u"No item with code 999000"_s);
    picker->lineEdit()->clear();
    QTest::keyClicks(picker->lineEdit(), u"TEA-9"_s);
    QTest::keyClick(picker->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(error->text(), u"Tea has no stock"_s, 10000);
    QCOMPARE(form->cart()->rowCount(), 3);

    // Cash with change: F6, the amount, Ctrl+Enter. 1 + 2 soap at 30.00 and 1 kg rice at 44.00.
    QTest::keyClick(picker->lineEdit(), Qt::Key_F6);
    auto *received = form->findChild<QLineEdit *>(u"cashReceivedField"_s);
    QTRY_VERIFY(received->hasFocus());
    QTest::keyClicks(received, u"100"_s);
    QCOMPARE(form->findChild<QLabel *>(u"changeLabel"_s)->text(), u"Short ₹34.00"_s);
    QTest::keyClick(received, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(salesCount(), 0);
    received->selectAll();
    QTest::keyClicks(received, u"200"_s);
    QCOMPARE(form->findChild<QLabel *>(u"changeLabel"_s)->text(), u"Change ₹66.00"_s);
    QTest::keyClick(received, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(salesCount(), 3, 10000);
    const Rows paid = TempStore::sync(
        [] { return TempStore::db().rawQuery(u"SELECT mode, amount, cash_received FROM sale_payments"_s); });
    QCOMPARE(paid.size(), 1);
    QCOMPARE(paid.first().toText(u"mode"_s), u"cash"_s);
    QCOMPARE(paid.first().toReal(u"amount"_s), 134.0);
    QCOMPARE(paid.first().toReal(u"cash_received"_s), 200.0);
}

// Lots are offered first to expire first, then those without a date, oldest first; an expired
// lot is listed with its reason but cannot be taken by the arrows, a scan, a choice or the store.
void TstSales::expiredLotsAreRefused()
{
    const QDate today = QDate::currentDate();
    const QString expired = today.addDays(-3).toString(Qt::ISODate);
    struct Lots
    {
        qint64 milk, expired, soon, oldest, newest;
    };
    const Lots lots = TempStore::sync([&] {
        auto &purchases = PurchaseService::instance();
        const qint64 milk =
            CatalogService::instance().createItem({u"Milk"_s, {}, u"Nos"_s, 10, u"8902002"_s, {}, {}}).id;
        Lots l{};
        l.milk = milk;
        l.newest = StockFixture::purchase(milk, 5, 20.0, u"2025-02-01"_s);
        l.soon = StockFixture::purchase(milk, 5, 20.0, u"2025-03-01"_s);
        purchases.setExpiryDate(l.soon, today.addDays(10).toString(Qt::ISODate));
        l.oldest = StockFixture::purchase(milk, 5, 20.0, u"2025-01-15"_s);
        l.expired = StockFixture::purchase(milk, 5, 20.0, u"2025-01-01"_s);
        purchases.setExpiryDate(l.expired, expired);
        return l;
    });
    const QString reason = u"This lot expired on "_s + formatDate(expired);
    const QList<PurchaseLot> offered =
        TempStore::sync([&] { return PurchaseService::instance().getLotsWithRemainingForItem(lots.milk); });
    QList<qint64> order;
    for (const PurchaseLot &lot : offered)
        order << lot.id;
    QCOMPARE(order, (QList<qint64>{lots.expired, lots.soon, lots.oldest, lots.newest}));

    // An expiry before the purchase date is refused.
    QVERIFY_THROWS_EXCEPTION(
        StoreError, TempStore::sync([&] { PurchaseService::instance().setExpiryDate(lots.soon, u"2025-02-28"_s); }));

    SaleFormDialog *form = openForm();
    QApplication::setActiveWindow(form);
    pick(form, u"Milk"_s);
    auto *picker = form->findChild<QComboBox *>(u"saleLotPicker"_s);
    QCOMPARE(picker->count(), 4);
    QVERIFY(picker->itemText(0).endsWith(reason));
    QVERIFY(!(qobject_cast<QStandardItemModel *>(picker->model())->item(0)->flags() & Qt::ItemIsEnabled));
    // The item chosen by name takes the lot that expires next, passing over the expired one; nor
    // do the arrows reach it.
    QCOMPARE(picker->currentIndex(), 1);
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Up);
    QCOMPARE(picker->currentIndex(), 1);
    // Chosen anyway (as a screen reader may): refused with the reason.
    picker->setCurrentIndex(0);
    QCOMPARE(picker->currentIndex(), -1);
    QCOMPARE(currentMessage(form), reason);

    // A scan takes the lot that expires first and has not.
    auto *items = form->findChild<QComboBox *>(u"saleItemPicker"_s);
    items->completer()->setCompletionMode(QCompleter::InlineCompletion);
    items->lineEdit()->setFocus();
    items->lineEdit()->clear();
    QTest::keyClicks(items->lineEdit(), u"8902002"_s);
    QTest::keyClick(items->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(form->cart()->rowCount(), 1, 10000);
    QCOMPARE(form->cart()->lines().at(0).lot.id, lots.soon);
    form->reject();

    // The store refuses the expired lot too, with the same reason.
    try {
        TempStore::sync([&] {
            SaleService::instance().addSaleTransaction({}, {}, {{lots.milk, lots.expired, 1, 22.0, 20.0, 10}}, {},
                                                       today.toString(Qt::ISODate), user_, {});
        });
        QFAIL("an expired lot was sold");
    } catch (const StoreError &e) {
        QCOMPARE(e.message(), reason);
    }
    QCOMPARE(salesCount(), 0);
}

void TstSales::receiptFollowsItsPaper_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<double>("widthMm");
    QTest::newRow("A4, two copies") << int(ReceiptPaper::A4TwoCopies) << 210.0;
    QTest::newRow("80 mm roll") << int(ReceiptPaper::Roll80) << 80.0;
    QTest::newRow("58 mm roll") << int(ReceiptPaper::Roll58) << 58.0;
}

// The receipt is made on the paper the settings name, with the payment stored with the sale.
void TstSales::receiptFollowsItsPaper()
{
    QFETCH(int, paper);
    QFETCH(double, widthMm);
    const QList<Sale> sale = TempStore::sync([this] {
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s, 10);
        const qint64 lot = StockFixture::purchase(rice, 10, 40.0);
        return SaleService::instance().addSaleTransaction(std::nullopt, {}, {{rice, lot, 2, 44, 40, 10}}, {},
                                                          u"2026-12-01"_s, user_,
                                                          SalePayments{{{PaymentMode::Upi, 88}}, std::nullopt});
    });
    QCoro::waitFor(Providers::sale().setReceiptPaper(ReceiptPaper(paper)));
    QCOMPARE(QCoro::waitFor(Providers::sale().receiptPaper()), ReceiptPaper(paper));
    const QByteArray bytes = QCoro::waitFor(Providers::sale().receiptPdf(sale));
    const QString path = QStringLiteral(QUORVEL_TEST_DOCUMENTS_DIR) + u"/receipt-paper-%1.pdf"_s.arg(paper);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QPdfDocument pdf;
    QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
    QVERIFY(std::abs(pdf.pagePointSize(0).width() - widthMm * 72 / 25.4) < 1);
    QVERIFY(pdf.getAllText(0).text().contains(u"Paid by UPI"_s));
}

// A scanner's code and Enter while the sales section has the keyboard (not in a text field) open
// the till with that line.
void TstSales::scanOnTheLogOpensTheTill()
{
    TempStore::sync([] {
        const qint64 soap =
            CatalogService::instance().createItem({u"Soap"_s, {}, u"Nos"_s, 20, u"8901001"_s, {}, {}}).id;
        StockFixture::purchase(soap, 10, 25.0);
    });
    QCoro::waitFor(Providers::catalog().load());
    SalesSection *section = showSection();
    QApplication::setActiveWindow(window_.get());
    // No sale yet: the keyboard is on the section's buttons, not on a text field.
    auto *newSale = section->findChild<QPushButton *>(u"newSaleButton"_s);
    newSale->setFocus();
    QTRY_VERIFY(newSale->hasFocus());
    QTest::keyClicks(newSale, u"8901001"_s);
    QTest::keyClick(newSale, Qt::Key_Return);
    SaleFormDialog *form = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((form = StockUi::topLevel<SaleFormDialog>(u"saleFormDialog"_s)), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(form->cart()->rowCount(), 1, 10000);
    QCOMPARE(form->cart()->lines().first().item.name, u"Soap"_s);
}

void TstSales::scanInAnyFieldLeavesTheAmounts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // The payment's amounts after the scan: cash received, then cash, UPI, card and credit split.
    QTest::addColumn<QString>("amounts");
    QTest::newRow("split cash amount") << u"splitCashField"_s << u"10"_s << u"|10|||"_s;
    QTest::newRow("cash received") << u"cashReceivedField"_s << u"100"_s << u"100||||"_s;
    QTest::newRow("quantity to add") << u"saleQuantityField"_s << u"2"_s << u"||||"_s;
    QTest::newRow("quantity of a cart line") << u"cartQuantityEditor"_s << u"1"_s << u"||||"_s;
    QTest::newRow("notes") << u"saleNotesField"_s << u"paid later"_s << u"||||"_s;
}

// A code and Enter at a scanner's speed, wherever the focus is in the form: the item goes into
// the cart (or the reason why not under the picker) and every field is as it was.
void TstSales::scanInAnyFieldLeavesTheAmounts()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, amounts);
    TempStore::sync([] {
        const qint64 soap =
            CatalogService::instance().createItem({u"Soap"_s, {}, u"Nos"_s, 20, u"8901000000019"_s, {}, {}}).id;
        StockFixture::purchase(soap, 10, 25.0);
        StockFixture::purchase(StockFixture::item(u"Rice"_s, u"Kg"_s), 10, 40.0);
    });
    SaleFormDialog *form = openForm();
    QApplication::setActiveWindow(form);
    pick(form, u"Rice"_s);
    form->findChild<QPushButton *>(u"addToSaleButton"_s)->click();
    auto *cartTable = form->findChild<QTableView *>(u"saleCartTable"_s);
    // The field, with the focus in it and its text as a person typed it.
    auto focusField = [&]() -> QLineEdit * {
        QLineEdit *edit = nullptr;
        if (field == u"splitCashField"_s)
            form->paymentPanel()->choose(PaymentPanel::Split);
        if (field == u"saleQuantityField"_s)
            pick(form, u"Rice"_s);
        if (field == u"cartQuantityEditor"_s) {
            cartTable->setFocus();
            cartTable->edit(cartTable->model()->index(0, SaleCartModel::Quantity));
            // The editor of an earlier edit may linger until deleted: this one has the focus.
            if (QWidget *focus = QApplication::focusWidget(); focus && focus->objectName() == u"cartQuantityEditor"_s)
                edit = qobject_cast<QLineEdit *>(focus);
        } else if (field == u"saleNotesField"_s) {
            edit = form->findChild<TextField *>(field)->lineEdit();
        } else {
            edit = form->findChild<QLineEdit *>(field);
        }
        if (!edit)
            return nullptr;
        edit->setFocus();
        edit->setText(typed);
        return edit;
    };
    auto scan = [](QLineEdit *edit, const QString &code) {
        QTest::keyClicks(edit, code);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    const QString total = form->findChild<QLabel *>(u"saleTotal"_s)->accessibleName();

    QLineEdit *edit = focusField();
    QVERIFY(edit);
    QTRY_VERIFY(edit->hasFocus());
    scan(edit, u"8901999999998"_s);
    auto *reason = form->findChild<QLabel *>(u"scanError"_s);
    QTRY_VERIFY(reason->isVisible());
    QCOMPARE(reason->text(), u"No item with code 8901999999998"_s);
    QCOMPARE(edit->text(), typed);
    QCOMPARE(form->till()->lines().at(0).quantityText, u"1"_s);
    QCOMPARE(form->findChild<QLabel *>(u"saleTotal"_s)->accessibleName(), total);

    edit = focusField();
    QVERIFY(edit);
    QTRY_VERIFY(edit->hasFocus());
    scan(edit, u"8901000000019"_s);
    QTRY_COMPARE_WITH_TIMEOUT(form->cart()->rowCount(), 2, 10000);
    QCOMPARE(form->till()->lines().at(1).item.name, u"Soap"_s);
    QCOMPARE(form->till()->lines().at(0).quantityText, u"1"_s);
    if (field != u"cartQuantityEditor"_s)
        QCOMPARE(edit->text(), typed);
    QCOMPARE(form->paymentPanel()->amounts().join(u'|'), amounts);
    QCOMPARE(salesCount(), 0);
}

void TstSales::creditPastTheLimit_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("withBuyer");
    QTest::addColumn<bool>("sellAnyway");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("recorded");
    const QString over = u"Dues would be ₹4.00 over ASHA's limit of ₹40.00."_s;
    QTest::newRow("no buyer") << u"admin"_s << false << false << QString() << u"Choose the buyer for a sale on credit"_s
                              << 0;
    QTest::newRow("operator is refused") << u"shop_operator"_s << true << false << QString()
                                         << over + u" Only an admin can sell over a buyer's limit."_s << 0;
    QTest::newRow("admin cancels") << u"admin"_s << true << false << over + u" Sell anyway?"_s << QString() << 0;
    QTest::newRow("admin sells anyway") << u"admin"_s << true << true << over + u" Sell anyway?"_s << QString() << 1;
}

// Rice at ₹44 on credit to a buyer whose limit is ₹40: asked of an admin, refused to an
// operator with its reason, refused without a buyer.
void TstSales::creditPastTheLimit()
{
    QFETCH(QString, role);
    QFETCH(bool, withBuyer);
    QFETCH(bool, sellAnyway);
    QFETCH(QString, question);
    QFETCH(QString, refusal);
    QFETCH(int, recorded);
    StockUi::signIn(u"seller"_s, role);
    const qint64 asha = TempStore::sync([] {
        StockFixture::purchase(StockFixture::item(u"Rice"_s, u"Kg"_s), 10, 40.0);
        return BuyerService::instance().saveBuyer(std::nullopt, u"ASHA"_s, {}, {}, 40.0).id;
    });
    letRun(Providers::buyer().load());
    waitOrEnd([] { return Providers::buyer().isLoaded(); }, 10000, "Providers::buyer().isLoaded()");
    SaleFormDialog *form = openForm();
    pick(form, u"Rice"_s);
    form->findChild<QPushButton *>(u"addToSaleButton"_s)->click();
    auto *buyer = form->findChild<QComboBox *>(u"saleBuyerPicker"_s);
    QTRY_VERIFY(buyer->findData(asha) > 0);
    if (withBuyer)
        buyer->setCurrentIndex(buyer->findData(asha));
    QApplication::setActiveWindow(form);
    QTest::keyClick(form, Qt::Key_F10);
    QCOMPARE(form->findChild<PaymentPanel *>()->choice(), PaymentPanel::Credit);
    form->findChild<QPushButton *>(u"completeSaleButton"_s)->click();
    if (!question.isEmpty()) {
        QDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = StockUi::topLevel<QDialog>(u"confirmDialog"_s)));
        QCOMPARE(confirm->findChild<QLabel *>(u"confirmMessage"_s)->text(), question);
        confirm->findChild<QPushButton *>(sellAnyway ? u"confirmButton"_s : u"confirmCancelButton"_s)->click();
    }
    if (!refusal.isEmpty())
        QTRY_COMPARE(currentMessage(form), refusal);
    if (recorded) {
        QTRY_COMPARE(salesCount(), 1);
    } else {
        // Not left busy: the cart is there for another try.
        QTRY_VERIFY(form->findChild<BusyButton *>(u"completeSaleButton"_s)->isEnabled());
        QCOMPARE(form->cart()->rowCount(), 1);
        QCOMPARE(salesCount(), 0);
    }
    const qint64 credit = TempStore::sync([] {
        return TempStore::db().scalar(u"SELECT COUNT(*) FROM sale_payments WHERE mode = 'credit'"_s).toLongLong();
    });
    QCOMPARE(credit, recorded);
}

namespace {
enum class Refused { NoBuyer, OverLimit, ClosedDay, StoreFailure };
} // namespace

void TstSales::refusedSaleLeavesTheTillAsItWas_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("refused");
    QTest::addColumn<QString>("message");
    QTest::newRow("credit without a buyer")
        << u"admin"_s << int(Refused::NoBuyer) << u"Choose the buyer for a sale on credit"_s;
    QTest::newRow("operator over the limit")
        << u"shop_operator"_s << int(Refused::OverLimit)
        << u"Dues would be ₹4.00 over ASHA's limit of ₹40.00. Only an admin can sell over a buyer's limit."_s;
    QTest::newRow("closed day") << u"admin"_s << int(Refused::ClosedDay)
                                << dayClosedMessage(QDate::currentDate().addDays(-1).toString(Qt::ISODate));
    QTest::newRow("store failure") << u"admin"_s << int(Refused::StoreFailure) << u"disk is full"_s;
}

// After a refusal the till is as it was before the press: "Complete Sale (1)" by its text and
// its accessible name, and pressed again once the cause is mended it records the sale.
void TstSales::refusedSaleLeavesTheTillAsItWas()
{
    QFETCH(QString, role);
    QFETCH(int, refused);
    QFETCH(QString, message);
    const qint64 seller = StockUi::signIn(u"seller"_s, role);
    const qint64 asha = TempStore::sync([] {
        StockFixture::purchase(StockFixture::item(u"Rice"_s, u"Kg"_s), 10, 40.0);
        return BuyerService::instance().saveBuyer(std::nullopt, u"ASHA"_s, {}, {}, 40.0).id;
    });
    letRun(Providers::buyer().load());
    waitOrEnd([] { return Providers::buyer().isLoaded(); }, 10000, "Providers::buyer().isLoaded()");
    SaleFormDialog *form = openForm();
    pick(form, u"Rice"_s);
    form->findChild<QPushButton *>(u"addToSaleButton"_s)->click();
    auto *buyer = form->findChild<QComboBox *>(u"saleBuyerPicker"_s);
    QTRY_VERIFY(buyer->findData(asha) > 0);
    switch (Refused(refused)) {
    case Refused::OverLimit:
        buyer->setCurrentIndex(buyer->findData(asha));
        form->paymentPanel()->choose(PaymentPanel::Credit);
        break;
    case Refused::NoBuyer:
        form->paymentPanel()->choose(PaymentPanel::Credit);
        break;
    case Refused::ClosedDay: {
        // Yesterday, closed behind the form's back as another counter would.
        const QDate yesterday = QDate::currentDate().addDays(-1);
        form->findChild<QDateEdit *>(u"saleDateField"_s)->setDate(yesterday);
        TempStore::sync([=] {
            DayCloseService::instance().closeDay(yesterday.toString(Qt::ISODate), 0.0, 0.0, seller, todayStr());
        });
        break;
    }
    case Refused::StoreFailure:
        TempStore::sync([] {
            TempStore::db().execute(u"CREATE TRIGGER refuse_sale BEFORE INSERT ON sales "
                                    "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
        });
        break;
    }
    auto *complete = form->findChild<BusyButton *>(u"completeSaleButton"_s);
    complete->click();
    QTRY_COMPARE_WITH_TIMEOUT(currentMessage(form), message, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!complete->isBusy(), 10000);
    QCOMPARE(complete->text(), u"Complete Sale (1)"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(complete)->text(QAccessible::Name), u"Complete Sale (1)"_s);
    // The close written behind the form's back reaches it as another counter's would: the till
    // then holds the day closed, and Complete Sale waits for another day.
    QTRY_COMPARE(complete->isEnabled(), Refused(refused) != Refused::ClosedDay);
    QCOMPARE(salesCount(), 0);

    switch (Refused(refused)) {
    case Refused::NoBuyer:
    case Refused::OverLimit:
        form->paymentPanel()->choose(PaymentPanel::Cash);
        break;
    case Refused::ClosedDay:
        form->findChild<QDateEdit *>(u"saleDateField"_s)->setDate(QDate::currentDate());
        break;
    case Refused::StoreFailure:
        TempStore::sync([] { TempStore::db().execute(u"DROP TRIGGER refuse_sale"_s); });
        break;
    }
    complete->click();
    QTRY_COMPARE_WITH_TIMEOUT(salesCount(), 1, 10000);
}

// Today closed early: the form says so as it opens and under its date, and "Complete Sale"
// stays disabled with the reason; an earlier day is closed too.
void TstSales::closedDayIsSaidAtOnce()
{
    const QString today = todayStr();
    TempStore::sync([&] {
        StockFixture::purchase(StockFixture::item(u"Rice"_s, u"Kg"_s), 10, 40.0);
        DayCloseService::instance().closeDay(today, 0.0, 0.0, user_, today);
    });
    SaleFormDialog *form = openForm();
    auto *reason = form->findChild<QLabel *>(u"saleDayClosed"_s);
    const QString closed = dayClosedMessage(today);
    QTRY_COMPARE_WITH_TIMEOUT(reason->text(), closed, 10000);
    QVERIFY(reason->isVisible());
    QCOMPARE(QAccessible::queryAccessibleInterface(reason)->role(), QAccessible::AlertMessage);
    QCOMPARE(currentMessage(form), closed);
    pick(form, u"Rice"_s);
    form->findChild<QPushButton *>(u"addToSaleButton"_s)->click();
    auto *complete = form->findChild<BusyButton *>(u"completeSaleButton"_s);
    QCOMPARE(form->cart()->rowCount(), 1);
    QVERIFY(!complete->isEnabled());
    QCOMPARE(complete->toolTip(), closed);
    QCOMPARE(complete->accessibleDescription(), closed);

    const QDate yesterday = QDate::currentDate().addDays(-1);
    form->findChild<QDateEdit *>(u"saleDateField"_s)->setDate(yesterday);
    const QString before =
        u"%1 is before the last close, %2"_s.arg(formatDate(yesterday.toString(Qt::ISODate)), formatDate(today));
    QCOMPARE(reason->text(), before);
    QVERIFY(!complete->isEnabled());
    // Ctrl+Enter is refused with the same reason.
    QApplication::setActiveWindow(form);
    QTest::keyClick(form, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(currentMessage(form), before);
    QCOMPARE(salesCount(), 0);
}

// The item chosen by name takes its first lot that can be sold; a cart line's quantity is changed
// by F2 or typed over; the last line removed gives the focus back to "Select Item"; a refused
// split puts the focus on the amount to correct.
void TstSales::tillByKeyboard()
{
    const QDate today = QDate::currentDate();
    const QString expires = today.addDays(20).toString(Qt::ISODate);
    TempStore::sync([&] {
        auto &purchases = PurchaseService::instance();
        const qint64 milk = StockFixture::item(u"Milk"_s, u"Nos"_s, 0);
        purchases.setExpiryDate(StockFixture::purchase(milk, 5, 20.0, u"2025-01-01"_s),
                                today.addDays(-2).toString(Qt::ISODate));
        purchases.setExpiryDate(StockFixture::purchase(milk, 5, 20.0, u"2025-01-10"_s), expires);
    });
    SaleFormDialog *form = openForm();
    QApplication::setActiveWindow(form);
    auto *picker = form->findChild<QComboBox *>(u"saleItemPicker"_s);
    picker->completer()->setCompletionMode(QCompleter::InlineCompletion);
    QTRY_VERIFY(picker->lineEdit()->hasFocus());
    QTest::keyClicks(picker->lineEdit(), u"milk"_s);
    QTest::keyClick(picker->lineEdit(), Qt::Key_Return);
    auto *quantity = form->findChild<QLineEdit *>(u"saleQuantityField"_s);
    QTRY_VERIFY_WITH_TIMEOUT(quantity->hasFocus(), 10000);
    QCOMPARE(form->findChild<QComboBox *>(u"saleLotPicker"_s)->currentIndex(), 1);
    QTest::keyClick(quantity, Qt::Key_Return, Qt::NoModifier, PersonsPauseMs);
    QCOMPARE(form->cart()->rowCount(), 1);
    QCOMPARE(form->cart()->index(0, SaleCartModel::Lot).data().toString(),
             u"10 Jan · Expires "_s + formatDate(expires));

    auto *cartTable = form->findChild<QTableView *>(u"saleCartTable"_s);
    cartTable->setFocus();
    cartTable->setCurrentIndex(cartTable->model()->index(0, SaleCartModel::ItemName));
    QTest::keyClick(cartTable, Qt::Key_F2);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor);
    QCOMPARE(editor->objectName(), u"cartQuantityEditor"_s);
    QTest::keyClick(editor, Qt::Key_3, Qt::NoModifier, PersonsPauseMs);
    // Enter closes the editor: its key release would reach a deleted widget.
    QTest::keyPress(editor, Qt::Key_Return, Qt::NoModifier, PersonsPauseMs);
    QCOMPARE(form->till()->lines().at(0).quantityText, u"3"_s);
    // Typed over from another cell of the line.
    cartTable->setFocus();
    cartTable->setCurrentIndex(cartTable->model()->index(0, SaleCartModel::ItemName));
    QTest::keyClick(cartTable, Qt::Key_2, Qt::NoModifier, PersonsPauseMs);
    QCOMPARE(form->till()->lines().at(0).quantityText, u"2"_s);
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return, Qt::NoModifier, PersonsPauseMs);

    // A split that does not add up: the focus goes to the amount that can take the rest.
    form->paymentPanel()->choose(PaymentPanel::Split);
    auto *cash = form->findChild<QLineEdit *>(u"splitCashField"_s);
    cash->setText(u"10"_s);
    form->findChild<QPushButton *>(u"completeSaleButton"_s)->click();
    QCOMPARE(currentMessage(form), u"The split amounts must add up to the total: ₹30.00 left to allocate"_s);
    QTRY_VERIFY(form->findChild<QLineEdit *>(u"splitUPIField"_s)->hasFocus());
    cash->setText(u"50"_s);
    form->findChild<QPushButton *>(u"completeSaleButton"_s)->click();
    QTRY_VERIFY(cash->hasFocus());
    QCOMPARE(cash->selectedText(), u"50"_s);

    // The last line out: the focus is back on "Select Item".
    cartTable->setFocus();
    cartTable->setCurrentIndex(cartTable->model()->index(0, SaleCartModel::ItemName));
    QTest::keyClick(cartTable, Qt::Key_Delete);
    QCOMPARE(form->cart()->rowCount(), 0);
    QTRY_VERIFY(picker->lineEdit()->hasFocus());
    QCOMPARE(salesCount(), 0);
}

// The drop-downs are named by their labels, the item search field by its own; the reason a scan
// added nothing is an alert (an offscreen test cannot hear it spoken); the credit hint goes once
// a buyer is chosen.
void TstSales::tillForScreenReaders()
{
    // The application's own accessibility, as main installs it.
    installKeyboardAccess(*qApp);
    TempStore::sync([] {
        StockFixture::purchase(StockFixture::item(u"Rice"_s, u"Kg"_s), 10, 40.0);
        BuyerService::instance().getOrCreate(u"ASHA"_s);
    });
    letRun(Providers::buyer().load());
    waitOrEnd([] { return Providers::buyer().isLoaded(); }, 10000, "Providers::buyer().isLoaded()");
    SaleFormDialog *form = openForm();
    QApplication::setActiveWindow(form);
    pick(form, u"Rice"_s);
    const auto name = [form](const QString &objectName) {
        return QAccessible::queryAccessibleInterface(form->findChild<QWidget *>(objectName))->text(QAccessible::Name);
    };
    QCOMPARE(name(u"saleBuyerPicker"_s), u"Buyer"_s);
    QCOMPARE(name(u"saleLotPicker"_s), u"Purchase Lot"_s);
    QCOMPARE(name(u"paymentModes"_s), u"Mode"_s);
    auto *picker = form->findChild<QComboBox *>(u"saleItemPicker"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(picker->lineEdit())->text(QAccessible::Name), u"Select Item"_s);
    auto *lots = QAccessible::queryAccessibleInterface(form->findChild<QWidget *>(u"saleLotPicker"_s));
    QVERIFY(lots->text(QAccessible::Value).contains(u"Avail: 10/10 Kg"_s));

    picker->completer()->setCompletionMode(QCompleter::InlineCompletion);
    picker->lineEdit()->setFocus();
    picker->lineEdit()->clear();
    QTest::keyClicks(picker->lineEdit(), u"8901999"_s);
    QTest::keyClick(picker->lineEdit(), Qt::Key_Return);
    auto *reason = form->findChild<QLabel *>(u"scanError"_s);
    QCOMPARE(reason->text(), u"No item with code 8901999"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(reason)->role(), QAccessible::AlertMessage);

    form->paymentPanel()->choose(PaymentPanel::Credit);
    auto *hint = form->findChild<QLabel *>(u"creditHint"_s);
    QVERIFY(hint->isVisible());
    auto *buyer = form->findChild<QComboBox *>(u"saleBuyerPicker"_s);
    QTRY_COMPARE(buyer->count(), 2);
    buyer->setCurrentIndex(1);
    QVERIFY(!hint->isVisible());
}

// A roll receipt opened from the log gives the time the sale was written beside its date; a
// sale entered on a later day than its own has no time to give.
void TstSales::rollReceiptHasTheTimeOfSale()
{
    const QString today = todayStr();
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    const QString writtenAt = TempStore::sync([&] {
        const qint64 rice = StockFixture::item(u"Rice"_s, u"Kg"_s, 10);
        const qint64 lot = StockFixture::purchase(rice, 10, 40.0);
        for (const QString &day : {yesterday, today})
            SaleService::instance().addSaleTransaction(std::nullopt, {}, {{rice, lot, 1, 44, 40, 10}}, {}, day, user_,
                                                       SalePayments{{{PaymentMode::Upi, 44}}, std::nullopt});
        return TempStore::db().scalar(u"SELECT created_at FROM sales WHERE sale_date = ?"_s, {today}).toString();
    });
    QCoro::waitFor(Providers::sale().setReceiptPaper(ReceiptPaper::Roll80));
    SalesSection *section = showSection();
    QTRY_COMPARE(section->model()->rowCount(), 2);
    const auto receiptText = [](const QList<Sale> &lines) {
        QBuffer buffer;
        buffer.setData(QCoro::waitFor(Providers::sale().receiptPdf(lines)));
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument pdf;
        pdf.load(&buffer);
        return pdf.getAllText(0).text();
    };
    const QString newest = receiptText(section->model()->transactionAt(0).toSales());
    QVERIFY2(newest.contains(u"Date: %1, %2"_s.arg(formatDate(today), writtenAt.mid(11, 5))), qPrintable(newest));
    const QString entered = receiptText(section->model()->transactionAt(1).toSales());
    QVERIFY2(entered.contains(u"Date: "_s + formatDate(yesterday)), qPrintable(entered));
    QVERIFY2(!entered.contains(u"Date: "_s + formatDate(yesterday) + u','), qPrintable(entered));
}

QTEST_MAIN(TstSales)
#include "tst_sales.moc"
