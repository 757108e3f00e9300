#include "sections/sales/sales_section.h"

#include "providers/auth_provider.h"
#include "providers/catalog_provider.h"
#include "providers/providers.h"
#include "providers/sale_provider.h"
#include "sections/sales/close_day_dialog.h"
#include "sections/sales/day_closes_view.h"
#include "sections/sales/demand_vs_sale_view.h"
#include "sections/sales/receipt_dialog.h"
#include "sections/sales/reprint_dialog.h"
#include "sections/sales/return_dialog.h"
#include "sections/sales/returns_view.h"
#include "sections/sales/sale_form_dialog.h"
#include "sections/sales/sales_log_print_dialog.h"
#include "sections/sales/sales_log_view.h"
#include "theme/app_theme.h"
#include "utils/csv_export.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/date_field.h"
#include "widgets/document_progress.h"
#include "widgets/empty_state.h"
#include "widgets/export_csv_button.h"
#include "widgets/message_bar.h"
#include "widgets/scan_listener.h"
#include "widgets/store_call.h"
#include "widgets/underline_tabs.h"

#include <QAction>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CsvRows salesLogCsv(const QList<SaleLogDay> &days)
{
    qsizetype lines = 0;
    for (const SaleLogDay &d : days)
        lines += d.lines;
    return {
        {u"Date"_s, u"Receipt #"_s, u"Buyer"_s, u"Item"_s, u"Qty"_s, u"Unit"_s, u"Price/Unit"_s, u"Amount"_s,
         u"Profit"_s, u"Sold By"_s, u"Notes"_s, u"Payment"_s, u"Discount"_s, u"Bill Discount"_s, u"Round Off"_s},
        lines,
        [days](const auto &sink) {
            SaleProvider::readLog(days, [&sink](const QList<SaleTransaction> &transactions) {
                for (const SaleTransaction &t : transactions)
                    for (const SaleLogLine &line : t.lines)
                        if (!sink({t.saleDate, t.receiptNumber, t.buyerName, t.itemName(line), line.quantity,
                                   t.itemUnit(line), csvMoney(line.salePricePerUnit), csvMoney(line.amount()),
                                   csvMoney(line.profit()), t.soldByName, t.notes, paymentSummary(t.payment),
                                   csvMoney(fromPaise(line.discountPaise)), csvMoney(fromPaise(line.billDiscountPaise)),
                                   csvMoney(fromPaise(line.roundOffPaise))}))
                            return false;
                return true;
            });
        }};
}

SalesSection::SalesSection(QWidget *parent)
    : QWidget(parent)
    , badge_(new QLabel)
    , search_(new QLineEdit)
    , print_(new BusyButton(u"Print"_s))
    , export_(new ExportCsvButton)
    , closeDay_(new QPushButton(u"Close Day"_s))
    , goToLabel_(new QLabel(u"Go to date"_s))
    , goTo_(new DateField(QDate::currentDate(), QDate(2000, 1, 1), u"dd MMM yyyy"_s, u"Go to date"_s))
    , newSale_(new QPushButton(u"New Sale"_s))
    , tabs_(new QTabBar)
    , pages_(new QStackedWidget)
    , logStack_(new QStackedWidget)
    , model_(new SaleTransactionsModel(Providers::sale(), this))
    , view_(new SalesLogView)
    , foundModel_(new SaleTransactionsModel(this))
    , foundView_(new SalesLogView)
    , foundNote_(new QLabel)
    , searchTimer_(new QTimer(this))
    , closes_(new DayClosesView)
    , returns_(new ReturnsView)
{
    setObjectName(u"salesSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    column->addLayout(buildTools());

    tabs_->setObjectName(u"salesTabs"_s);
    tabs_->setAccessibleName(u"Sales views"_s);
    addUnderlineTabs(column, tabs_, {u"Sales Log"_s, u"Demand Status"_s, u"Day Closes"_s, u"Returns"_s});

    auto *empty = new EmptyState("point_of_sale"_icon, u"No sales recorded"_s);
    empty->setObjectName(u"salesEmpty"_s);
    logStack_->setObjectName(u"salesLogStack"_s);
    logStack_->addWidget(empty);
    view_->setModel(model_);
    connect(model_, &SaleTransactionsModel::rowsArrived, view_->viewport(), qOverload<>(&QWidget::update));
    logStack_->addWidget(view_);
    auto *found = new QWidget;
    auto *foundColumn = new QVBoxLayout(found);
    foundColumn->setContentsMargins(0, 0, 0, 0);
    foundColumn->setSpacing(8);
    foundNote_->setObjectName(u"salesFoundNote"_s);
    foundNote_->setProperty("role", u"caption"_s);
    foundView_->setObjectName(u"salesFoundView"_s);
    foundView_->setAccessibleName(u"Sales found"_s);
    foundView_->setModel(foundModel_);
    foundColumn->addWidget(foundView_, 1);
    logStack_->addWidget(found);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(250);
    connect(searchTimer_, &QTimer::timeout, this, [this] { detach(this, search()); });
    connect(search_, &QLineEdit::textChanged, searchTimer_, qOverload<>(&QTimer::start));
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        searchTimer_->stop();
        detach(this, search());
    });
    connect(foundView_, &SalesLogView::receiptRequested, this, [this](int row) {
        if (row >= 0 && row < foundModel_->rowCount())
            detach(this, showReceiptDialog(this, foundModel_->transactionAt(row).toSales(), true));
    });
    auto *find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, this, [this] {
        if (pages_->currentWidget() == returns_) {
            returns_->focusSearch();
            return;
        }
        if (tabs_->currentIndex() != 0)
            tabs_->setCurrentIndex(0);
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });
    addAction(find);
    // The log's page: the search line above the cards.
    auto *logPage = new QWidget;
    auto *logColumn = new QVBoxLayout(logPage);
    logColumn->setContentsMargins(0, 0, 0, 0);
    logColumn->setSpacing(8);
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(12);
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(foundNote_);
    searchRow->addStretch(1);
    // The log's count beside its search: the tools above are full on an admin's first window.
    searchRow->addWidget(badge_);
    logColumn->addLayout(searchRow);
    logColumn->addWidget(logStack_, 1);
    pages_->addWidget(logPage);
    auto *demand = new DemandVsSaleView;
    demand->setObjectName(u"demandStatusView"_s);
    pages_->addWidget(demand);
    pages_->addWidget(closes_);
    pages_->addWidget(returns_);
    column->addWidget(pages_, 1);

    connect(tabs_, &QTabBar::currentChanged, this, &SalesSection::showTab);
    connect(newSale_, &QPushButton::clicked, this, [this] { detach(this, newSale()); });
    // A code scanned while the log is shown opens the till with that line; a receipt's or a
    // credit note's number does what it does in Find receipt.
    connect(new ScanListener(this), &ScanListener::scanned, this, [this](const QString &code) {
        const QString number = code.trimmed().toUpper();
        if (Providers::catalog().itemWithCode(code))
            detach(this, newSale(code));
        else if (number.startsWith(u"CN-"_s))
            detach(this, reprintNumber(this, number));
        else if (number.startsWith(u"DS-"_s))
            detach(this, returnAgainstReceipt(this, number));
        else
            showMessage(this, u"No item with code %1"_s.arg(code));
    });
    connect(print_, &QPushButton::clicked, this, [this] { detach(this, printSalesLog()); });
    connect(closeDay_, &QPushButton::clicked, this, [this] { detach(this, closeDay()); });
    connect(&Providers::auth(), &AuthProvider::changed, this, &SalesSection::redraw);
    connect(view_, &SalesLogView::receiptRequested, this, &SalesSection::openReceipt);
    connect(view_, &SalesLogView::returnRequested, this, [this](int row) {
        if (row >= 0 && row < model_->rowCount() && model_->isRead(row))
            detach(this, returnAgainstReceipt(this, model_->transactionAt(row).key));
    });
    connect(foundView_, &SalesLogView::returnRequested, this, [this](int row) {
        if (row >= 0 && row < foundModel_->rowCount())
            detach(this, returnAgainstReceipt(this, foundModel_->transactionAt(row).key));
    });
    connect(goTo_, &QDateEdit::dateChanged, this, &SalesSection::goToDate);
    auto &sales = Providers::sale();
    connect(&sales, &SaleProvider::changed, this, &SalesSection::redraw);
    connect(&sales, &SaleProvider::loadFailed, this,
            [this](const QString &message) { showMessage(this, u"Error: "_s + message); });
    redraw();

    // After the first frame: load once for the whole run.
    QTimer::singleShot(0, this, [this] {
        if (!Providers::sale().isLoaded()) {
            auto task = Providers::sale().load();
            detach(this, std::move(task));
        }
        if (!Providers::catalog().isLoaded()) {
            auto task = Providers::catalog().load();
            detach(this, std::move(task));
        }
    });
}

// "Print", "Export CSV", "Go to date", "Find receipt", "Cash In / Out", "Close Day" and "New Sale".
QHBoxLayout *SalesSection::buildTools()
{
    auto *tools = new QHBoxLayout;
    tools->setSpacing(12);
    badge_->setObjectName(u"transactionBadge"_s);
    search_->setObjectName(u"salesSearchField"_s);
    search_->setPlaceholderText(u"Receipt, buyer or amount (Ctrl+F)"_s);
    search_->setAccessibleName(u"Find a sale"_s);
    search_->setAccessibleDescription(u"Receipt number, buyer or amount; Ctrl+F"_s);
    search_->setClearButtonEnabled(true);
    search_->addAction(Icons::icon("search"_icon, 18, &ThemeColors::onSurfaceVariant), QLineEdit::LeadingPosition);
    search_->setMaximumWidth(420);
    print_->setObjectName(u"printSalesLogButton"_s);
    print_->setToolTip(u"Print the sales log (Ctrl+P)"_s);
    print_->setShortcut(QKeySequence::Print);
    tools->addWidget(print_);
    export_->setBaseName(u"sales-log"_s);
    export_->setRowsSource(model_, [] { return salesLogCsv(Providers::sale().daysBetween({}, {})); });
    tools->addWidget(export_);
    goToLabel_->setBuddy(goTo_);
    tools->addSpacing(8);
    tools->addWidget(goToLabel_);
    goTo_->setObjectName(u"salesLogGoToDate"_s);
    goTo_->setToolTip(u"The log from the sales of this day"_s);
    tools->addWidget(goTo_);
    // A receipt typed or scanned opens its return, a credit note its reprint; Cash In / Out
    // beside Close Day.
    auto *findReceipt = new QLineEdit;
    findReceipt->setObjectName(u"findReceiptField"_s);
    findReceipt->setPlaceholderText(u"Find receipt"_s);
    findReceipt->setAccessibleName(u"Find receipt"_s);
    findReceipt->setAccessibleDescription(u"Type or scan a receipt number and press Enter to return goods; a "
                                          "credit note number opens its reprint"_s);
    findReceipt->setMaximumWidth(200);
    // Wide enough to show a whole scanned number.
    findReceipt->setMinimumWidth(findReceipt->fontMetrics().horizontalAdvance(u"DS-00000000-0000"_s) + 24);
    connect(findReceipt, &QLineEdit::returnPressed, this, [this, findReceipt] {
        if (const QString number = findReceipt->text().trimmed().toUpper(); !number.isEmpty()) {
            findReceipt->clear();
            if (number.startsWith(u"CN-"_s))
                detach(this, reprintNumber(this, number));
            else
                detach(this, returnAgainstReceipt(this, number));
        }
    });
    tools->addWidget(findReceipt);
    // An icon beside the field: the tools are full at the width of a small screen.
    auto *reprint = new QToolButton;
    reprint->setObjectName(u"reprintButton"_s);
    reprint->setIcon(Icons::icon("receipt"_icon, 20, &ThemeColors::onSurfaceVariant));
    reprint->setToolTip(u"Reprint a receipt or a credit note by its number (Ctrl+Shift+P)"_s);
    reprint->setAccessibleName(u"Reprint"_s);
    reprint->setAutoRaise(true);
    reprint->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    connect(reprint, &QToolButton::clicked, this, [this] { detach(this, reprintDocument(this)); });
    tools->addWidget(reprint);
    tools->addStretch(1);
    auto *cash = new QPushButton(u"Cash In / Out"_s);
    cash->setObjectName(u"cashMovementButton"_s);
    cash->setToolTip(u"Cash In / Out: money put into or taken out of the drawer"_s);
    connect(cash, &QPushButton::clicked, this, [this] { detach(this, cashInOut(this)); });
    tools->addWidget(cash);
    closeDay_->setObjectName(u"closeDayButton"_s);
    closeDay_->setToolTip(u"Close Day: count the drawer and close the day's sales (Ctrl+Shift+D)"_s);
    closeDay_->setShortcut(QKeySequence(u"Ctrl+Shift+D"_s));
    tools->addWidget(closeDay_);
    newSale_->setObjectName(u"newSaleButton"_s);
    newSale_->setProperty("filled", true);
    newSale_->setToolTip(u"New Sale (Ctrl+N)"_s);
    newSale_->setShortcut(QKeySequence::New);
    tools->addWidget(newSale_);
    return tools;
}

SalesSection::~SalesSection() = default;

void SalesSection::redraw()
{
    const auto &sales = Providers::sale();
    const qsizetype n = sales.transactionCount();
    const bool onLog = tabs_->currentIndex() == 0;
    const ThemeColors &c = AppTheme::current();
    badge_->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: 12px; padding: 4px 12px; }"_s.arg(
        c.secondaryContainer.name(), c.onSecondaryContainer.name()));
    badge_->setText(u"%1 transactions"_s.arg(formatCount(n)));
    badge_->setAccessibleName(badge_->text());
    badge_->setVisible(onLog && n > 0);
    print_->setVisible(onLog);
    export_->setVisible(onLog);
    goTo_->setVisible(onLog && n > 0);
    goToLabel_->setVisible(onLog && n > 0);
    if (const QString oldest = sales.oldestDate(); !oldest.isEmpty()) {
        const QSignalBlocker quiet(goTo_);
        goTo_->setMinimumDate(QDate::fromString(oldest, u"yyyy-MM-dd"_s));
    }
    print_->setBusy(printing_);
    print_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    print_->setEnabled(!printing_ && sales.lineCount() > 0);
    newSale_->setIcon(Icons::icon("add"_icon, 18, &ThemeColors::onPrimary));
    closeDay_->setIcon(Icons::icon("lock"_icon, 18, &ThemeColors::primary));
    // Closing a day is for administrators; the holder refuses anyone else.
    closeDay_->setVisible(Providers::auth().isAdmin());
    search_->setVisible(onLog && n > 0);
    foundNote_->setVisible(!search_->text().trimmed().isEmpty());
    logStack_->setCurrentIndex(!search_->text().trimmed().isEmpty() ? 2 : n == 0 ? 0 : 1);
}

QCoro::Task<> SalesSection::search()
{
    const QString text = search_->text().trimmed();
    const int generation = ++searchGeneration_;
    if (text.isEmpty()) {
        foundModel_->setFound({});
        redraw();
        co_return;
    }
    QPointer<SalesSection> self(this);
    const auto found = co_await storeCall(this, Providers::sale().searchSalesLog(text));
    // A later search, or a cleared field, has the last word.
    if (!self || generation != searchGeneration_ || !found)
        co_return;
    foundModel_->setFound(*found);
    const qsizetype n = found->size();
    foundNote_->setText(matchesText(n, SaleProvider::SearchLimit, text, u"sale"_s, u"sales"_s));
    foundNote_->setAccessibleName(foundNote_->text());
    redraw();
}

void SalesSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme switch: icons and the badge take the new colours.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        redraw();
}

void SalesSection::showTab(int index)
{
    pages_->setCurrentIndex(index);
    if (pages_->currentWidget() == closes_)
        closes_->loadOnce();
    if (pages_->currentWidget() == returns_)
        returns_->loadOnce();
    redraw();
}

QCoro::Task<> SalesSection::newSale(QString scannedCode)
{
    QPointer<SalesSection> self(this);
    auto form = runSaleForm(this, scannedCode);
    const TillOutcome outcome = co_await form;
    if (!self || outcome.sales.isEmpty())
        co_return;
    auto papers = showTillPapers(this, outcome);
    co_await papers;
}

void SalesSection::openReceipt(int row)
{
    if (row < 0 || row >= model_->rowCount() || !model_->isRead(row))
        return;
    detach(this, showReceiptDialog(this, model_->transactionAt(row).toSales(), true));
}

void SalesSection::goToDate(const QDate &date)
{
    const int row = Providers::sale().rowOfDate(date.toString(u"yyyy-MM-dd"_s));
    if (row < 0)
        return;
    const QModelIndex index = model_->index(row);
    view_->setCurrentIndex(index);
    view_->scrollTo(index, QAbstractItemView::PositionAtTop);
}

QCoro::Task<> SalesSection::printSalesLog()
{
    const SaleProvider &sales = Providers::sale();
    if (printing_ || sales.lineCount() == 0)
        co_return;
    QPointer<SalesSection> self(this);
    const QDate oldest = QDate::fromString(sales.oldestDate(), u"yyyy-MM-dd"_s);
    auto picking = pickSalesLogPeriod(this, oldest);
    const std::optional<SalesLogPeriod> period = co_await picking;
    if (!self || printing_ || !period)
        co_return;
    printing_ = true;
    redraw();
    if (sales.transactionCountBetween(period->fromText(), period->toText()) == 0) {
        showMessage(this, u"No sales in "_s + period->title());
    } else {
        auto printing = printDocument(this, u"Sales Log"_s,
                                      sales.salesLogPdf(period->fromText(), period->toText(), period->title()));
        co_await printing;
    }
    if (!self)
        co_return;
    printing_ = false;
    redraw();
}

QCoro::Task<> SalesSection::closeDay()
{
    QPointer<SalesSection> self(this);
    auto closing = runCloseDayDialog(this);
    const std::optional<DayClose> close = co_await closing;
    if (!self || !close)
        co_return;
    showMessage(this, u"%1 closed as %2"_s.arg(formatDate(close->closeDate), close->number()));
    auto document = showDayCloseDocument(this, *close);
    co_await document;
}
