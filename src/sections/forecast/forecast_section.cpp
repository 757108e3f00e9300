/*
 * Shows the predicted demand of one catalog item as figures and a chart. Picking an item runs
 * predict, which loads the item's history, computes the prediction and keeps the item, history,
 * dates and result as members. showPrediction draws from those members alone, so the chart panel's
 * restyle callback can draw it all again without a new load. A request counter drops answers that
 * a later pick has overtaken, and fillItems rebuilds the picker whenever the catalog changes.
 */
#include "sections/forecast/forecast_section.h"

#include "providers/catalog_provider.h"
#include "providers/demand_provider.h"
#include "providers/providers.h"
#include "theme/app_theme.h"
#include "utils/date_utils.h"
#include "utils/number_utils.h"
#include "widgets/chart_panel.h"
#include "widgets/empty_state.h"
#include "widgets/spinner.h"
#include "widgets/store_call.h"
#include "widgets/text_field.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QCategoryAxis>
#include <QDate>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The name becomes the box's object name, which paintBox puts into a style sheet selector, so it
// has to be usable there as an id.
struct BoxSpec
{
    const char16_t *name;
    const char16_t *label;
    IconName icon;
    QColor color;
};

// A tinted, outlined box with an icon, a small label and a bold value in the box's colour.
QWidget *statBox(const BoxSpec &spec, QLabel *value)
{
    auto *box = new QFrame;
    box->setObjectName(QString::fromUtf16(spec.name));
    // The colour stays with the box, so paintBox can work out the tints again for another theme
    // from the box alone.
    box->setProperty("boxColor", spec.color);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto *icon = new QLabel;
    icon->setObjectName(u"boxIcon"_s);
    icon->setPixmap(Icons::pixmap(spec.icon, 22, spec.color));
    column->addWidget(icon);
    auto *label = new QLabel(QString::fromUtf16(spec.label));
    label->setObjectName(u"boxLabel"_s);
    column->addWidget(label);
    value->setObjectName(u"boxValue"_s);
    column->addWidget(value);
    return box;
}

void paintBox(QWidget *box)
{
    const QColor color = box->property("boxColor").value<QColor>();
    // The selector carries the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would outline the labels inside the box too.
    box->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }"_s.arg(
        box->objectName(), AppTheme::tint(color).name(), color.name()));
    box->findChild<QLabel *>(u"boxLabel"_s)
        ->setStyleSheet(u"font-size: 9pt; color: %1;"_s.arg(AppTheme::current().onSurfaceVariant.name()));
    // The box's colour as text on its own tint: darker in the light theme, lighter in the dark.
    box->findChild<QLabel *>(u"boxValue"_s)
        ->setStyleSheet(u"font-weight: 700; font-size: 12pt; color: %1;"_s.arg(AppTheme::tintText(color).name()));
}

} // namespace

ForecastSection::ForecastSection(QWidget *parent)
    : QWidget(parent),
      picker_(new QComboBox),
      stack_(new QStackedWidget),
      itemName_(new QLabel),
      method_(new QLabel),
      confidence_(new QLabel),
      daily_(new QLabel),
      week_(new QLabel),
      month_(new QLabel),
      chart_(new ChartPanel(u"Historical Demand + Forecast"_s, 220))
{
    setObjectName(u"forecastSection"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(12);
    auto *heading = new QLabel(u"Demand Forecast"_s);
    heading->setStyleSheet(u"font-size: 14pt; font-weight: 600;"_s);
    column->addWidget(heading);
    picker_->setObjectName(u"forecastItemPicker"_s);
    picker_->setFixedWidth(320);
    picker_->setPlaceholderText(u"Select Item"_s);
    picker_->setAccessibleName(u"Select Item"_s);
    column->addWidget(captionLabel(u"Select Item"_s, this, picker_));
    column->addWidget(picker_);

    // The pages go in as spinner, empty state and prediction. Loading, Empty and Prediction are
    // used as their indexes, so this order has to match those values.
    auto *spinnerPage = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
    stack_->addWidget(spinnerPage);
    auto *empty = new EmptyState("analytics"_icon, u"Select an item to see demand prediction"_s);
    empty->setObjectName(u"forecastEmpty"_s);
    stack_->addWidget(empty);

    auto *view = new QWidget;
    auto *viewLayout = new QVBoxLayout(view);
    viewLayout->setContentsMargins(0, 0, 8, 8);
    viewLayout->setSpacing(14);
    auto *card = new QFrame;
    card->setObjectName(u"predictionCard"_s);
    card->setProperty("card", true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 14, 16, 14);
    cardLayout->setSpacing(6);
    itemName_->setObjectName(u"forecastItemName"_s);
    itemName_->setStyleSheet(u"font-weight: 700; font-size: 12pt;"_s);
    cardLayout->addWidget(itemName_);
    method_->setObjectName(u"forecastMethod"_s);
    cardLayout->addWidget(method_);
    confidence_->setObjectName(u"forecastConfidence"_s);
    cardLayout->addWidget(confidence_);
    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(12);
    boxes_ = {statBox({u"dailyBox", u"Daily Avg", "trending_up"_icon, StatusColors::Blue}, daily_),
              statBox({u"weekBox", u"7-Day Total", "calendar_today"_icon, StatusColors::Green}, week_),
              statBox({u"monthBox", u"30-Day Total", "analytics"_icon, StatusColors::Orange}, month_)};
    for (QWidget *box : boxes_) {
        paintBox(box);
        boxes->addWidget(box, 1);
    }
    cardLayout->addSpacing(6);
    cardLayout->addLayout(boxes);
    viewLayout->addWidget(card);

    chart_->setObjectName(u"forecastChart"_s);
    auto *legend = new QHBoxLayout;
    legend->addWidget(legendEntry(StatusColors::Blue, u"Actual"_s, true));
    legend->addWidget(legendEntry(StatusColors::Orange, u"Forecast (7 days)"_s, true));
    legend->addStretch();
    chart_->footer()->addLayout(legend);
    chart_->setRestyle([this] { showPrediction(); });
    viewLayout->addWidget(chart_);
    viewLayout->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidget(view);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    stack_->addWidget(scroll);
    // A stacked widget starts on the first page added, which here is the spinner, so the empty
    // state is chosen explicitly.
    stack_->setCurrentIndex(Empty);
    column->addWidget(stack_, 1);

    // The activated signal comes from the user's choice and not from setCurrentIndex, so fillItems
    // cannot start a load. The index fits the catalog list because fillItems adds the names in
    // that list's order.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const QList<Item> &items = Providers::catalog().items();
        if (index >= 0 && index < items.size())
            detach(this, predict(items[index]));
    });
    connect(&Providers::catalog(), &CatalogProvider::changed, this, &ForecastSection::fillItems);
    fillItems();

    // After the first frame: the item list, when nobody has loaded it yet.
    QTimer::singleShot(0, this, [this] {
        if (!Providers::catalog().isLoaded()) {
            auto task = Providers::catalog().load();
            detach(this, std::move(task));
        }
    });
}

ForecastSection::~ForecastSection() = default;

// Rebuilds the picker and finds the shown item again by id, since its place may have changed: if
// it moved from row 2 to row 4, row 4 is selected. When it is gone, or none is shown yet, the
// index is -1 and the placeholder appears.
void ForecastSection::fillItems()
{
    const QList<Item> &items = Providers::catalog().items();
    QSignalBlocker blocker(picker_);
    picker_->clear();
    int selected = -1;
    for (int i = 0; i < items.size(); ++i) {
        picker_->addItem(items[i].name);
        if (item_ && items[i].id == item_->id)
            selected = i;
    }
    picker_->setCurrentIndex(selected);
}

// Takes the item by value because the catalog's list may change during the wait, which would leave
// a reference dangling.
QCoro::Task<> ForecastSection::predict(Item item)
{
    // Marks this call as the latest. If item A gets number 4 and B then gets 5, A's late answer
    // finds 4 unequal to 5 and is dropped.
    const quint64 request = ++request_;
    stack_->setCurrentIndex(Loading);
    QPointer<ForecastSection> self(this);
    auto task = Providers::demand().getDemandHistoryForItem(item.id);
    const auto history = co_await storeCall(this, std::move(task));
    // Only the last item picked is shown; a failed load leaves the spinner until the next pick.
    if (!self || request != request_ || !history)
        co_return;
    // From here on nothing waits, so the item, history, dates and result change together and a
    // redraw cannot see a mix of two items. The two lists run in parallel, one date for each
    // quantity.
    item_ = item;
    history_.clear();
    historyDates_.clear();
    for (const DemandEntry &e : *history) {
        history_.append(e.quantity);
        historyDates_.append(e.demandDate);
    }
    result_ = predictDemand(*history);
    showPrediction();
    stack_->setCurrentIndex(Prediction);
}

void ForecastSection::showPrediction()
{
    if (!item_)
        return;
    const QString unit = u" "_s + item_->unit;
    itemName_->setText(item_->name);
    method_->setText(u"Method: "_s + QString(result_.method).replace(u'_', u' '));
    // The confidence line is shown for this method alone. A confidence of 0.873 becomes 87.3, is
    // rounded and reads 87%.
    const bool line = result_.method == u"linear_regression"_s;
    confidence_->setVisible(line);
    confidence_->setText(u"Confidence (R²): %1%"_s.arg(std::round(result_.confidence * 100), 0, 'f', 0));
    // The totals are multiples of the daily figure, not sums of the forecast points: 2.5 a day
    // gives 17.5 for the week and 75 for the month.
    daily_->setText(formatQty(result_.predicted) + unit);
    week_->setText(formatQty(7 * result_.predicted) + unit);
    month_->setText(formatQty(30 * result_.predicted) + unit);
    for (QWidget *box : boxes_)
        paintBox(box);

    // An item without history hides the chart, yet the old series and axes are still removed
    // before the return, so nothing of the previous item remains in it.
    chart_->setVisible(!history_.isEmpty());
    QChart *chart = chart_->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
    if (history_.isEmpty())
        return;
    const QDate today = QDate::currentDate();
    auto *actual = new QLineSeries;
    actual->setName(u"Actual"_s);
    actual->setPen(QPen(StatusColors::Blue, 2));
    QList<QStringList> rows;
    QStringList spoken;
    double top = 0.0;
    for (qsizetype i = 0; i < history_.size(); ++i) {
        // The horizontal position is the entry's number, not its date, so gaps between days do not
        // show and two entries of one day are two points.
        actual->append(double(i), history_[i]);
        top = std::max(top, history_[i]);
        rows << QStringList{formatDate(historyDates_.value(i).left(10)), formatQty(history_[i]), QString()};
        spoken << formatQty(history_[i]);
    }
    chart->addSeries(actual);
    QStringList ahead;
    if (!result_.forecast.isEmpty()) {
        auto *forecast = new QLineSeries;
        forecast->setName(u"Forecast (7 days)"_s);
        QPen dashed(StatusColors::Orange, 2);
        // Dash lengths count in pen widths, so dividing by the width of 2 gives dashes and gaps of
        // 5 pixels.
        dashed.setDashPattern({5.0 / 2, 5.0 / 2});
        forecast->setPen(dashed);
        for (qsizetype k = 0; k < result_.forecast.size(); ++k) {
            // The forecast goes on where the history ends: with 10 entries the last actual point
            // is at 9 and the first forecast point at 10, which stands for tomorrow.
            forecast->append(double(history_.size() + k), result_.forecast[k]);
            top = std::max(top, result_.forecast[k]);
            rows << QStringList{formatDate(today.addDays(k + 1).toString(u"yyyy-MM-dd"_s)), QString(),
                                formatQty(result_.forecast[k])};
            ahead << formatQty(result_.forecast[k]);
        }
        chart->addSeries(forecast);
    }
    // Dates under the points: each entry's own day, then the days ahead that the forecast is
    // for; only a few of them, so that they stay apart.
    const qsizetype points = history_.size() + result_.forecast.size();
    const QLocale english(QLocale::English);
    const auto dateAt = [&](qsizetype i) {
        // Must agree with the table rows above: with 10 entries, point 10 is today plus 10 - 10 +
        // 1, which is tomorrow.
        const QDate day = i < history_.size() ? QDate::fromString(historyDates_.value(i).left(10), u"yyyy-MM-dd"_s)
                                              : today.addDays(i - history_.size() + 1);
        return english.toString(day, u"dd MMM"_s);
    };
    // Divides by 8 rounding up, for at most eight labels. With 22 points the step is 29 / 8 = 3,
    // giving positions 0, 3 and so on to 21; 21 is the last point and is skipped, which leaves
    // seven. A single point is first and last at once and keeps its label.
    const qsizetype step = std::max<qsizetype>(1, (points + 7) / 8);
    QList<std::pair<double, QString>> labels;
    // The last point sits on the chart's right edge, where its label would be cut.
    for (qsizetype i = 0; i < points; i += step)
        if (i == 0 || i < points - 1)
            labels.append({double(i), dateAt(i)});
    auto *x = new QCategoryAxis;
    // A single point would make a range from 0 to 0, so the axis spans at least 1.
    x->setRange(0, std::max<double>(1, points - 1));
    labelPositions(x, labels);
    x->setGridLineVisible(true);
    // Leaves a tenth of room above the highest point of both lines: a top of 40 asks for an axis
    // up to 44.
    QCategoryAxis *y = roundAxis(top * 1.1);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // A series can be attached only to an axis that its chart already holds, so this follows both
    // addAxis calls.
    for (QAbstractSeries *series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    styleChart(chart);
    // The four texts are filled in by one arg call, so a "%2" inside an item's name is not taken
    // for a placeholder.
    chart_->setFigures({u"Date"_s, u"Actual"_s, u"Forecast"_s}, rows,
                       u"Demand of %1 in %2 entries: %3. Forecast of the next 7 steps: %4."_s.arg(
                           item_->name, formatCount(history_.size()), spoken.join(u", "_s),
                           ahead.isEmpty() ? u"none"_s : ahead.join(u", "_s)));
}
