#pragma once

#include "models/sale.h"
#include "models/sale_log.h"

#include <QCoroTask>
#include <QWidget>

class BusyButton;
class DateField;
class ExportCsvButton;
struct CsvRows;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class SaleTransactionsModel;
class SalesLogView;
class DayClosesView;
class ReturnsView;
class QLineEdit;
class QTimer;

// The sales log of these days as a CSV file: one row per sale line, newest transaction first,
// read from the store a few days at a time where the file is written.
CsvRows salesLogCsv(const QList<SaleLogDay> &days);

// Sales are made and reviewed here: the log of transactions as cards, newest first, the demand
// status, the day closes and the returns tabs; "New Sale" opens the till and then the new
// receipt, "Reprint" (Ctrl+Shift+P) any receipt or credit note again by its number.
class SalesSection final : public QWidget
{
    Q_OBJECT

public:
    explicit SalesSection(QWidget *parent = nullptr);
    ~SalesSection() override;

    SaleTransactionsModel *model() const { return model_; }
    // The sales found by the search field (Ctrl+F): receipt number, buyer or amount.
    SaleTransactionsModel *foundModel() const { return foundModel_; }
    SalesLogView *view() const { return view_; }
    DayClosesView *closesView() const { return closes_; }
    ReturnsView *returnsView() const { return returns_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QHBoxLayout *buildTools();
    void redraw();
    void showTab(int index);
    QCoro::Task<> newSale(QString scannedCode = {});
    QCoro::Task<> printSalesLog();
    QCoro::Task<> closeDay();
    void openReceipt(int row);
    // Shows the first transaction sold on `date`, or the nearest day before it.
    void goToDate(const QDate &date);
    // The search field's text looked up in the store; an empty text shows the whole log again.
    QCoro::Task<> search();

    QLabel *badge_;
    QLineEdit *search_;
    BusyButton *print_;
    ExportCsvButton *export_;
    QPushButton *closeDay_;
    QLabel *goToLabel_;
    DateField *goTo_;
    QPushButton *newSale_;
    QTabBar *tabs_;
    QStackedWidget *pages_;
    QStackedWidget *logStack_;
    SaleTransactionsModel *model_;
    SalesLogView *view_;
    SaleTransactionsModel *foundModel_;
    SalesLogView *foundView_;
    QLabel *foundNote_;
    QTimer *searchTimer_;
    int searchGeneration_ = 0;
    DayClosesView *closes_;
    ReturnsView *returns_;
    bool printing_ = false;
};
