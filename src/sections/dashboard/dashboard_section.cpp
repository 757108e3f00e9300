#include "sections/dashboard/dashboard_section.h"

#include "providers/partner_provider.h"
#include "providers/providers.h"
#include "sections/dashboard/gst_returns_dialog.h"
#include "sections/dashboard/pnl_models.h"
#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"
#include "widgets/badge_delegate.h"
#include "widgets/busy_button.h"
#include "widgets/chart_panel.h"
#include "widgets/spinner.h"
#include "widgets/stock_print.h"
#include "widgets/stock_widgets.h"
#include "widgets/store_call.h"

#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// A figure with its icon on a tinted square, a small label, the value and a line below.
class StatCard final : public QFrame
{
public:
    StatCard(const QString &name, QWidget *parent = nullptr)
        : QFrame(parent), icon_(new QLabel), label_(new QLabel), value_(new QLabel), line_(new QLabel)
    {
        setObjectName(name);
        setProperty("card", true);
        setFocusPolicy(Qt::TabFocus);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(12);
        icon_->setFixedSize(44, 44);
        icon_->setAlignment(Qt::AlignCenter);
        row->addWidget(icon_, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        label_->setObjectName(u"statLabel"_s);
        value_->setObjectName(u"statValue"_s);
        line_->setObjectName(u"statLine"_s);
        texts->addWidget(label_);
        texts->addWidget(value_);
        texts->addWidget(line_);
        row->addLayout(texts, 1);
    }

    void setFigure(IconName icon, const QColor &color, const QString &label, const QString &value, const QString &line)
    {
        icon_->setPixmap(Icons::pixmap(icon, 24, color));
        icon_->setStyleSheet(u"background: %1; border-radius: 10px;"_s.arg(AppTheme::tint(color).name()));
        label_->setText(label);
        label_->setStyleSheet(u"font-size: 9pt; color: %1;"_s.arg(AppTheme::current().onSurfaceVariant.name()));
        value_->setText(value);
        value_->setStyleSheet(u"font-size: 15pt; font-weight: 700; color: %1;"_s.arg(color.name()));
        line_->setText(line);
        line_->setStyleSheet(u"font-size: 8.5pt; color: %1;"_s.arg(AppTheme::current().onSurfaceVariant.name()));
        setAccessibleName(label);
        setAccessibleDescription(value + u", "_s + line);
    }

private:
    QLabel *icon_;
    QLabel *label_;
    QLabel *value_;
    QLabel *line_;
};

namespace {

const QList<QColor> &sliceColors()
{
    static const QList<QColor> colors{StatusColors::Blue,   StatusColors::Green, StatusColors::Orange,
                                      StatusColors::Purple, StatusColors::Red,   StatusColors::Teal};
    return colors;
}

QString monthOf(const QString &date)
{
    return QLocale(QLocale::English).toString(QDate::fromString(date, u"yyyy-MM-dd"_s), u"MMMM yyyy"_s);
}

// What one bar of the revenue chart stands for, said beside its legend.
QString barPeriodText(ChartPeriod period)
{
    switch (period) {
    case ChartPeriod::Week:
        return u"Weekly totals (Monday to Sunday)"_s;
    case ChartPeriod::Month:
        return u"Monthly totals"_s;
    case ChartPeriod::Day:
        break;
    }
    return u"Daily totals"_s;
}

QDate dayOf(const QString &date)
{
    return QDate::fromString(date, u"yyyy-MM-dd"_s);
}

// The label under a bar: the day ("04", or "04 Mar" where the bars span months), the first day
// of the week, or the month ("Mar 25").
QString barLabel(const ChartBar &bar, ChartPeriod period, bool oneMonth)
{
    const QLocale english(QLocale::English);
    if (period == ChartPeriod::Month)
        return english.toString(dayOf(bar.first), u"MMM yy"_s);
    if (period == ChartPeriod::Day && oneMonth)
        return bar.first.mid(8);
    return english.toString(dayOf(bar.first), u"dd MMM"_s);
}

// The bar's days in full, for the table and the screen reader.
QString barText(const ChartBar &bar, ChartPeriod period)
{
    if (period == ChartPeriod::Month)
        return QLocale(QLocale::English).toString(dayOf(bar.first), u"MMMM yyyy"_s);
    if (bar.first == bar.last)
        return formatDate(bar.first);
    return u"%1 – %2"_s.arg(formatDate(bar.first), formatDate(bar.last));
}

// Tall enough for every row up to a screenful; longer tables scroll inside.
void fitHeight(StockTable *table)
{
    const int rows = std::min(table->model()->rowCount(), 14);
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() + rows * rowHeight + 4);
}

QLabel *mutedLabel(const QString &text = {})
{
    auto *label = new QLabel(text);
    label->setStyleSheet(u"color: %1;"_s.arg(StatusColors::Grey.name()));
    return label;
}

} // namespace

QString pnlTitle(DateRangeMode mode, const QString &from, const QString &to)
{
    switch (mode) {
    case DateRangeMode::Today:
        return u"Daily P&L — "_s + formatDate(from);
    case DateRangeMode::ThisMonth:
        return u"Monthly Summary — "_s + monthOf(from);
    case DateRangeMode::Custom:
        break;
    }
    if (from == to)
        return u"P&L — "_s + formatDate(from);
    return u"Summary — %1 to %2"_s.arg(formatDate(from), formatDate(to));
}

QString profitShareTitle(DateRangeMode mode, const QString &from, const QString &to)
{
    if (mode == DateRangeMode::ThisMonth)
        return u"Profit Distribution — "_s + monthOf(from);
    if (from == to)
        return u"Profit Distribution — "_s + formatDate(from);
    return u"Profit Distribution — %1 to %2"_s.arg(formatDate(from), formatDate(to));
}

DashboardSection::DashboardSection(QWidget *parent)
    : QWidget(parent)
    , segments_(new QButtonGroup(this))
    , printButton_(new BusyButton(u"Print"_s))
    , error_(new QLabel)
    , barPeriod_(mutedLabel())
    , stack_(new QStackedWidget)
    , salesCard_(new StatCard(u"salesCard"_s))
    , purchasesCard_(new StatCard(u"purchasesCard"_s))
    , profitCard_(new StatCard(u"profitCard"_s))
    , costCard_(new StatCard(u"costCard"_s))
    , revenueChart_(new ChartPanel(u"Revenue vs Cost"_s, 200))
    , topChart_(new ChartPanel(u"Top Items by Revenue"_s, 200))
    , topList_(new QVBoxLayout)
    , pnlTitle_(new QLabel)
    , pnlStack_(new QStackedWidget)
    , itemModel_(new ItemPnlModel(this))
    , dateModel_(new DatePnlModel(this))
    , itemTable_(new StockTable)
    , dateTable_(new StockTable)
    , shareCard_(new QFrame)
    , shareTitle_(new QLabel)
    , shareTotal_(mutedLabel())
    , noPartners_(mutedLabel(u"No partners defined. Add partners in Settings → Partners."_s))
    , shareTable_(new QWidget)
    , shareGrid_(new QGridLayout(shareTable_))
{
    setObjectName(u"dashboardSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 8);
    column->setSpacing(10);

    column->addLayout(buildRangeBar());

    error_->setObjectName(u"dashboardError"_s);
    error_->setProperty("role", u"fieldError"_s);
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);

    // Pages: nothing yet, loading, the figures.
    stack_->addWidget(new QWidget);
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    auto *spinner = new Spinner(spinnerPage);
    spinner->setObjectName(u"dashboardSpinner"_s);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    spinnerLayout->addStretch();
    stack_->addWidget(spinnerPage);

    stack_->addWidget(buildFigures());
    column->addWidget(stack_, 1);

    revenueChart_->setRestyle([this] { redraw(); });
    // A click, and a screen reader's toggle of a segment (which checks it without pressing it),
    // both choose the range; the holder's own range checked back here chooses nothing.
    connect(segments_, &QButtonGroup::idClicked, this, [this](int id) { detach(this, chooseRange(id)); });
    connect(segments_, &QButtonGroup::idPressed, this, [this] { pressing_ = true; });
    connect(segments_, &QButtonGroup::idReleased, this, [this] { pressing_ = false; });
    connect(segments_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked && !checkingMode_ && !pressing_)
            detach(this, chooseRange(id));
    });
    connect(printButton_, &QPushButton::clicked, this, [this] { detach(this, print()); });
    connect(&Providers::dashboard(), &DashboardProvider::changed, this, &DashboardSection::redraw);
    connect(&Providers::partner(), &PartnerProvider::changed, this, &DashboardSection::redrawShares);
    redraw();

    // After the first frame: today's figures; the shell reloads the range on every visit.
    QTimer::singleShot(0, this, [this] { detach(this, load(DateRangeMode::Today)); });
}

// The figures' page: the cards, the charts, the P&L and the partners' split, scrolling.
QScrollArea *DashboardSection::buildFigures()
{
    auto *content = new QWidget;
    content->setObjectName(u"dashboardContent"_s);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 8, 16);
    contentLayout->setSpacing(14);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(14);
    for (StatCard *card : {salesCard_, purchasesCard_, profitCard_, costCard_})
        cards->addWidget(card, 1);
    contentLayout->addLayout(cards);

    contentLayout->addLayout(buildCharts());
    contentLayout->addWidget(buildPnlCard());
    buildShareCard();
    contentLayout->addWidget(shareCard_);
    contentLayout->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"dashboardScroll"_s);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

// "Today", "This Month" and "Custom Range" as one segmented control, and "Print".
QHBoxLayout *DashboardSection::buildRangeBar()
{
    auto *bar = new QHBoxLayout;
    bar->setSpacing(0);
    const QStringList segmentNames{u"Today"_s, u"This Month"_s, u"Custom Range"_s};
    const QStringList objectNames{u"rangeToday"_s, u"rangeThisMonth"_s, u"rangeCustom"_s};
    for (int i = 0; i < 3; ++i) {
        auto *segment = new QPushButton(segmentNames[i]);
        segment->setObjectName(objectNames[i]);
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setProperty("segment", i == 0 ? u"first"_s : i == 2 ? u"last"_s : u"middle"_s);
        segments_->addButton(segment, i);
        bar->addWidget(segment);
    }
    segments_->setExclusive(true);
    bar->addStretch();
    printButton_->setObjectName(u"printDashboardButton"_s);
    printButton_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    printButton_->setToolTip(u"Print the P&L (Ctrl+P)"_s);
    printButton_->setShortcut(QKeySequence::Print);
    bar->addWidget(printButton_);
    // The month's GST returns, beside the other reports.
    auto *gst = new QPushButton(u"GST"_s);
    gst->setObjectName(u"gstReturnsButton"_s);
    gst->setToolTip(u"GST returns of a month: the GSTR-1 files and the tax summary (Ctrl+G)"_s);
    gst->setAccessibleName(u"GST returns"_s);
    gst->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    gst->setAutoDefault(false);
    connect(gst, &QPushButton::clicked, this, [this] { detach(this, runDialog(new GstReturnsDialog(this))); });
    bar->addSpacing(8);
    bar->addWidget(gst);
    return bar;
}

// Revenue against cost by day, and the top items by revenue.
QHBoxLayout *DashboardSection::buildCharts()
{
    auto *charts = new QHBoxLayout;
    charts->setSpacing(14);
    revenueChart_->setObjectName(u"revenueChart"_s);
    auto *legend = new QHBoxLayout;
    legend->addWidget(legendEntry(StatusColors::Blue, u"Revenue"_s));
    legend->addWidget(legendEntry(StatusColors::Orange, u"Cost"_s));
    legend->addStretch();
    barPeriod_->setObjectName(u"revenueChartPeriod"_s);
    legend->addWidget(barPeriod_);
    revenueChart_->footer()->addLayout(legend);
    topChart_->setObjectName(u"topItemsChart"_s);
    topChart_->footer()->addLayout(topList_);
    charts->addWidget(revenueChart_, 1);
    charts->addWidget(topChart_, 1);
    return charts;
}

// The P&L by item or by date, or that the period has no transactions.
QFrame *DashboardSection::buildPnlCard()
{
    auto *pnlCard = new QFrame;
    pnlCard->setObjectName(u"pnlCard"_s);
    pnlCard->setProperty("card", true);
    auto *pnlLayout = new QVBoxLayout(pnlCard);
    pnlLayout->setContentsMargins(16, 12, 16, 12);
    pnlTitle_->setObjectName(u"pnlTitle"_s);
    pnlTitle_->setStyleSheet(u"font-weight: 600; font-size: 11pt;"_s);
    pnlLayout->addWidget(pnlTitle_);
    auto *noRows = mutedLabel(u"No transactions in this period"_s);
    noRows->setObjectName(u"pnlEmpty"_s);
    noRows->setAlignment(Qt::AlignCenter);
    noRows->setMinimumHeight(60);
    pnlStack_->addWidget(noRows);
    itemTable_->setObjectName(u"itemPnlTable"_s);
    itemTable_->setAccessibleName(u"P&L by item"_s);
    itemTable_->setModel(itemModel_);
    itemTable_->setColumnWidths({40, -1, 55, 88, 88, 88, 88, 88, 88, 88, 110});
    itemTable_->setNarrowRule(733 + 110, 160);
    itemTable_->setWordWrap(true);
    itemTable_->setTextElideMode(Qt::ElideRight);
    itemTable_->setItemDelegate(new BadgeDelegate(itemTable_));
    pnlStack_->addWidget(itemTable_);
    dateTable_->setObjectName(u"datePnlTable"_s);
    dateTable_->setAccessibleName(u"P&L by date"_s);
    dateTable_->setModel(dateModel_);
    dateTable_->setColumnWidths({110, 90, -1, -1, -1, 120});
    dateTable_->setItemDelegate(new BadgeDelegate(dateTable_));
    pnlStack_->addWidget(dateTable_);
    pnlLayout->addWidget(pnlStack_);
    return pnlCard;
}

// The partners' split of the profit.
void DashboardSection::buildShareCard()
{
    shareCard_->setObjectName(u"profitShareCard"_s);
    shareCard_->setProperty("card", true);
    auto *shareLayout = new QVBoxLayout(shareCard_);
    shareLayout->setContentsMargins(16, 12, 16, 12);
    auto *shareHead = new QHBoxLayout;
    auto *handshake = new IconLabel(Icons::icon("handshake"_icon, 22, &ThemeColors::primary), 22);
    handshake->setObjectName(u"profitShareIcon"_s);
    shareHead->addWidget(handshake);
    shareTitle_->setObjectName(u"profitShareTitle"_s);
    shareTitle_->setStyleSheet(u"font-weight: 600; font-size: 11pt;"_s);
    shareHead->addWidget(shareTitle_, 1);
    shareLayout->addLayout(shareHead);
    shareTotal_->setObjectName(u"profitShareTotal"_s);
    shareLayout->addWidget(shareTotal_);
    noPartners_->setObjectName(u"noPartnersHint"_s);
    shareLayout->addWidget(noPartners_);
    shareTable_->setObjectName(u"profitShareTable"_s);
    shareGrid_->setContentsMargins(0, 6, 0, 0);
    shareGrid_->setHorizontalSpacing(24);
    shareLayout->addWidget(shareTable_);
}

DashboardSection::~DashboardSection() = default;

QCoro::Task<> DashboardSection::load(std::optional<DateRangeMode> mode, QString from, QString to)
{
    auto task = Providers::dashboard().loadStats(mode, from, to);
    // The failure is shown from the holder's state, above the figures it keeps.
    co_await storeCall(this, std::move(task), [](const QString &) {});
}

void DashboardSection::checkMode()
{
    checkingMode_ = true;
    if (QAbstractButton *button = segments_->button(int(Providers::dashboard().selectedMode())))
        button->setChecked(true);
    checkingMode_ = false;
}

QCoro::Task<> DashboardSection::chooseRange(int id)
{
    const DashboardProvider &provider = Providers::dashboard();
    const auto mode = DateRangeMode(id);
    // Choosing the chosen range again does nothing, except for a custom range: it is opened
    // again to change the dates.
    if (mode == provider.selectedMode() && mode != DateRangeMode::Custom) {
        checkMode();
        co_return;
    }
    if (mode != DateRangeMode::Custom) {
        co_await load(mode);
        co_return;
    }
    QPointer<DashboardSection> self(this);
    // A custom range in force starts the picker, also when it was picked before this section
    // was made (before a sign-out).
    if (!customRange_ && provider.mode() == DateRangeMode::Custom)
        customRange_ = DateRange{QDate::fromString(provider.fromDate(), u"yyyy-MM-dd"_s),
                                 QDate::fromString(provider.toDate(), u"yyyy-MM-dd"_s)};
    auto picking = pickDateRange(this, customRange_);
    const std::optional<DateRange> picked = co_await picking;
    if (!self)
        co_return;
    if (!picked) {
        checkMode();
        co_return;
    }
    customRange_ = picked;
    co_await load(DateRangeMode::Custom, picked->first.toString(u"yyyy-MM-dd"_s),
                  picked->second.toString(u"yyyy-MM-dd"_s));
}

void DashboardSection::redraw()
{
    const DashboardProvider &provider = Providers::dashboard();
    checkMode();
    const QString errorText = provider.error();
    error_->setText(u"Error: "_s + errorText);
    error_->setVisible(!errorText.isEmpty() && !provider.isLoading());
    printButton_->setIcon(Icons::icon("print"_icon, 18, &ThemeColors::primary));
    printButton_->setEnabled(provider.stats() && !provider.isLoading() && !printButton_->isBusy());
    if (provider.isLoading()) {
        stack_->setCurrentIndex(1);
        return;
    }
    if (!provider.stats()) {
        stack_->setCurrentIndex(0);
        return;
    }
    stack_->setCurrentIndex(2);
    const DashboardStats &s = *provider.stats();
    // A shop that charges GST: its sales without the tax, and the tax collected beside them.
    const QString transactions = u"%1 transactions"_s.arg(formatCount(s.transactionCount));
    salesCard_->setFigure("shopping_cart"_icon, StatusColors::Blue, u"Total Sales"_s, formatCurrency(s.revenue),
                          s.showsGst ? u"GST collected %1 · %2"_s.arg(formatCurrency(s.gstCollected), transactions)
                                     : transactions);
    salesCard_->setToolTip(s.showsGst ? u"Sales without the GST collected on them"_s : QString());
    purchasesCard_->setFigure("inventory_2"_icon, StatusColors::Orange, u"Total Purchases"_s,
                              formatCurrency(s.purchaseTotal), u"%1 orders"_s.arg(formatCount(s.purchaseCount)));
    const bool profit = s.profit >= 0;
    profitCard_->setFigure(profit ? "trending_up"_icon : "trending_down"_icon,
                           profit ? StatusColors::Green : StatusColors::Red, profit ? u"Profit"_s : u"Loss"_s,
                           formatCurrency(std::abs(s.profit)), profit ? u"Net profit"_s : u"Net loss"_s);
    costCard_->setFigure("receipt"_icon, StatusColors::DeepOrange, u"Cost of Goods Sold"_s, formatCurrency(s.cost),
                         u"Purchase cost of items sold"_s);
    redrawCharts(s);

    const bool byItem = provider.pnlByItem();
    pnlTitle_->setText(pnlTitle(provider.mode(), provider.fromDate(), provider.toDate()));
    itemModel_->setRows(byItem ? provider.pnlRows() : QList<PnlItemRow>{});
    dateModel_->setDays(byItem ? QList<DailyStat>{} : s.dailyStats);
    itemTable_->setColumnHidden(ItemPnlModel::GstCollected, !s.showsGst);
    itemTable_->setNarrowRule(733 + 110 + (s.showsGst ? 88 : 0), 160);
    dateTable_->setColumnHidden(DatePnlModel::GstCollected, !s.showsGst);
    StockTable *table = byItem ? itemTable_ : dateTable_;
    if (table->model()->rowCount() == 0) {
        pnlStack_->setCurrentIndex(0);
    } else {
        fitHeight(table);
        pnlStack_->setCurrentWidget(table);
    }
    redrawShares();
}

void DashboardSection::redrawCharts(const DashboardStats &s)
{
    // Revenue against cost, one group per day with sales.
    QChart *bars = revenueChart_->chart();
    bars->removeAllSeries();
    for (QAbstractAxis *axis : bars->axes())
        bars->removeAxis(axis);
    const DashboardProvider &provider = Providers::dashboard();
    const ChartPeriod period = chartPeriodFor(provider.fromDate(), provider.toDate());
    const QList<ChartBar> groups = s.dailyStats.isEmpty()
                                       ? QList<ChartBar>{}
                                       : chartBars(s.dailyStats, period, provider.fromDate(), provider.toDate());
    barPeriod_->setText(barPeriodText(period));
    barPeriod_->setAccessibleName(barPeriod_->text());
    QStringList headers{period == ChartPeriod::Day ? u"Date"_s : (period == ChartPeriod::Week ? u"Week"_s : u"Month"_s),
                        u"Revenue"_s, u"Cost"_s};
    QList<QStringList> rows;
    QStringList spoken;
    if (!groups.isEmpty()) {
        auto *revenue = new QBarSet(u"Revenue"_s);
        auto *cost = new QBarSet(u"Cost"_s);
        revenue->setColor(StatusColors::Blue);
        revenue->setBorderColor(StatusColors::Blue);
        cost->setColor(StatusColors::Orange);
        cost->setBorderColor(StatusColors::Orange);
        QList<std::pair<double, QString>> labels;
        const qsizetype n = groups.size();
        const bool oneMonth = groups.constFirst().first.left(7) == groups.constLast().last.left(7);
        // Days of one month are labelled by their number; longer labels need more room apart.
        const qsizetype most = (period == ChartPeriod::Day && oneMonth) ? 16 : 6;
        const qsizetype step = std::max<qsizetype>(1, (n + most - 1) / most);
        double top = 0.0;
        for (qsizetype i = 0; i < n; ++i) {
            const ChartBar &bar = groups[i];
            revenue->append(bar.revenue);
            cost->append(bar.cost);
            top = std::max({top, bar.revenue, bar.cost});
            if (i % step == 0)
                labels.append({double(i), barLabel(bar, period, oneMonth)});
            const QString when = barText(bar, period);
            rows << QStringList{when, formatCurrency(bar.revenue), formatCurrency(bar.cost)};
            spoken << u"%1: revenue %2, cost %3"_s.arg(when, formatCurrency(bar.revenue), formatCurrency(bar.cost));
        }
        auto *series = new QBarSeries;
        series->append(revenue);
        series->append(cost);
        series->setBarWidth(period == ChartPeriod::Day ? 0.6 : 0.8);
        bars->addSeries(series);
        // The bars stand at 0, 1, 2 …; the labels sit under the bars they name, with room to
        // be read whole (a category per bar would cut them to its width).
        auto *x = new QCategoryAxis;
        x->setRange(-0.5, double(n) - 0.5);
        labelPositions(x, labels);
        x->setGridLineVisible(true);
        QCategoryAxis *y = roundAxis(top, u"₹"_s);
        bars->addAxis(x, Qt::AlignBottom);
        bars->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    styleChart(bars);
    revenueChart_->setFigures(headers, rows,
                              u"Revenue and cost, %1. "_s.arg(barPeriodText(period).toLower()) + spoken.join(u"; "_s));

    // Top items as a ring, with the list of items below.
    QChart *ring = topChart_->chart();
    ring->removeAllSeries();
    while (QLayoutItem *item = topList_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows.clear();
    spoken.clear();
    if (!s.topItems.isEmpty()) {
        auto *series = new QPieSeries;
        series->setHoleSize(0.55);
        series->setPieSize(0.9);
        for (qsizetype i = 0; i < s.topItems.size(); ++i) {
            const ItemStat &item = s.topItems[i];
            const QColor color = sliceColors()[i % sliceColors().size()];
            QPieSlice *slice = series->append(item.itemName, item.revenue);
            slice->setColor(color);
            slice->setBorderColor(AppTheme::current().card);
            slice->setLabelVisible(false);
            auto *line = new QWidget;
            line->setObjectName(u"topItemLine"_s);
            auto *lineLayout = new QHBoxLayout(line);
            lineLayout->setContentsMargins(0, 0, 0, 0);
            auto *dot = new QLabel;
            dot->setObjectName(u"topItemDot"_s);
            dot->setFixedSize(10, 10);
            dot->setProperty("dotColor", color);
            dot->setStyleSheet(u"background: %1; border-radius: 5px;"_s.arg(color.name()));
            lineLayout->addWidget(dot);
            auto *name = new QLabel;
            name->setObjectName(u"topItemName"_s);
            name->setText(name->fontMetrics().elidedText(item.itemName, Qt::ElideRight, 220));
            name->setToolTip(item.itemName);
            lineLayout->addWidget(name, 1);
            auto *amount = new QLabel(formatCurrency(item.revenue));
            amount->setObjectName(u"topItemAmount"_s);
            lineLayout->addWidget(amount);
            topList_->addWidget(line);
            rows << QStringList{item.itemName, formatCurrency(item.revenue)};
            spoken << u"%1: %2"_s.arg(item.itemName, formatCurrency(item.revenue));
        }
        ring->addSeries(series);
    }
    topChart_->setFigures({u"Item"_s, u"Revenue"_s}, rows, u"Top items by revenue. "_s + spoken.join(u"; "_s));
}

void DashboardSection::redrawShares()
{
    const DashboardProvider &provider = Providers::dashboard();
    const bool shown = provider.mode() != DateRangeMode::Today && provider.stats();
    shareCard_->setVisible(shown);
    if (!shown)
        return;
    shareTitle_->setText(profitShareTitle(provider.mode(), provider.fromDate(), provider.toDate()));
    double total = 0.0;
    for (const PnlItemRow &r : provider.pnlRows())
        total += r.profitLoss();
    shareTotal_->setText(u"Total profit for period: "_s + formatCurrency(total));
    const QList<Partner> &partners = Providers::partner().partners();
    noPartners_->setVisible(partners.isEmpty());
    shareTable_->setVisible(!partners.isEmpty());
    while (QLayoutItem *item = shareGrid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (partners.isEmpty())
        return;
    const QStringList headers{u"Partner"_s, u"Share"_s, u"Amount"_s};
    for (int c = 0; c < 3; ++c) {
        auto *head = new QLabel(headers[c]);
        head->setStyleSheet(u"font-weight: 600;"_s);
        shareGrid_->addWidget(head, 0, c, c == 0 ? Qt::AlignLeft : Qt::AlignRight);
    }
    const QList<ProfitShare> shares = splitProfit(partners, total);
    for (int i = 0; i < shares.size(); ++i) {
        const ProfitShare &share = shares[i];
        const QString weight = share.retained ? u"font-weight: 700;"_s : QString();
        auto *name = new QLabel(share.name);
        name->setObjectName(u"shareName"_s);
        name->setStyleSheet(weight);
        auto *pct = new QLabel(QString::number(share.sharePct, 'f', 1) + u'%');
        pct->setObjectName(u"sharePct"_s);
        pct->setStyleSheet(weight);
        auto *amount = new QLabel(total > 0 ? formatCurrency(share.amount) : u"—"_s);
        amount->setObjectName(u"shareAmount"_s);
        amount->setStyleSheet(weight +
                              u"color: %1;"_s.arg((share.retained ? StatusColors::Green : StatusColors::Blue).name()));
        shareGrid_->addWidget(name, i + 1, 0, Qt::AlignLeft);
        shareGrid_->addWidget(pct, i + 1, 1, Qt::AlignRight);
        shareGrid_->addWidget(amount, i + 1, 2, Qt::AlignRight);
    }
    shareGrid_->setColumnStretch(0, 1);
}

QCoro::Task<> DashboardSection::print()
{
    const DashboardProvider &provider = Providers::dashboard();
    if (!provider.stats() || provider.isLoading() || printButton_->isBusy())
        co_return;
    QPointer<DashboardSection> self(this);
    printButton_->setBusy(true);
    const QString title = pnlTitle(provider.mode(), provider.fromDate(), provider.toDate());
    auto task = printStockDocument(this, title, provider.pnlByItem() ? u"pnl-by-item"_s : u"pnl-by-date"_s,
                                   Providers::dashboard().pnlReportPdf(title));
    co_await task;
    if (!self)
        co_return;
    printButton_->setBusy(false);
    redraw();
}
