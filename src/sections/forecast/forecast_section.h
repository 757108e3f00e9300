#pragma once

#include "models/item.h"
#include "utils/prediction_utils.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

class ChartPanel;
class QComboBox;
class QLabel;
class QStackedWidget;

// Picks an item and shows how much of it buyers are likely to ask for: a daily figure, seven-
// and thirty-day totals, and the recent demand with a seven-step forecast.
class ForecastSection final : public QWidget
{
    Q_OBJECT

public:
    explicit ForecastSection(QWidget *parent = nullptr);
    ~ForecastSection() override;

    QComboBox *itemPicker() const { return picker_; }

private:
    enum Page { Loading, Empty, Prediction };

    void fillItems();
    QCoro::Task<> predict(Item item);
    void showPrediction();

    QComboBox *picker_;
    QStackedWidget *stack_;
    QLabel *itemName_;
    QLabel *method_;
    QLabel *confidence_;
    QLabel *daily_;
    QLabel *week_;
    QLabel *month_;
    QList<QWidget *> boxes_;
    ChartPanel *chart_;
    quint64 request_ = 0;
    // The last prediction shown.
    std::optional<Item> item_;
    QList<double> history_;
    QStringList historyDates_; // the entries' demand dates, as history_
    PredictionResult result_;
};
