#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>

class FigureTableModel;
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
