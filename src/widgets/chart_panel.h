#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>
#include <utility>

class FigureTableModel;
class QCategoryAxis;
class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class StockTable;

// A card holding one chart, readable without sight: the chart view carries a description of
// its figures, and "Show as table" swaps the chart for a table of the same figures. After a
// theme change the chart takes the new colours and `restyle` runs.
class ChartPanel final : public QFrame
{
    Q_OBJECT

public:
    ChartPanel(const QString &title, int chartHeight, QWidget *parent = nullptr);

    QChart *chart() const;
    QChartView *chartView() const { return view_; }
    QPushButton *tableToggle() const { return toggle_; }
    FigureTableModel *figures() const { return model_; }
    StockTable *table() const { return table_; }
    // Below the chart (a legend, a list).
    QVBoxLayout *footer() const { return footer_; }

    // No figures: "No data" in place of the chart, and the toggle is disabled.
    void setFigures(const QStringList &headers, const QList<QStringList> &rows, const QString &description);
    void setRestyle(std::function<void()> restyle);

private:
    void showPage();

    QLabel *title_;
    QPushButton *toggle_;
    QStackedWidget *stack_;
    QChartView *view_;
    QLabel *noData_;
    StockTable *table_;
    FigureTableModel *model_;
    QVBoxLayout *footer_;
    std::function<void()> restyle_;
    bool empty_ = true;
};

// A small square or bar of colour beside a text, for chart legends.
QWidget *legendEntry(const QColor &color, const QString &text, bool bar = false, QWidget *parent = nullptr);
// The chart background, grid and label colours of the theme in force.
void styleChart(QChart *chart);
// A value axis from 0 in four steps of a round size that reach `top`, each labelled with the
// prefix and the whole number with groups of three ("₹200,000"): a value axis's own label
// format has no grouping and no room for the rupee sign.
QCategoryAxis *roundAxis(double top, const QString &prefix = {});
// Labels a category axis at the given positions, in order; a label equal to the last one given
// is skipped (a category axis keeps each label once).
void labelPositions(QCategoryAxis *axis, const QList<std::pair<double, QString>> &labels);

