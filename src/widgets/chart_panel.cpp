/*
 * Builds a chart card whose stack holds three pages, the chart, a "No data" label and a table, and
 * offers helpers for the chart's legend, colours and axes. New figures go to the table model and
 * the accessible descriptions; the chart's series are left to the caller, who reaches them through
 * the chart itself. New figures, the toggle and a theme change all end in the same page choice,
 * which depends on the empty flag and the toggle's state.
 */
#include "widgets/chart_panel.h"

#include "theme/app_theme.h"
#include "utils/number_utils.h"
#include "widgets/figure_table_model.h"
#include "widgets/stock_widgets.h"

#include <QAbstractAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// The widgets start without a parent and get one from the layouts and the stack. The model is
// given this panel as parent, because a view does not take ownership of its model.
ChartPanel::ChartPanel(const QString &title, int chartHeight, QWidget *parent)
    : QFrame(parent),
      title_(new QLabel(title)),
      toggle_(new QPushButton(u"Show as table"_s)),
      stack_(new QStackedWidget),
      view_(new QChartView),
      noData_(new QLabel(u"No data"_s)),
      table_(new StockTable),
      model_(new FigureTableModel(this)),
      footer_(new QVBoxLayout)
{
    setProperty("card", true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto *head = new QHBoxLayout;
    title_->setStyleSheet(u"font-weight: 600; font-size: 11pt;"_s);
    head->addWidget(title_, 1);
    toggle_->setCheckable(true);
    toggle_->setProperty("flat", true);
    toggle_->setAccessibleName(u"Show as table: "_s + title);
    toggle_->setAutoDefault(false);
    head->addWidget(toggle_);
    column->addLayout(head);

    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setAccessibleName(title);
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->chart()->legend()->hide();
    view_->chart()->setMargins(QMargins(0, 4, 0, 0));
    view_->chart()->setBackgroundRoundness(0);
    view_->setFixedHeight(chartHeight);
    noData_->setAlignment(Qt::AlignCenter);
    // All three pages have the height of the chart, so switching between them does not move the
    // rest of the card.
    noData_->setFixedHeight(chartHeight);
    table_->setModel(model_);
    table_->setAccessibleName(title);
    table_->setFixedHeight(chartHeight);
    stack_->addWidget(view_);
    stack_->addWidget(noData_);
    stack_->addWidget(table_);
    column->addWidget(stack_);
    footer_->setSpacing(4);
    column->addLayout(footer_);
    column->addStretch();

    connect(toggle_, &QPushButton::toggled, this, [this] { showPage(); });
    // The common colours go on first, so the caller's restyle function can override them and
    // recolour its own series. It may be unset, hence the check.
    AppTheme::follow(this, [this] {
        styleChart(view_->chart());
        showPage();
        if (restyle_)
            restyle_();
    });
}

QChart *ChartPanel::chart() const
{
    return view_->chart();
}

void ChartPanel::setFigures(const QStringList &headers, const QList<QStringList> &rows, const QString &description)
{
    model_->setFigures(headers, rows);
    QList<int> widths(headers.size(), -1);
    table_->setColumnWidths(widths);
    empty_ = rows.isEmpty();
    view_->setAccessibleDescription(description);
    table_->setAccessibleDescription(description);
    // Disabling the toggle keeps its checked state: a user who chose the table sees it again once
    // figures return.
    toggle_->setEnabled(!empty_);
    showPage();
}

void ChartPanel::setRestyle(std::function<void()> restyle)
{
    restyle_ = std::move(restyle);
}

void ChartPanel::showPage()
{
    noData_->setStyleSheet(u"color: %1;"_s.arg(StatusColors::Grey.name()));
    // Having no figures wins over the toggle, so a checked toggle does not bring up an empty
    // table.
    if (empty_)
        stack_->setCurrentWidget(noData_);
    else
        stack_->setCurrentWidget(toggle_->isChecked() ? static_cast<QWidget *>(table_) : view_);
}

// Without a parent the entry belongs to the caller until a layout takes it. The final stretch
// keeps swatch and text together at the left.
QWidget *legendEntry(const QColor &color, const QString &text, bool bar, QWidget *parent)
{
    auto *entry = new QWidget(parent);
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *swatch = new QLabel(entry);
    swatch->setFixedSize(bar ? QSize(16, 3) : QSize(10, 10));
    swatch->setStyleSheet(u"background: %1; border-radius: %2px;"_s.arg(color.name()).arg(bar ? 1 : 2));
    row->addWidget(swatch, 0, Qt::AlignVCenter);
    auto *label = new QLabel(text, entry);
    label->setStyleSheet(u"font-size: 9pt;"_s);
    row->addWidget(label);
    row->addStretch();
    return entry;
}

// Only axes already attached to the chart are coloured, so call this again after adding or
// replacing axes.
void styleChart(QChart *chart)
{
    const ThemeColors &c = AppTheme::current();
    chart->setBackgroundBrush(c.card);
    // The view paints its own background around the chart. A chart that is not yet in a scene, or
    // whose scene has no view, skips this step.
    if (auto *view = qobject_cast<QChartView *>(chart->scene() ? chart->scene()->views().value(0) : nullptr))
        view->setBackgroundBrush(c.card);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setPlotAreaBackgroundVisible(false);
    QColor grid = c.outlineVariant;
    grid.setAlphaF(0.6);
    for (QAbstractAxis *axis : chart->axes()) {
        axis->setLabelsColor(c.onSurfaceVariant);
        axis->setGridLineColor(grid);
        axis->setLinePen(Qt::NoPen);
    }
}

// Takes the smallest round step that is at least a quarter of the top. For 900 the quarter is 225
// and the magnitude 100; 100 and 200 are too small, 250 fits, and the axis runs to 1,000. The
// returned axis has no parent, so the caller owns it until a chart takes it.
QCategoryAxis *roundAxis(double top, const QString &prefix)
{
    // The floor of 1 keeps the logarithm defined when the top is zero or negative.
    const double rough = std::max(top, 1.0) / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= rough)
            break;
    }
    auto *axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(0, step * 4);
    for (int i = 0; i <= 4; ++i)
        axis->append(prefix + formatCount(qint64(step * i)), step * i);
    return axis;
}

void labelPositions(QCategoryAxis *axis, const QList<std::pair<double, QString>> &labels)
{
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    QString last;
    qsizetype count = 0;
    for (const auto &[position, text] : labels) {
        if (text == last)
            continue;
        last = text;
        // The axis keeps each label text once, and the same day may come back (the 1st of
        // two months): each label carries its place written in invisible characters.
        QString label = text;
        // Writes the running count in binary, lowest bit first: the second label gets 0 then 1,
        // the third 1 then 1. Different counts give different endings, so equal texts stay
        // distinct to the axis while looking the same.
        for (qsizetype p = ++count; p > 0; p >>= 1)
            label += (p & 1) ? QChar(0x200B) : QChar(0x200C);
        // The axis drops a label whose position is not above the previous one, so positions must
        // rise.
        axis->append(label, position);
    }
}

