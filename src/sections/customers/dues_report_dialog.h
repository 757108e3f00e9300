#pragma once

#include "widgets/card_dialog.h"

#include <QCoroTask>

class BusyButton;
class DuesTableModel;
class QLabel;
class StockTable;

// The Dues report on screen: buyers who owe, oldest unpaid first, each balance split by the
// age of its unpaid sales on credit, with the totals; Print and Export CSV.
class DuesReportDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit DuesReportDialog(QWidget *context);

    DuesTableModel *model() const { return model_; }
    bool isLoaded() const { return loaded_; }

private:
    QCoro::Task<> load();
    QCoro::Task<> print();
    void redraw();

    DuesTableModel *model_;
    StockTable *table_;
    QLabel *summary_;
    BusyButton *print_;
    bool loaded_ = false;
};

DuesReportDialog *openDuesReport(QWidget *context);
