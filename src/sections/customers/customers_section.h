#pragma once

#include "models/buyer.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class BuyerTableModel;
class QComboBox;
class QPushButton;
class QStackedWidget;
class StockTable;

// The buyers register with each buyer's dues: every role sees it, opens a buyer's account and
// the Dues report; admins add, edit and delete buyers.
class CustomersSection final : public QWidget
{
    Q_OBJECT

public:
    explicit CustomersSection(QWidget *parent = nullptr);
    ~CustomersSection() override;

    BuyerTableModel *model() const { return model_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void redraw();
    void runAction(int row, int action);
    void openBuyerDialog(std::optional<Buyer> buyer);
    QCoro::Task<> confirmDelete(Buyer buyer);

    QPushButton *addButton_;
    QStackedWidget *stack_;
    BuyerTableModel *model_;
    StockTable *table_;
    QComboBox *sort_;
};

// Opens the buyer dialog for a new buyer (none) or an existing one; the dialog deletes itself.
void openBuyerDialog(QWidget *context, std::optional<Buyer> buyer);
