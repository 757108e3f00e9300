#include "sections/demand/consolidated_demand_view.h"

#include "theme/app_theme.h"
#include "widgets/empty_state.h"
#include "widgets/stock_widgets.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
enum Page { EmptyPage, GridPage };
constexpr int NumberWidth = 44;
constexpr int BuyerWidth = 160;
constexpr int StatusWidth = 52;
constexpr int FixedWidths = NumberWidth + BuyerWidth + StatusWidth; // 256
constexpr int MinItemWidth = 90;
constexpr int NarrowItemWidth = 110;
} // namespace

ConsolidatedDemandView::ConsolidatedDemandView(QWidget *parent)
    : QWidget(parent), stack_(new QStackedWidget(this)), convertAll_(new QPushButton(u"Convert All"_s)),
      tablesColumn_(new QVBoxLayout)
{
    setObjectName(u"consolidatedDemandView"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    auto *empty = new EmptyState("check_circle"_icon, u"No approved pending demands"_s,
                                 u"Approve demands to see them here."_s);
    empty->setObjectName(u"consolidatedEmpty"_s);
    stack_->addWidget(empty);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"consolidatedScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget;
    content->setObjectName(u"consolidatedContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(12);
    auto *buttonRow = new QHBoxLayout;
    convertAll_->setObjectName(u"convertAllButton"_s);
    convertAll_->setProperty("filled", true);
    convertAll_->setAutoDefault(false);
    buttonRow->addWidget(convertAll_);
    buttonRow->addStretch();
    column->addLayout(buttonRow);
    tablesColumn_->setSpacing(6);
    column->addLayout(tablesColumn_);
    column->addStretch();
    scroll->setWidget(content);
    stack_->addWidget(scroll);

    connect(convertAll_, &QPushButton::clicked, this, &ConsolidatedDemandView::convertAllRequested);
    restyle();
}

void ConsolidatedDemandView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange)
        restyle();
    QWidget::changeEvent(event);
}

void ConsolidatedDemandView::restyle()
{
    convertAll_->setIcon(Icons::icon("shopping_cart"_icon, 18, &ThemeColors::onPrimary));
    for (const GridTable &t : std::as_const(tables_)) {
        t.label->setStyleSheet(u"font-weight: 600; color: %1;"_s.arg(mutedColor().name()));
        t.model->layoutChanged();
    }
}

void ConsolidatedDemandView::setEntries(const QList<DemandEntry> &entries)
{
    grid_ = DemandGrid::build(entries);
    stack_->setCurrentIndex(grid_.entryIds.isEmpty() ? EmptyPage : GridPage);
    const int columns = int(grid_.columns.size());
    const int count = (columns + DemandGrid::ColumnsPerTable - 1) / DemandGrid::ColumnsPerTable;

    // Tables are kept and refilled; only the count changes.
    while (tables_.size() > count) {
        GridTable t = tables_.takeLast();
        delete t.label;
        delete t.table;
    }
    while (tables_.size() < count) {
        GridTable t;
        const int index = int(tables_.size());
        t.label = new QLabel;
        t.label->setObjectName(u"gridLabel%1"_s.arg(index));
        t.table = new StockTable;
        t.table->setObjectName(u"gridTable%1"_s.arg(index));
        t.table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t.table->setSelectionMode(QAbstractItemView::SingleSelection);
        t.table->setSelectionBehavior(QAbstractItemView::SelectItems);
        t.table->setShowGrid(true);
        t.table->horizontalHeader()->setDefaultAlignment(Qt::Alignment(int(Qt::AlignCenter) | int(Qt::TextWordWrap)));
        // Item names take at most two lines.
        t.table->horizontalHeader()->setFixedHeight(t.table->fontMetrics().lineSpacing() * 2 + 16);
        t.model = new ConsolidatedGridModel(t.table);
        t.table->setModel(t.model);
        t.table->setAccessibleName(u"Demand grid %1"_s.arg(index + 1));
        tablesColumn_->addWidget(t.label);
        tablesColumn_->addWidget(t.table);
        tables_.append(t);
    }
    for (int i = 0; i < count; ++i) {
        GridTable &t = tables_[i];
        const int first = i * DemandGrid::ColumnsPerTable;
        const int items = std::min(DemandGrid::ColumnsPerTable, columns - first);
        t.model->setGrid(grid_, first, items);
        t.label->setText(DemandGrid::tableLabel(i, count, columns));
        t.label->setVisible(count > 1);
        QList<int> widths{NumberWidth, BuyerWidth};
        for (int k = 0; k < items; ++k)
            widths << -1;
        widths << StatusWidth;
        t.table->setColumnWidths(widths);
        // Item columns under 90 wide: each is 110 and the table scrolls sideways.
        t.table->setNarrowRule(FixedWidths + MinItemWidth * items, NarrowItemWidth);
        t.table->setAccessibleDescription(DemandGrid::tableLabel(i, count, columns));
        fitHeight(t.table);
    }
    restyle();
}

void ConsolidatedDemandView::fitHeight(StockTable *table)
{
    // Each table shows all its rows; the view scrolls them together.
    const int rows = table->model()->rowCount();
    const int height = table->horizontalHeader()->height() + rows * table->verticalHeader()->defaultSectionSize()
        + 2 * table->frameWidth() + table->horizontalScrollBar()->sizeHint().height();
    table->setFixedHeight(height);
}
