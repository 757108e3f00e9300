/*
 * Declares the inventory page widget, which keeps two tables, one for current stock and one for
 * expiring lots, each with its own model. Loading, printing and writing off are coroutines.
 */
#pragma once

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class ExportCsvButton;
class ExpiringLotsModel;
class InventoryTableModel;
class QPushButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class StockTable;

// The read-only stock snapshot with its out-of-stock notice.
class InventorySection final : public QWidget
{
    Q_OBJECT

public:
    explicit InventorySection(QWidget *parent = nullptr);
    ~InventorySection() override;

    InventoryTableModel *model() const { return model_; }
    ExpiringLotsModel *expiringModel() const { return expiringModel_; }

private:
    QHBoxLayout *buildHeader();
    void buildNotice();
    void buildStockPages();
    void redraw();
    // Coroutines can still be suspended when the widget is destroyed, so code after a co_await has
    // to allow for that.
    QCoro::Task<> load();
    QCoro::Task<> printInventory();
    QCoro::Task<> writeOff(int row);
    bool showsExpiring() const;

    // These pointers have no initialiser here, so the constructor must set them before they are
    // read.
    BusyButton *printButton_;
    ExportCsvButton *exportButton_;
    QFrame *notice_;
    QLabel *noticeText_;
    QStackedWidget *stack_;
    InventoryTableModel *model_;
    StockTable *table_;
    QPushButton *expiringButton_;
    QStackedWidget *expiringStack_;
    ExpiringLotsModel *expiringModel_;
    StockTable *expiringTable_;
};
