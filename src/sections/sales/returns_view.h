#pragma once

#include "models/sale_return.h"
#include "widgets/column_table_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class BusyButton;
class ExportCsvButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class ReturnLogProvider;
class StockTable;

// The Returns list: credit note, date and time, receipt, buyer, lines and quantity, refund, how
// it was paid out, the reason and who took the goods back. Follows the holder's list row by row,
// or holds a list of its own (what a search found).
class SaleReturnsModel final : public ColumnTableModel
{
    Q_OBJECT

public:
    enum Column {
        CreditNote,
        Date,
        Receipt,
        Buyer,
        Returned,
        Refund,
        RefundMode,
        Reason,
        MadeBy,
        Actions,
        ColumnCount
    };
    enum Action { CreditNoteAction, ReceiptAction };

    explicit SaleReturnsModel(QObject *parent = nullptr);

    // Follows the holder from now on (the model starts from its current list).
    void follow(const ReturnLogProvider *provider);
    // A list of the model's own, in place of any holder's.
    void setFound(const QList<ReturnLogEntry> &found);
    const ReturnLogEntry &entryAt(int row) const { return rows().at(row); }

    int rowCount(const QModelIndex &parent = {}) const override { return flatRows(parent, rows().size()); }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const QList<ReturnLogEntry> &rows() const;

    QPointer<const ReturnLogProvider> provider_;
    QList<ReturnLogEntry> found_;
};

// The "Returns" tab of the sales section: the search (credit note or receipt number), Print of
// the returns of a period, Export CSV, and the list; each row opens its credit note or its
// receipt again, marked "Reprint".
class ReturnsView final : public QWidget
{
    Q_OBJECT

public:
    explicit ReturnsView(QWidget *parent = nullptr);

    SaleReturnsModel *model() const { return model_; }
    SaleReturnsModel *foundModel() const { return foundModel_; }
    StockTable *table() const { return table_; }
    StockTable *foundTable() const { return foundTable_; }
    QLineEdit *searchField() const { return search_; }
    // Reads the list the first time the tab is shown.
    void loadOnce();
    // Ctrl+F: the search field takes the focus.
    void focusSearch();

private:
    void redraw();
    QCoro::Task<> search();
    QCoro::Task<> print();
    QCoro::Task<> open(ReturnLogEntry entry, int action);

    QLineEdit *search_;
    QLabel *foundNote_;
    BusyButton *print_;
    ExportCsvButton *export_;
    QStackedWidget *stack_;
    SaleReturnsModel *model_;
    SaleReturnsModel *foundModel_;
    StockTable *table_;
    StockTable *foundTable_;
    QTimer *searchTimer_;
    int searchGeneration_ = 0;
    bool printing_ = false;
};
