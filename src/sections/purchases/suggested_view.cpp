#include "sections/purchases/suggested_view.h"

#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "providers/purchase_provider.h"
#include "theme/app_theme.h"
#include "utils/csv_export.h"
#include "utils/number_utils.h"
#include "widgets/busy_button.h"
#include "widgets/empty_state.h"
#include "widgets/message_bar.h"
#include "widgets/stock_print.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
const QString Dash = u"—"_s;

QString daysLeftText(const Suggestion &s)
{
    const std::optional<double> left = s.daysLeft();
    return left ? formatQty(std::floor(*left)) : Dash;
}
} // namespace

// --- model

SuggestionModel::SuggestionModel(QObject *parent)
    : ColumnTableModel({left(u"Order"_s), left(u"Item"_s), right(u"Rate/Day"_s), right(u"Stock"_s),
                        right(u"Open Demand"_s), right(u"Days Left"_s), right(u"Suggested"_s), right(u"Price/Unit"_s),
                        right(u"Value"_s)},
                       parent)
{
}

void SuggestionModel::setSuggestions(const QList<Suggestion> &suggestions)
{
    beginResetModel();
    lines_.clear();
    lines_.reserve(suggestions.size());
    for (const Suggestion &s : suggestions)
        lines_.append({s, true, s.quantity});
    endResetModel();
    emit choiceChanged();
}

QList<Suggestion> SuggestionModel::suggestions() const
{
    QList<Suggestion> list;
    list.reserve(lines_.size());
    for (const Line &line : lines_) {
        Suggestion s = line.suggestion;
        s.quantity = line.quantity;
        list.append(s);
    }
    return list;
}

int SuggestionModel::chosenCount() const
{
    return int(std::count_if(lines_.cbegin(), lines_.cend(), [](const Line &l) { return l.chosen; }));
}

void SuggestionModel::toggle(int row)
{
    if (row < 0 || row >= lines_.size())
        return;
    setData(index(row, Order), lines_.at(row).chosen ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

QVariant SuggestionModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Line &line = lines_.at(index.row());
    const Suggestion &s = line.suggestion;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Item:
            return s.itemName;
        case RatePerDay:
            return formatOrderQty(s.dailyRate, s.unit);
        case Stock:
            return formatOrderQty(s.stock, s.unit);
        case OpenDemand:
            return s.openDemand > 0 ? formatOrderQty(s.openDemand, s.unit) : Dash;
        case DaysLeft:
            return daysLeftText(s);
        case Suggested:
            return formatOrderQty(line.quantity, s.unit);
        case PricePerUnit:
            return formatCurrency(s.lastPrice);
        case Value:
            return formatCurrency(line.quantity * s.lastPrice);
        default:
            return {};
        }
    case Qt::EditRole:
        // Typed in the unit shown (kilograms for an item kept in grams).
        if (column == Suggested)
            return formatQty(line.quantity / orderUnit(s.unit).perUnit);
        return {};
    case Qt::CheckStateRole:
        if (column == Order)
            return line.chosen ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::AccessibleTextRole:
        if (column == Order)
            return line.chosen ? u"Ordered"_s : u"Not ordered"_s;
        return {};
    case CsvValueRole:
        switch (column) {
        case Order:
            return line.chosen ? u"yes"_s : u"no"_s;
        case Item:
            return s.itemName;
        case RatePerDay:
            return s.dailyRate;
        case Stock:
            return s.stock;
        case OpenDemand:
            return s.openDemand;
        case DaysLeft:
            return s.daysLeft() ? QVariant(std::floor(*s.daysLeft())) : QVariant(QString());
        case Suggested:
            return line.quantity;
        case PricePerUnit:
            return csvMoney(s.lastPrice);
        case Value:
            return csvMoney(line.quantity * s.lastPrice);
        default:
            return {};
        }
    case Qt::ForegroundRole:
        if (!line.chosen)
            return mutedColor();
        if (column == DaysLeft && s.daysLeft() && *s.daysLeft() < s.leadDays)
            return StatusColors::Red;
        return {};
    case Qt::FontRole:
        if (column == Item)
            return weightedFont(QFont::Medium);
        if (column == Suggested)
            return weightedFont(QFont::Bold);
        return {};
    case Qt::ToolTipRole:
        if (column == Suggested)
            return u"Needed %1 over %2 + %3 days"_s.arg(formatOrderQty(s.needed, s.unit)).arg(s.leadDays).arg(s.coverDays);
        return {};
    case Qt::TextAlignmentRole:
        return columnAlignment(column);
    default:
        return {};
    }
}

bool SuggestionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    Line &line = lines_[index.row()];
    if (index.column() == Order && role == Qt::CheckStateRole) {
        line.chosen = value.toInt() == Qt::Checked;
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
        emit choiceChanged();
        return true;
    }
    if (index.column() == Suggested && role == Qt::EditRole) {
        const std::optional<double> qty = readNumber(value.toString(), NumberRange::AboveZero);
        if (!qty)
            return false;
        line.quantity = *qty * orderUnit(line.suggestion.unit).perUnit;
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
        emit choiceChanged();
        return true;
    }
    return false;
}

Qt::ItemFlags SuggestionModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = ColumnTableModel::flags(index);
    if (index.column() == Order)
        f |= Qt::ItemIsUserCheckable;
    if (index.column() == Suggested)
        f |= Qt::ItemIsEditable;
    return f;
}

// --- view

SuggestedView::SuggestedView(QWidget *parent)
    : QWidget(parent),
      explanation_(new QLabel),
      printButton_(new BusyButton(u"Print"_s)),
      createButton_(new BusyButton(u"Create Purchases"_s)),
      stack_(new QStackedWidget),
      model_(new SuggestionModel(this)),
      table_(new StockTable)
{
    setObjectName(u"suggestedView"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *top = new QHBoxLayout;
    explanation_->setObjectName(u"suggestedExplanation"_s);
    explanation_->setProperty("role", u"caption"_s);
    explanation_->setWordWrap(true);
    top->addWidget(explanation_, 1);
    printButton_->setObjectName(u"printSuggestedButton"_s);
    printButton_->setToolTip(u"Print the suggested purchases (Ctrl+P)"_s);
    printButton_->setShortcut(QKeySequence::Print);
    printButton_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    printButton_->setAutoDefault(false);
    top->addWidget(printButton_, 0, Qt::AlignTop);
    createButton_->setObjectName(u"createSuggestedButton"_s);
    createButton_->setFilled(true);
    createButton_->setAutoDefault(false);
    createButton_->setToolTip(u"Create a purchase lot for every ticked line"_s);
    top->addWidget(createButton_, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *empty = new EmptyState("shopping_cart"_icon, u"Nothing to order"_s,
                                 u"Every item has stock for its lead time and cover days"_s);
    empty->setObjectName(u"suggestedEmpty"_s);
    stack_->addWidget(empty);
    table_->setObjectName(u"suggestedTable"_s);
    table_->setAccessibleName(u"Suggested purchases"_s);
    table_->setModel(model_);
    table_->setColumnWidths({60, -1, 80, 80, 100, 80, 110, 90, 100});
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table_->installEventFilter(this);
    stack_->addWidget(tableCard(table_));
    column->addWidget(stack_, 1);

    connect(createButton_, &QPushButton::clicked, this, [this] { detach(this, createPurchases()); });
    connect(printButton_, &QPushButton::clicked, this, [this] { detach(this, print()); });
    connect(model_, &SuggestionModel::choiceChanged, this, &SuggestedView::redraw);
    redraw();
}

bool SuggestedView::eventFilter(QObject *watched, QEvent *event)
{
    // Space ticks or unticks the current line; F2 or Enter edits its quantity.
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int row = table_->currentIndex().row();
        if (row >= 0 && key->modifiers() == Qt::NoModifier) {
            if (key->key() == Qt::Key_Space) {
                model_->toggle(row);
                return true;
            }
            if (key->key() == Qt::Key_F2 || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                table_->edit(table_->model()->index(row, SuggestionModel::Suggested));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SuggestedView::redraw()
{
    explanation_->setText(
        u"Suggested = sold per day over the last 90 days (from the first purchase when newer, over at least 14 "
        "days) × (lead time %1 + cover %2 days, or the item's own) + approved demand not yet converted − stock on "
        "hand that can be sold (expired lots left out), rounded up to "
        "whole units for counted units. Space ticks a line; F2 changes its quantity."_s.arg(settings_.leadDays)
            .arg(settings_.coverDays));
    stack_->setCurrentIndex(model_->rowCount() == 0 ? 0 : 1);
    createButton_->setEnabled(!createButton_->isBusy() && !loading_ && model_->chosenCount() > 0);
    printButton_->setEnabled(!printButton_->isBusy() && !loading_ && model_->rowCount() > 0);
}

QCoro::Task<> SuggestedView::load()
{
    if (loading_)
        co_return;
    QPointer<SuggestedView> self(this);
    loading_ = true;
    redraw();
    auto task = Providers::purchase().suggestions();
    const auto read = co_await storeCall(this, std::move(task));
    if (!self)
        co_return;
    loading_ = false;
    if (read) {
        settings_ = read->second;
        model_->setSuggestions(read->first);
        loaded_ = true;
    }
    redraw();
}

QCoro::Task<> SuggestedView::createPurchases()
{
    if (createButton_->isBusy() || loading_)
        co_return;
    QList<ConvertLine> lines;
    for (const SuggestionModel::Line &line : model_->lines())
        if (line.chosen)
            lines.append({line.suggestion.itemId, line.quantity, line.suggestion.lastPrice});
    if (lines.isEmpty())
        co_return;
    QPointer<SuggestedView> self(this);
    // Busy until the list is read again: a second press finds nothing to do.
    createButton_->setBusy(true);
    redraw();
    auto task = Providers::purchase().createSuggestedPurchases(lines);
    const auto lots = co_await storeCall(this, std::move(task));
    if (!self)
        co_return;
    // On failure nothing was written: the lines stay as they were, to try again.
    if (lots) {
        showMessage(this, u"%1 purchase(s) created"_s.arg(lots->size()));
        model_->setSuggestions({});
        co_await load();
        if (!self)
            co_return;
    }
    createButton_->setBusy(false);
    redraw();
}

QCoro::Task<> SuggestedView::print()
{
    const QList<Suggestion> lines = model_->suggestions();
    if (lines.isEmpty() || printButton_->isBusy())
        co_return;
    QPointer<SuggestedView> self(this);
    printButton_->setBusy(true);
    auto task = printStockDocument(this, u"Suggested Purchases"_s, u"suggested-purchases"_s,
                                   Providers::purchase().suggestionsPdf(lines));
    co_await task;
    if (!self)
        co_return;
    printButton_->setBusy(false);
    redraw();
}
