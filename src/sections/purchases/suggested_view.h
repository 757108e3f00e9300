#pragma once

#include "models/stock_settings.h"
#include "models/suggestion.h"
#include "widgets/column_table_model.h"

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class QLabel;
class QStackedWidget;
class StockTable;

// The suggested purchases with a tick and an editable quantity per line; all lines start ticked
// with the suggested quantity.
class SuggestionModel final : public ColumnTableModel
{
    Q_OBJECT

public:
    enum Column { Order, Item, RatePerDay, Stock, OpenDemand, DaysLeft, Suggested, PricePerUnit, Value, ColumnCount };

    struct Line
    {
        Suggestion suggestion;
        bool chosen = true;
        double quantity = 0.0; // what the owner orders; the suggestion until changed
    };

    explicit SuggestionModel(QObject *parent = nullptr);

    void setSuggestions(const QList<Suggestion> &suggestions);
    const QList<Line> &lines() const { return lines_; }
    QList<Suggestion> suggestions() const;
    int chosenCount() const;
    void toggle(int row);

    int rowCount(const QModelIndex &parent = {}) const override { return flatRows(parent, lines_.size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void choiceChanged();

private:
    QList<Line> lines_;
};

// The "Suggested" tab of the purchases section: what to order now, how it is worked out, and
// "Create Purchases" for the ticked lines.
class SuggestedView final : public QWidget
{
    Q_OBJECT

public:
    explicit SuggestedView(QWidget *parent = nullptr);

    SuggestionModel *model() const { return model_; }
    bool isLoaded() const { return loaded_; }
    // Reads the suggestions again; the lines shown stay until they arrive.
    QCoro::Task<> load();
    QCoro::Task<> print();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> createPurchases();
    void redraw();

    QLabel *explanation_;
    BusyButton *printButton_;
    BusyButton *createButton_;
    QStackedWidget *stack_;
    SuggestionModel *model_;
    StockTable *table_;
    StockSettings settings_;
    bool loaded_ = false;
    bool loading_ = false;
};
