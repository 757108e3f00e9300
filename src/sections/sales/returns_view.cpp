#include "sections/sales/returns_view.h"

#include "providers/providers.h"
#include "providers/return_log_provider.h"
#include "sections/sales/reprint_dialog.h"
#include "sections/sales/sales_log_print_dialog.h"
#include "theme/app_theme.h"
#include "utils/csv_export.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/document_progress.h"
#include "widgets/empty_state.h"
#include "widgets/export_csv_button.h"
#include "widgets/message_bar.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SaleReturnsModel::SaleReturnsModel(QObject *parent)
    : ColumnTableModel({left(u"Credit Note"_s), left(u"Date"_s), left(u"Receipt"_s), left(u"Buyer"_s),
                        left(u"Returned"_s), right(u"Refund"_s), left(u"Refund Mode"_s), left(u"Reason"_s),
                        left(u"Made By"_s), centred(u"Actions"_s)},
                       parent)
{
}

void SaleReturnsModel::follow(const ReturnLogProvider *provider)
{
    beginResetModel();
    if (provider_)
        disconnect(&provider_->log(), nullptr, this, nullptr);
    provider_ = provider;
    found_.clear();
    endResetModel();
    const ListSignals *rows = &provider->log();
    connect(rows, &ListSignals::aboutToReset, this, [this] { beginResetModel(); });
    connect(rows, &ListSignals::resetDone, this, [this] { endResetModel(); });
    connect(rows, &ListSignals::aboutToInsert, this, [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(rows, &ListSignals::inserted, this, [this] { endInsertRows(); });
    connect(rows, &ListSignals::aboutToRemove, this, [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(rows, &ListSignals::removed, this, [this] { endRemoveRows(); });
    connect(rows, &ListSignals::rowsChanged, this,
            [this](int first, int last) { emit dataChanged(index(first, 0), index(last, ColumnCount - 1)); });
    connect(provider, &QObject::destroyed, this, [this] {
        beginResetModel();
        provider_ = nullptr;
        endResetModel();
    });
}

void SaleReturnsModel::setFound(const QList<ReturnLogEntry> &found)
{
    beginResetModel();
    if (provider_)
        disconnect(&provider_->log(), nullptr, this, nullptr);
    provider_ = nullptr;
    found_ = found;
    endResetModel();
}

const QList<ReturnLogEntry> &SaleReturnsModel::rows() const
{
    return provider_ ? provider_->entries() : found_;
}

QVariant SaleReturnsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ReturnLogEntry &e = rows().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case CreditNote:
            return e.returnNumber;
        case Date:
            return e.writtenText();
        case Receipt:
            return e.transactionId;
        case Buyer:
            return e.buyerName.isEmpty() ? u"—"_s : e.buyerName;
        case Returned:
            return e.quantityText();
        case Refund:
            return formatCurrency(fromPaise(e.refundPaise));
        case RefundMode:
            return e.refundModeText();
        case Reason:
            return e.reasonText();
        case MadeBy:
            return e.returnedByName;
        default:
            return {};
        }
    case CsvValueRole:
        switch (index.column()) {
        case CreditNote:
            return e.returnNumber;
        case Date: {
            const QDateTime at = QDateTime::fromString(e.createdAt, Qt::ISODateWithMs);
            return at.isValid() ? QVariant(at) : QVariant(e.returnDate);
        }
        case Receipt:
            return e.transactionId;
        case Buyer:
            return e.buyerName;
        case Returned:
            return e.quantityText();
        case Refund:
            return csvMoney(fromPaise(e.refundPaise));
        case RefundMode:
            return e.refundModeText();
        case Reason:
            return e.reasonText();
        case MadeBy:
            return e.returnedByName;
        default:
            return {};
        }
    case Qt::FontRole:
        if (index.column() == CreditNote)
            return weightedFont(QFont::Medium);
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(index.column());
    case RowActionsDelegate::ActionsRole:
        if (index.column() == Actions)
            return QVariant::fromValue(QList<int>{CreditNoteAction, ReceiptAction});
        return QVariant::fromValue(QList<int>{});
    default:
        return {};
    }
}

ReturnsView::ReturnsView(QWidget *parent)
    : QWidget(parent)
    , search_(new QLineEdit)
    , foundNote_(new QLabel)
    , print_(new BusyButton(u"Print"_s))
    , export_(new ExportCsvButton)
    , stack_(new QStackedWidget)
    , model_(new SaleReturnsModel(this))
    , foundModel_(new SaleReturnsModel(this))
    , table_(new StockTable)
    , foundTable_(new StockTable)
    , searchTimer_(new QTimer(this))
{
    setObjectName(u"returnsView"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(12);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(12);
    search_->setObjectName(u"returnsSearchField"_s);
    search_->setPlaceholderText(u"Credit note or receipt number (Ctrl+F)"_s);
    search_->setAccessibleName(u"Find a return"_s);
    search_->setAccessibleDescription(u"Credit note or receipt number; Ctrl+F"_s);
    search_->setClearButtonEnabled(true);
    search_->addAction(Icons::icon("search"_icon, 18, &ThemeColors::onSurfaceVariant), QLineEdit::LeadingPosition);
    search_->setMaximumWidth(360);
    tools->addWidget(search_, 1);
    foundNote_->setObjectName(u"returnsFoundNote"_s);
    foundNote_->setProperty("role", u"caption"_s);
    tools->addWidget(foundNote_);
    tools->addStretch(1);
    print_->setObjectName(u"printReturnsButton"_s);
    print_->setToolTip(u"Print the returns of a period (Ctrl+P)"_s);
    print_->setShortcut(QKeySequence::Print);
    tools->addWidget(print_);
    export_->setObjectName(u"exportReturnsButton"_s);
    export_->setSource(model_, {SaleReturnsModel::Actions});
    export_->setBaseName(u"returns"_s);
    tools->addWidget(export_);
    column->addLayout(tools);

    auto *empty = new EmptyState("assignment_return"_icon, u"No returns yet"_s,
                                 u"Goods taken back against a receipt are listed here"_s);
    empty->setObjectName(u"returnsEmpty"_s);
    stack_->addWidget(empty);
    const QList<RowAction> actions{
        {SaleReturnsModel::CreditNoteAction, "receipt"_icon, {}, u"Credit Note"_s, QKeySequence(Qt::Key_Enter)},
        {SaleReturnsModel::ReceiptAction,
         "point_of_sale"_icon,
         {},
         u"Original Receipt"_s,
         QKeySequence(Qt::CTRL | Qt::Key_R)}};
    // Buyer and reason share what is left; on a narrow window the table scrolls sideways.
    const QList<int> widths{122, 118, 122, -1, 130, 84, 96, -1, 84, 80};
    for (StockTable *table : {table_, foundTable_}) {
        table->setRowActions(SaleReturnsModel::Actions, actions);
        table->setColumnWidths(widths);
        table->setNarrowRule(980, 100);
        connect(table, &StockTable::rowActionTriggered, this, [this, table](const QModelIndex &index, int action) {
            const auto *model = table == table_ ? model_ : foundModel_;
            if (index.row() >= 0 && index.row() < model->rowCount())
                detach(this, open(model->entryAt(index.row()), action));
        });
    }
    table_->setObjectName(u"returnsTable"_s);
    table_->setAccessibleName(u"Returns"_s);
    table_->setModel(model_);
    stack_->addWidget(tableCard(table_));
    foundTable_->setObjectName(u"returnsFoundTable"_s);
    foundTable_->setAccessibleName(u"Returns found"_s);
    foundTable_->setModel(foundModel_);
    stack_->addWidget(tableCard(foundTable_));
    column->addWidget(stack_, 1);

    model_->follow(&Providers::returnLog());
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(250);
    connect(searchTimer_, &QTimer::timeout, this, [this] { detach(this, search()); });
    connect(search_, &QLineEdit::textChanged, searchTimer_, qOverload<>(&QTimer::start));
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        searchTimer_->stop();
        detach(this, search());
    });
    connect(print_, &QPushButton::clicked, this, [this] { detach(this, print()); });
    connect(&Providers::returnLog(), &ReturnLogProvider::changed, this, &ReturnsView::redraw);
    redraw();
}

void ReturnsView::loadOnce()
{
    ReturnLogProvider &log = Providers::returnLog();
    if (!log.isLoaded() && !log.isLoading())
        detach(this, log.load());
}

void ReturnsView::focusSearch()
{
    search_->setFocus(Qt::ShortcutFocusReason);
    search_->selectAll();
}

void ReturnsView::redraw()
{
    const ReturnLogProvider &log = Providers::returnLog();
    const bool searching = !search_->text().trimmed().isEmpty();
    stack_->setCurrentIndex(searching ? 2 : log.entries().isEmpty() ? 0 : 1);
    foundNote_->setVisible(searching);
    print_->setBusy(printing_);
    print_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    // The document and the file list every return: not while the older ones are being read.
    print_->setEnabled(!printing_ && !log.entries().isEmpty() && log.isLoaded());
    export_->setSource(searching ? foundModel_ : model_, {SaleReturnsModel::Actions});
    export_->setListComplete(searching || log.isLoaded());
}

QCoro::Task<> ReturnsView::search()
{
    const QString text = search_->text().trimmed();
    const int generation = ++searchGeneration_;
    if (text.isEmpty()) {
        foundModel_->setFound({});
        redraw();
        co_return;
    }
    QPointer<ReturnsView> self(this);
    const auto found = co_await storeCall(this, Providers::returnLog().search(text));
    // A later search, or a cleared field, has the last word.
    if (!self || generation != searchGeneration_ || !found)
        co_return;
    foundModel_->setFound(*found);
    const qsizetype n = found->size();
    foundNote_->setText(matchesText(n, ReturnLogProvider::SearchLimit, text, u"return"_s, u"returns"_s));
    foundNote_->setAccessibleName(foundNote_->text());
    redraw();
}

QCoro::Task<> ReturnsView::print()
{
    const ReturnLogProvider &log = Providers::returnLog();
    if (printing_ || log.entries().isEmpty() || !log.isLoaded())
        co_return;
    QPointer<ReturnsView> self(this);
    const QDate oldest = QDate::fromString(log.oldestDate(), u"yyyy-MM-dd"_s);
    auto picking = pickPrintPeriod(this, oldest, u"Print Returns"_s, u"Which returns should the printout hold?"_s);
    const std::optional<SalesLogPeriod> period = co_await picking;
    if (!self || printing_ || !period)
        co_return;
    printing_ = true;
    redraw();
    if (log.between(period->fromText(), period->toText()).isEmpty()) {
        showMessage(this, u"No returns in "_s + period->title());
    } else {
        auto printing =
            printDocument(this, u"Returns"_s, log.returnsPdf(period->fromText(), period->toText(), period->title()));
        co_await printing;
    }
    if (!self)
        co_return;
    printing_ = false;
    redraw();
}

QCoro::Task<> ReturnsView::open(ReturnLogEntry entry, int action)
{
    auto shown =
        reprintNumber(this, action == SaleReturnsModel::ReceiptAction ? entry.transactionId : entry.returnNumber);
    co_await shown;
}
