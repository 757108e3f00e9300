#pragma once

#include "models/day_close.h"
#include "widgets/keyed_table_model.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

class BusyButton;
class ExportCsvButton;
class QPushButton;
class QStackedWidget;
class StockTable;

// The closes, newest first: date, number, the counter, expected and counted cash, the
// difference, who closed the day and, for a reopened close, who reopened it; each row opens its
// document and the shop's close of its day, and each counter's last close offers "Reopen Day" to
// whoever may reopen it.
class DayCloseTableModel final : public KeyedTableModel
{
    Q_OBJECT

public:
    enum Column { Date, Number, Counter, Expected, Counted, Difference, ClosedBy, Reopened, Actions, ColumnCount };
    enum Action { ViewAction, ReopenAction, ShopCloseAction };

    explicit DayCloseTableModel(QObject *parent = nullptr);

    // `reopenable`: the ids of the closes that offer the reopen action; `shopCloses`: whether
    // every row offers its day's shop close (a shop of several counters).
    void setCloses(const QList<DayClose> &closes, const QSet<qint64> &reopenable = {}, bool shopCloses = false);
    const DayClose &closeAt(int row) const { return closes_.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override { return flatRows(parent, closes_.size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<DayClose> closes_;
    QSet<qint64> reopenable_;
    bool shopCloses_ = false;
};

// The "Day Closes" tab of the sales section, with Print, Export CSV and, in a shop of several
// counters, "Shop Close" for the chosen row's day (Ctrl+H).
class DayClosesView final : public QWidget
{
    Q_OBJECT

public:
    explicit DayClosesView(QWidget *parent = nullptr);

    DayCloseTableModel *model() const { return model_; }
    StockTable *table() const { return table_; }
    // Reads the closes the first time the tab is shown.
    void loadOnce();

private:
    void redraw();
    QCoro::Task<> print();
    QCoro::Task<> reopen(DayClose close);
    // The day of the chosen row, else of the newest close.
    QString chosenDay() const;

    BusyButton *print_;
    QPushButton *shopClose_;
    ExportCsvButton *export_;
    QStackedWidget *stack_;
    DayCloseTableModel *model_;
    StockTable *table_;
    bool printing_ = false;
};
