#include "sections/demand/consolidated_demand_view.h"

#include "theme/app_theme.h"
#include "widgets/empty_state.h"
#include "widgets/loading_state.h"
#include "widgets/stock_widgets.h"
#include "utils/number_utils.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
enum Page { EmptyPage, GridPage, LoadingPage };
constexpr int NumberWidth = 44;
constexpr int BuyerWidth = 160;
constexpr int StatusWidth = 52;
constexpr int FixedWidths = NumberWidth + BuyerWidth + StatusWidth; // 256
constexpr int MinItemWidth = 90;
constexpr int NarrowItemWidth = 110;
// Room above a table's label, apart from the table before it.
constexpr int LabelGap = 14;

// Cell borders drawn by the cells themselves, so that the labels between the tables stand free
// of the grid.
class GridDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        const auto kind = ConsolidatedGridModel::RowKind(index.data(ConsolidatedGridModel::RowKindRole).toInt());
        if (kind == ConsolidatedGridModel::LabelRow) {
            // Text only, however the row is selected or hovered.
            opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
            QStyledItemDelegate::paint(painter, opt, index);
            return;
        }
        QStyledItemDelegate::paint(painter, opt, index);
        const QRect r = option.rect;
        painter->save();
        painter->setPen(QPen(AppTheme::current().outlineVariant, 1));
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (kind == ConsolidatedGridModel::HeadingRow)
            painter->drawLine(r.topLeft(), r.topRight());
        if (index.column() == 0)
            painter->drawLine(r.topLeft(), r.bottomLeft());
        painter->restore();
    }
};
} // namespace

ConsolidatedDemandView::ConsolidatedDemandView(QWidget *parent)
    : QWidget(parent)
    , stack_(new QStackedWidget(this))
    , loading_(new LoadingState(u"Loading demand…"_s, u"The demand could not be read."_s))
    , convertAll_(new QPushButton(u"Convert All"_s))
    , table_(new StockTable)
    , model_(new ConsolidatedGridModel(this))
    , refit_(new QTimer(this))
{
    setObjectName(u"consolidatedDemandView"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    auto *empty = new EmptyState("check_circle"_icon, u"No approved pending demands"_s,
                                 u"Approve demands to see them here."_s);
    empty->setObjectName(u"consolidatedEmpty"_s);
    stack_->addWidget(empty);

    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *buttonRow = new QHBoxLayout;
    convertAll_->setObjectName(u"convertAllButton"_s);
    convertAll_->setProperty("filled", true);
    convertAll_->setAutoDefault(false);
    buttonRow->addWidget(convertAll_);
    buttonRow->addStretch();
    column->addLayout(buttonRow);

    table_->setObjectName(u"demandGrid"_s);
    table_->setAccessibleName(u"Demand grid"_s);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setItemDelegate(new GridDelegate(table_));
    table_->setWordWrap(true);
    // Each table of the grid carries its own heading row.
    table_->horizontalHeader()->hide();
    table_->setModel(model_);
    column->addWidget(tableCard(table_), 1);
    stack_->addWidget(page);
    loading_->setObjectName(u"consolidatedLoading"_s);
    stack_->addWidget(loading_);
    stack_->setCurrentIndex(LoadingPage);

    // Heading rows are as tall as their wrapped item names, which depends on the column widths.
    refit_->setSingleShot(true);
    refit_->setInterval(0);
    connect(refit_, &QTimer::timeout, this, &ConsolidatedDemandView::fitRows);
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, refit_, qOverload<>(&QTimer::start));
    connect(convertAll_, &QPushButton::clicked, this, &ConsolidatedDemandView::convertAllRequested);
    restyle();
}

int ConsolidatedDemandView::tableCount() const
{
    return model_->tableCount();
}

void ConsolidatedDemandView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange)
        restyle();
    QWidget::changeEvent(event);
}

void ConsolidatedDemandView::restyle()
{
    wordWidths_.clear();
    headingHeights_.clear();
    convertAll_->setIcon(Icons::icon("shopping_cart"_icon, 18, &ThemeColors::onPrimary));
    // The model paints with the theme's colours.
    table_->viewport()->update();
}

void ConsolidatedDemandView::setEntries(const QList<DemandEntry> &entries)
{
    setGrid(DemandGrid::build(entries));
}

void ConsolidatedDemandView::setLog(const DemandLog &log)
{
    setGrid(DemandGrid::build(log));
}

void ConsolidatedDemandView::setPending(bool failed)
{
    // The grid of a part of the demand would offer a part of it to Convert All.
    if (!grid_.entryIds.isEmpty() || model_->rowCount() > 0)
        setGrid({});
    loading_->setFailed(failed);
    stack_->setCurrentIndex(LoadingPage);
}

bool ConsolidatedDemandView::isPending() const
{
    return stack_->currentIndex() == LoadingPage;
}

void ConsolidatedDemandView::setGrid(DemandGrid::Grid grid)
{
    grid_ = std::move(grid);
    stack_->setCurrentIndex(grid_.entryIds.isEmpty() ? EmptyPage : GridPage);
    model_->setGrid(grid_);
    const int items = model_->itemSlots();
    QList<int> widths{NumberWidth, BuyerWidth};
    for (int k = 0; k < items; ++k)
        widths << -1;
    widths << StatusWidth;
    table_->setColumnWidths(widths);
    // Item columns under 90 wide: each is 110 and the table scrolls sideways.
    table_->setNarrowRule(FixedWidths + MinItemWidth * items, NarrowItemWidth);
    table_->clearSpans();
    for (int t = 0; model_->tableCount() > 1 && t < model_->tableCount(); ++t)
        table_->setSpan(model_->tableRow(t), 0, 1, model_->columnCount());
    table_->setAccessibleDescription(
        model_->tableCount() > 1 ? u"%1 tables of up to 8 items"_s.arg(formatCount(model_->tableCount())) : QString());
    fitRows();
}

int ConsolidatedDemandView::wrappedLines(const QString &name, int width, const QFontMetrics &metrics)
{
    // Wrapped at blanks as the delegate wraps it, word by word: the words of item names repeat,
    // so each is measured once, where a layout of every name would cost a moment on a long
    // grid. A word wider than the column stays whole on its line.
    const auto advance = [&](const QString &word) {
        auto it = wordWidths_.constFind(word);
        if (it == wordWidths_.cend())
            it = wordWidths_.insert(word, metrics.horizontalAdvance(word));
        return *it;
    };
    const int blank = advance(u" "_s);
    int lines = 1;
    int used = -1;
    for (const QString &word : name.split(u' ', Qt::SkipEmptyParts)) {
        const int w = advance(word);
        if (used < 0) {
            used = w;
        } else if (used + blank + w <= width) {
            used += blank + w;
        } else {
            ++lines;
            used = w;
        }
    }
    return lines;
}

void ConsolidatedDemandView::fitRows()
{
    QHeaderView *rows = table_->verticalHeader();
    const int base = rows->defaultSectionSize();
    const QFontMetrics metrics(weightedFont(QFont::Bold));
    // The delegate's text margins on each side, and some air above and below.
    constexpr int HorizontalMargin = 8;
    constexpr int VerticalPadding = 16;
    // Rows sized for an earlier grid go back to the plain height: the header keeps section
    // sizes across a reset of the model.
    QList<int> sized;
    QList<int> heights;
    // Each width a resize passes through adds its measures; only the latest ones are worth keeping.
    if (headingHeights_.size() > 4 * model_->itemSlots() * std::max(1, model_->tableCount()))
        headingHeights_.clear();
    for (int t = 0; t < model_->tableCount(); ++t) {
        const int heading = model_->headingRow(t);
        int height = base;
        for (int c = ConsolidatedGridModel::FirstItem; c < model_->statusColumn(); ++c) {
            const DemandGrid::ItemCol *item = model_->itemAt(heading, c);
            if (!item)
                break;
            const int width = std::max(1, table_->columnWidth(c) - HorizontalMargin);
            // Wrapping is measured once per name and width: the grid is rebuilt on every change
            // of the demand.
            const QString key = QString::number(width) + u'\n' + item->itemName;
            auto it = headingHeights_.constFind(key);
            if (it == headingHeights_.cend())
                it = headingHeights_.insert(key, wrappedLines(item->itemName, width, metrics) * metrics.lineSpacing()
                                                     + VerticalPadding);
            height = std::max(height, *it);
        }
        const int label = model_->tableRow(t);
        if (label != heading) {
            sized << label;
            // The first label has no table above it.
            heights << base - 8 + (t > 0 ? LabelGap : 0);
        }
        sized << heading;
        heights << height;
    }
    for (int row : std::as_const(sizedRows_))
        if (row < model_->rowCount() && !sized.contains(row))
            rows->resizeSection(row, base);
    for (qsizetype i = 0; i < sized.size(); ++i)
        if (rows->sectionSize(sized[i]) != heights[i])
            rows->resizeSection(sized[i], heights[i]);
    sizedRows_ = sized;
}
