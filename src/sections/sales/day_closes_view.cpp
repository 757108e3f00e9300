#include "sections/sales/day_closes_view.h"

#include "providers/auth_provider.h"
#include "providers/day_close_provider.h"
#include "providers/providers.h"
#include "sections/sales/close_day_dialog.h"
#include "theme/app_theme.h"
#include "utils/csv_export.h"
#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/document_progress.h"
#include "widgets/empty_state.h"
#include "widgets/export_csv_button.h"
#include "widgets/message_bar.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Amounts to the right; the difference, a word and an amount, stands apart in the middle.
DayCloseTableModel::DayCloseTableModel(QObject *parent)
    : KeyedTableModel({left(u"Date"_s), left(u"Close"_s), left(u"Counter"_s), right(u"Expected"_s), right(u"Counted"_s),
                       centred(u"Difference"_s), left(u"Closed By"_s), left(u"Reopened"_s), centred(u"Actions"_s)},
                      parent)
{
}

void DayCloseTableModel::setCloses(const QList<DayClose> &closes, const QSet<qint64> &reopenable, bool shopCloses)
{
    const bool actionsChanged = reopenable != reopenable_ || shopCloses != shopCloses_;
    reopenable_ = reopenable;
    shopCloses_ = shopCloses;
    replaceRows(closes_, closes, [](const DayClose &c) { return c.id; });
    // The row that offers an action may keep its place while the action comes or goes.
    if (actionsChanged && !closes_.isEmpty())
        emit dataChanged(index(0, Actions), index(int(closes_.size()) - 1, Actions));
}

QVariant DayCloseTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const DayClose &c = closes_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case Date:
            return formatDate(c.closeDate);
        case Number:
            return c.number();
        case Counter:
            return c.counter;
        case Expected:
            return formatCurrency(c.expectedCash);
        case Counted:
            return formatCurrency(c.countedCash);
        case Difference:
            return cashDifferenceText(c.expectedCash, c.countedCash);
        case ClosedBy:
            return c.closedByName;
        case Reopened:
            return c.reopenedText();
        default:
            return {};
        }
    case Qt::ToolTipRole:
        if (index.column() == Reopened && c.reopening)
            return c.reopening->reason;
        return {};
    case CsvValueRole:
        switch (index.column()) {
        case Date:
            return c.closeDate;
        case Number:
            return c.number();
        case Counter:
            return c.counter;
        case Expected:
            return csvMoney(c.expectedCash);
        case Counted:
            return csvMoney(c.countedCash);
        case Difference:
            return csvMoney(c.difference());
        case ClosedBy:
            return c.closedByName;
        case Reopened:
            return c.reopening ? c.reopenedText() + u": "_s + c.reopening->reason : QString();
        default:
            return {};
        }
    case Qt::ForegroundRole:
        if (index.column() == Difference) {
            const qint64 paise = toPaise(c.difference());
            return paise < 0 ? StatusColors::Red : paise > 0 ? StatusColors::Orange : StatusColors::Green;
        }
        return {};
    case Qt::FontRole:
        if (index.column() == Number)
            return weightedFont(QFont::Medium);
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(index.column());
    case RowActionsDelegate::ActionsRole:
        if (index.column() == Actions) {
            QList<int> actions{ViewAction};
            if (reopenable_.contains(c.id))
                actions.append(ReopenAction);
            if (shopCloses_)
                actions.append(ShopCloseAction);
            return QVariant::fromValue(actions);
        }
        return QVariant::fromValue(QList<int>{});
    default:
        return {};
    }
}

DayClosesView::DayClosesView(QWidget *parent)
    : QWidget(parent)
    , print_(new BusyButton(u"Print"_s))
    , shopClose_(new QPushButton(u"Shop Close"_s))
    , stack_(new QStackedWidget)
    , model_(new DayCloseTableModel(this))
    , table_(new StockTable)
{
    setObjectName(u"dayClosesView"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(12);
    auto *tools = new QHBoxLayout;
    tools->setSpacing(12);
    print_->setObjectName(u"printDayClosesButton"_s);
    print_->setToolTip(u"Print the list of day closes"_s);
    tools->addWidget(print_);
    export_ = new ExportCsvButton;
    export_->setObjectName(u"exportDayClosesButton"_s);
    export_->setSource(model_, {DayCloseTableModel::Actions});
    export_->setBaseName(u"day-closes"_s);
    tools->addWidget(export_);
    // Every counter's close of the chosen row's day and their sum.
    shopClose_->setObjectName(u"shopCloseButton"_s);
    shopClose_->setToolTip(u"Every counter's close of the chosen day, added up (Ctrl+H on a row)"_s);
    shopClose_->setAccessibleDescription(shopClose_->toolTip());
    shopClose_->setIcon(Icons::icon("storefront"_icon, 18, &ThemeColors::primary));
    tools->addWidget(shopClose_);
    tools->addStretch(1);
    column->addLayout(tools);

    auto *empty = new EmptyState("lock"_icon, u"No days closed yet"_s);
    empty->setObjectName(u"dayClosesEmpty"_s);
    stack_->addWidget(empty);
    table_->setObjectName(u"dayClosesTable"_s);
    table_->setAccessibleName(u"Day closes"_s);
    table_->setModel(model_);
    table_->setRowActions(
        DayCloseTableModel::Actions,
        {{DayCloseTableModel::ViewAction, "receipt"_icon, {}, u"View Close"_s, QKeySequence(Qt::Key_Enter)},
         {DayCloseTableModel::ReopenAction, "lock_open"_icon, {}, u"Reopen Day"_s, QKeySequence(Qt::CTRL | Qt::Key_R)},
         {DayCloseTableModel::ShopCloseAction,
          "storefront"_icon,
          {},
          u"Shop Close"_s,
          QKeySequence(Qt::CTRL | Qt::Key_H)}});
    table_->setColumnWidths({110, 70, 110, 120, 120, 140, -1, -1, 110});
    stack_->addWidget(tableCard(table_));
    column->addWidget(stack_, 1);

    connect(print_, &QPushButton::clicked, this, [this] { detach(this, print()); });
    connect(shopClose_, &QPushButton::clicked, this, [this] {
        if (const QString day = chosenDay(); !day.isEmpty())
            detach(this, showShopCloseDocument(this, day));
    });
    connect(table_, &StockTable::rowActionTriggered, this, [this](const QModelIndex &index, int action) {
        if (index.row() < 0 || index.row() >= model_->rowCount())
            return;
        const DayClose &close = model_->closeAt(index.row());
        if (action == DayCloseTableModel::ReopenAction)
            detach(this, reopen(close));
        else if (action == DayCloseTableModel::ShopCloseAction)
            detach(this, showShopCloseDocument(this, close.closeDate));
        else
            detach(this, showDayCloseDocument(this, close));
    });
    connect(&Providers::auth(), &AuthProvider::changed, this, &DayClosesView::redraw);
    connect(&Providers::dayClose(), &DayCloseProvider::changed, this, &DayClosesView::redraw);
    redraw();
}

void DayClosesView::loadOnce()
{
    if (!Providers::dayClose().isLoaded() && !Providers::dayClose().isLoading())
        detach(this, Providers::dayClose().load());
}

void DayClosesView::redraw()
{
    const DayCloseProvider &holder = Providers::dayClose();
    const QList<DayClose> &closes = holder.closes();
    // Each counter's last close, the first of its counter in the list, may be reopened.
    QSet<qint64> reopenable;
    QSet<QString> seen;
    for (const DayClose &c : closes)
        if (!seen.contains(c.counter)) {
            seen.insert(c.counter);
            if (holder.canReopen(c))
                reopenable.insert(c.id);
        }
    // A shop of one counter sees neither counter names nor shop closes.
    const bool several = holder.severalCounters();
    model_->setCloses(closes, reopenable, several);
    table_->setColumnHidden(DayCloseTableModel::Counter, !several);
    export_->setSource(model_, several ? QList<int>{DayCloseTableModel::Actions}
                                       : QList<int>{DayCloseTableModel::Counter, DayCloseTableModel::Actions});
    shopClose_->setVisible(several);
    shopClose_->setEnabled(!closes.isEmpty());
    stack_->setCurrentIndex(closes.isEmpty() ? 0 : 1);
    print_->setBusy(printing_);
    print_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    // The document and the file list every close: not while the older ones are being read.
    print_->setEnabled(!printing_ && !closes.isEmpty() && Providers::dayClose().isLoaded());
    export_->setListComplete(Providers::dayClose().isLoaded());
}

QCoro::Task<> DayClosesView::print()
{
    if (printing_ || Providers::dayClose().closes().isEmpty() || !Providers::dayClose().isLoaded())
        co_return;
    QPointer<DayClosesView> self(this);
    printing_ = true;
    redraw();
    auto printing = printDocument(this, u"Day Closes"_s, Providers::dayClose().closesPdf());
    co_await printing;
    if (!self)
        co_return;
    printing_ = false;
    redraw();
}

QString DayClosesView::chosenDay() const
{
    const QModelIndex current = table_->currentIndex();
    if (current.isValid() && current.row() < model_->rowCount())
        return model_->closeAt(current.row()).closeDate;
    return model_->rowCount() > 0 ? model_->closeAt(0).closeDate : QString();
}

QCoro::Task<> DayClosesView::reopen(DayClose close)
{
    if (!Providers::dayClose().canReopen(close))
        co_return;
    QPointer<DayClosesView> self(this);
    auto reopening = runReopenDayDialog(this, close);
    const std::optional<DayClose> reopened = co_await reopening;
    if (self && reopened)
        showMessage(this, u"%1 is open again: %2"_s.arg(formatDate(reopened->closeDate), reopened->reopenedText()));
}
