#pragma once

#include "models/day_close.h"
#include "widgets/keyed_table_model.h"

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class ExportCsvButton;
class QStackedWidget;
class StockTable;

// The closes, newest first: date, number, expected and counted cash, the difference, who
// closed the day and, for a reopened close, who reopened it; each row opens its document, and
// the last close offers "Reopen Day" to whoever may reopen it.
class DayCloseTableModel final : public KeyedTableModel
{
    Q_OBJECT

public:
    enum Column { Date, Number, Expected, Counted, Difference, ClosedBy, Reopened, Actions, ColumnCount };
    enum Action { ViewAction, ReopenAction };

    explicit DayCloseTableModel(QObject *parent = nullptr);

    // `reopenable`: the id of the close that offers the reopen action, 0 for none.
    void setCloses(const QList<DayClose> &closes, qint64 reopenable = 0);
    const DayClose &closeAt(int row) const { return closes_.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override { return flatRows(parent, closes_.size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<DayClose> closes_;
    qint64 reopenable_ = 0;
};

// The "Day Closes" tab of the sales section, with Print and Export CSV.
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

    BusyButton *print_;
    ExportCsvButton *export_;
    QStackedWidget *stack_;
    DayCloseTableModel *model_;
    StockTable *table_;
    bool printing_ = false;
};
