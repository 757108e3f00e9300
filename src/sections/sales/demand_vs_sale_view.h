#pragma once

#include "models/report_records.h"

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class DemandVsSaleModel;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class StockTable;

// For a period: each buyer's approved demand per item against what that buyer bought, whether
// it was met, partly met or not at all, and what was sold without demand; prints the
// comparison.
class DemandVsSaleView final : public QWidget
{
    Q_OBJECT

public:
    explicit DemandVsSaleView(QWidget *parent = nullptr);
    ~DemandVsSaleView() override;

    DemandVsSaleModel *model() const { return model_; }
    QString fromDate() const { return from_; }
    QString toDate() const { return to_; }

private:
    enum Page { Loading, Failed, Empty, Rows };

    QCoro::Task<> load();
    QCoro::Task<> pickPeriod();
    QCoro::Task<> print();
    void showRows(const QList<DemandVsSaleRow> &rows);
    QString rangeLabel() const;

    QString from_;
    QString to_;
    bool loading_ = false;
    quint64 request_ = 0;
    QList<QWidget *> legend_;
    QPushButton *periodButton_;
    BusyButton *printButton_;
    QStackedWidget *stack_;
    QLabel *error_;
    QHBoxLayout *chips_;
    DemandVsSaleModel *model_;
    StockTable *table_;
};
