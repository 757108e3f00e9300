#include "models/day_close.h"
#include "providers/auth_provider.h"
#include "providers/day_close_provider.h"
#include "providers/providers.h"
#include "sections/sales/day_closes_view.h"
#include "sections/sales/sale_form_dialog.h"
#include "sections/sales/sales_section.h"
#include "services/day_close_service.h"
#include "services/sale_service.h"
#include "support/let_run.h"
#include "support/section_fixture.h"
#include "support/stock_fixture.h"
#include "support/stock_ui.h"
#include "support/temp_store.h"
#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "widgets/date_field.h"
#include "widgets/message_bar.h"
#include "widgets/pdf_preview_dialog.h"
#include "widgets/text_field.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
qint64 closeCount()
{
    return TempStore::sync([] { return TempStore::db().scalar(u"SELECT COUNT(*) FROM day_closes"_s).toLongLong(); });
}
} // namespace

class TstDayCloseView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppTheme::apply(*qApp, false); }
    void init() { fixture_.setUp(); }
    void cleanup()
    {
        DatabaseService::instance().setCounter({});
        fixture_.tearDown(window_);
    }

    // Keyboard only: Close Day from the section, the float and the count typed, the difference
    // shown, Enter to close and to confirm; the close is listed and its document shown.
    void closingADayByKeyboard()
    {
        StockUi::signIn(u"anita"_s, u"admin"_s);
        TempStore::sync([] {
            const qint64 item = StockFixture::item(u"Rice"_s, u"Kg"_s, 25.0);
            const qint64 lot = StockFixture::purchase(item, 100, 10.0, u"2026-01-01"_s);
            SaleService::instance().addSaleTransaction(std::nullopt, {}, {{item, lot, 2, 12.5, 10.0, 25.0}}, {},
                                                       todayStr(), 1, {{{PaymentMode::Cash, 25.0}}, 30.0});
        });
        SalesSection *section = showSection();
        auto *button = section->findChild<QPushButton *>(u"closeDayButton"_s);
        QVERIFY(button->isVisible());
        QCOMPARE(button->accessibleName().isEmpty() ? button->text() : button->accessibleName(), u"Close Day"_s);
        QApplication::setActiveWindow(window_.get());
        QTest::keyClick(window_.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QPointer<QDialog> dialog;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = StockUi::topLevel<QDialog>(u"closeDayDialog"_s)), 10000);
        auto *cash = dialog->findChild<QLabel *>(u"cashSales"_s);
        QTRY_COMPARE_WITH_TIMEOUT(cash->text(), u"₹25.00"_s, 10000);
        // The first close: the float is asked for and has the focus.
        auto *floatField = dialog->findChild<QWidget *>(u"openingFloatField"_s)->findChild<QLineEdit *>();
        QTRY_VERIFY(floatField->hasFocus());
        QTest::keyClicks(floatField, u"1000"_s);
        QTest::keyClick(floatField, Qt::Key_Return);
        auto *counted = dialog->findChild<QWidget *>(u"countedCashField"_s)->findChild<QLineEdit *>();
        QTRY_VERIFY(counted->hasFocus());
        QTest::keyClicks(counted, u"1005"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"expectedCash"_s)->text(), u"₹1,025.00"_s);
        QCOMPARE(dialog->findChild<QLabel *>(u"cashDifference"_s)->text(), u"Short ₹20.00"_s);
        QTest::keyClick(counted, Qt::Key_Return);
        QPointer<QDialog> confirm;
        QTRY_VERIFY((confirm = StockUi::topLevel<QDialog>(u"confirmDialog"_s)));
        // Cancel has the focus: Tab to Close Day, Space presses it.
        QTRY_VERIFY(confirm->findChild<QPushButton *>(u"confirmCancelButton"_s)->hasFocus());
        auto *yes = confirm->findChild<QPushButton *>(u"confirmButton"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(yes->hasFocus());
        QTest::keyClick(yes, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(closeCount(), 1, 10000);
        QPointer<PdfPreviewDialog> document;
        QTRY_VERIFY_WITH_TIMEOUT((document = StockUi::topLevel<PdfPreviewDialog>(u"dayCloseDocument"_s)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(document->isReady(), 10000);
        QCOMPARE(currentMessage(window_.get()), u"%1 closed as Z-1"_s.arg(formatDate(todayStr())));
        document->close();

        // The list on its tab, under the model tester.
        DayClosesView *list = section->closesView();
        new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, list);
        section->findChild<QTabBar *>(u"salesTabs"_s)->setCurrentIndex(2);
        QTRY_COMPARE(list->model()->rowCount(), 1);
        const auto cell = [list](int column) { return list->model()->index(0, column).data().toString(); };
        QCOMPARE(cell(DayCloseTableModel::Number), u"Z-1"_s);
        QCOMPARE(cell(DayCloseTableModel::Expected), u"₹1,025.00"_s);
        QCOMPARE(cell(DayCloseTableModel::Counted), u"₹1,005.00"_s);
        QCOMPARE(cell(DayCloseTableModel::Difference), u"Short ₹20.00"_s);
        QCOMPARE(cell(DayCloseTableModel::ClosedBy), u"anita"_s);

        // Today is closed now: the till says so when its date is today.
        auto *form = new SaleFormDialog(window_.get());
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->open();
        QTRY_VERIFY(form->isVisible());
        auto *date = form->findChild<DateField *>(u"saleDateField"_s);
        date->setDate(QDate::currentDate().addDays(-1));
        date->setDate(QDate::currentDate());
        QTRY_COMPARE_WITH_TIMEOUT(currentMessage(form), dayClosedMessage(todayStr()), 10000);
    }

    // Keyboard only: after an early close the admin reopens the day from its row (Ctrl+R), a
    // reason asked first and Cancel focused in the question; the list shows the reopening, the
    // day is closed again with Ctrl+Enter under a new number.
    void reopeningADayByKeyboard()
    {
        const qint64 admin = StockUi::signIn(u"anita"_s, u"admin"_s);
        TempStore::sync([admin] { DayCloseService::instance().closeDay(todayStr(), 0.0, 0.0, admin, todayStr()); });
        SalesSection *section = showSection();
        DayClosesView *list = section->closesView();
        new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, list);
        section->findChild<QTabBar *>(u"salesTabs"_s)->setCurrentIndex(2);
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, 10000);
        QCOMPARE(StockUi::rowActions(list->table(), 0, DayCloseTableModel::Actions),
                 (QList<int>{DayCloseTableModel::ViewAction, DayCloseTableModel::ReopenAction}));
        QApplication::setActiveWindow(window_.get());
        list->table()->setFocus();
        list->table()->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list->table(), Qt::Key_R, Qt::ControlModifier);
        QPointer<QDialog> dialog;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = StockUi::topLevel<QDialog>(u"reopenDayDialog"_s)), 10000);
        auto *reason = dialog->findChild<QWidget *>(u"reopenReasonField"_s)->findChild<QLineEdit *>();
        QTRY_VERIFY(reason->hasFocus());
        auto *reopen = dialog->findChild<QPushButton *>(u"reopenDayButton"_s);
        QVERIFY(reopen->toolTip().contains(u"Ctrl+Enter"_s));
        QVERIFY(reopen->accessibleDescription().contains(u"Ctrl+Enter"_s));
        // No reason, no question.
        QTest::keyClick(reason, Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(dialog->findChild<TextField *>(u"reopenReasonField"_s)->error(), u"Required"_s);
        QVERIFY(!StockUi::topLevel<QDialog>(u"confirmDialog"_s));
        QTest::keyClicks(reason, u"Closed early by mistake"_s);
        QTest::keyClick(reason, Qt::Key_Return, Qt::ControlModifier);
        QPointer<QDialog> confirm;
        QTRY_VERIFY((confirm = StockUi::topLevel<QDialog>(u"confirmDialog"_s)));
        QTRY_VERIFY(confirm->findChild<QPushButton *>(u"confirmCancelButton"_s)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto *yes = confirm->findChild<QPushButton *>(u"confirmButton"_s);
        QTRY_VERIFY(yes->hasFocus());
        QTest::keyClick(yes, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        const auto cell = [list](int column) { return list->model()->index(0, column).data().toString(); };
        QTRY_VERIFY(cell(DayCloseTableModel::Reopened).startsWith(u"Reopened by anita at "_s));
        QCOMPARE(list->model()->index(0, DayCloseTableModel::Reopened).data(Qt::ToolTipRole).toString(),
                 u"Closed early by mistake"_s);
        QCOMPARE(StockUi::rowActions(list->table(), 0, DayCloseTableModel::Actions),
                 (QList<int>{DayCloseTableModel::ViewAction}));
        QCOMPARE(TempStore::sync([] { return DayCloseService::instance().isClosed(todayStr()); }), false);

        // Closed again from Close Day: the reopened day is proposed, Ctrl+Enter closes it.
        QTest::keyClick(window_.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QPointer<QDialog> closing;
        QTRY_VERIFY_WITH_TIMEOUT((closing = StockUi::topLevel<QDialog>(u"closeDayDialog"_s)), 10000);
        auto *closeButton = closing->findChild<QPushButton *>(u"closeDayButton"_s);
        QVERIFY(closeButton->toolTip().contains(u"Ctrl+Enter"_s));
        QVERIFY(closeButton->accessibleDescription().contains(u"Ctrl+Enter"_s));
        QTRY_VERIFY_WITH_TIMEOUT(closeButton->isEnabled(), 10000);
        QCOMPARE(closing->findChild<DateField *>(u"closeDayDate"_s)->date(), QDate::currentDate());
        auto *counted = closing->findChild<QWidget *>(u"countedCashField"_s)->findChild<QLineEdit *>();
        QTRY_VERIFY(counted->hasFocus());
        QTest::keyClicks(counted, u"0"_s);
        QTest::keyClick(counted, Qt::Key_Enter, Qt::ControlModifier);
        QTRY_VERIFY((confirm = StockUi::topLevel<QDialog>(u"confirmDialog"_s)));
        QTRY_VERIFY(confirm->findChild<QPushButton *>(u"confirmCancelButton"_s)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(confirm->findChild<QPushButton *>(u"confirmButton"_s)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(closeCount(), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 2, 10000);
        QCOMPARE(cell(DayCloseTableModel::Number), u"Z-2"_s);
        if (QPointer<PdfPreviewDialog> document = StockUi::topLevel<PdfPreviewDialog>(u"dayCloseDocument"_s))
            document->close();
    }

    // A shop of one counter sees no counter and no shop close; once a second counter has closed
    // the same day, each row names its counter, each counter's last close may be reopened, and
    // Ctrl+H on a row shows the shop's close of its day.
    void countersAndTheShopClose()
    {
        const qint64 admin = StockUi::signIn(u"anita"_s, u"admin"_s);
        TempStore::sync([admin] { DayCloseService::instance().closeDay(todayStr(), 0.0, 0.0, admin, todayStr()); });
        SalesSection *section = showSection();
        DayClosesView *list = section->closesView();
        new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, list);
        section->findChild<QTabBar *>(u"salesTabs"_s)->setCurrentIndex(2);
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, 10000);
        QVERIFY(list->table()->isColumnHidden(DayCloseTableModel::Counter));
        QVERIFY(!list->findChild<QPushButton *>(u"shopCloseButton"_s)->isVisible());

        // Counter 2 closes the same day through the holder, as its own machine would.
        DatabaseService::instance().setCounter(u"Counter 2"_s);
        auto closing = Providers::dayClose().closeDay(todayStr(), 50.0, 50.0);
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 2, 10000);
        QVERIFY(!list->table()->isColumnHidden(DayCloseTableModel::Counter));
        QCOMPARE(list->model()->index(0, DayCloseTableModel::Counter).data().toString(), u"Counter 2"_s);
        QCOMPARE(list->model()->index(1, DayCloseTableModel::Counter).data().toString(), u"Counter 1"_s);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(StockUi::rowActions(list->table(), row, DayCloseTableModel::Actions),
                     (QList<int>{DayCloseTableModel::ViewAction, DayCloseTableModel::ReopenAction,
                                 DayCloseTableModel::ShopCloseAction}));
        QVERIFY(list->findChild<QPushButton *>(u"shopCloseButton"_s)->isVisible());
        QApplication::setActiveWindow(window_.get());
        list->table()->setFocus();
        list->table()->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list->table(), Qt::Key_H, Qt::ControlModifier);
        QPointer<PdfPreviewDialog> document;
        QTRY_VERIFY_WITH_TIMEOUT((document = StockUi::topLevel<PdfPreviewDialog>(u"shopCloseDocument"_s)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(document->isReady(), 10000);
        QCOMPARE(document->windowTitle(), u"Shop Close — "_s + formatDate(todayStr()));
        document->close();
        DatabaseService::instance().setCounter({});
    }

    // Another counter's close of a day leaves that day open to close here: each counter's days
    // are closed in its own order.
    void anotherCountersCloseLeavesTheDayOpenHere()
    {
        const qint64 admin = StockUi::signIn(u"anita"_s, u"admin"_s);
        const QDate yesterday = QDate::currentDate().addDays(-1);
        DatabaseService::instance().setCounter(u"Counter 2"_s);
        TempStore::sync([admin, yesterday] {
            DayCloseService::instance().closeDay(yesterday.toString(Qt::ISODate), 0.0, 0.0, admin, todayStr());
        });
        DatabaseService::instance().setCounter({});
        showSection();
        QApplication::setActiveWindow(window_.get());
        QTest::keyClick(window_.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QPointer<QDialog> dialog;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = StockUi::topLevel<QDialog>(u"closeDayDialog"_s)), 10000);
        auto *date = dialog->findChild<DateField *>(u"closeDayDate"_s);
        QTRY_VERIFY_WITH_TIMEOUT(date->minimumDate() < yesterday, 10000);
        date->setDate(yesterday);
        QCOMPARE(date->date(), yesterday);
        dialog->close();
    }

    // An operator is not offered Close Day.
    void operatorsDoNotClose()
    {
        StockUi::signIn(u"suresh"_s, u"shop_operator"_s);
        SalesSection *section = showSection();
        QVERIFY(!section->findChild<QPushButton *>(u"closeDayButton"_s)->isVisible());
    }

private:
    SalesSection *showSection()
    {
        window_ = std::make_unique<QWidget>();
        window_->resize(1200, 800);
        auto *section = new SalesSection(window_.get());
        section->resize(window_->size());
        window_->show();
        return section;
    }

    SectionFixture fixture_;
    std::unique_ptr<QWidget> window_;
};

QTEST_MAIN(TstDayCloseView)
#include "tst_day_close_view.moc"
