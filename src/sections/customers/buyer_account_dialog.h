#pragma once

#include "models/buyer.h"
#include "widgets/card_dialog.h"

#include <QCoroTask>

class AccountTableModel;
class QLabel;
class StockTable;

// A buyer's account: name, phone, limit and dues at the top; their sales on credit and the
// payments received, newest first, with the dues after each; "Receive Payment"; admins take a
// payment back from its row.
class BuyerAccountDialog final : public CardDialog
{
    Q_OBJECT

public:
    BuyerAccountDialog(QWidget *context, const Buyer &buyer);

    AccountTableModel *model() const { return model_; }
    StockTable *table() const { return table_; }
    bool isLoaded() const { return loaded_; }

    // Opens the payment form; what "Receive Payment" does.
    void receivePayment();

private:
    QCoro::Task<> reload();
    QCoro::Task<> confirmReversal(int row);
    void showHeader();

    Buyer buyer_;
    qint64 duesPaise_ = 0;
    bool loaded_ = false;
    QLabel *name_;
    QLabel *details_;
    QLabel *dues_;
    AccountTableModel *model_;
    StockTable *table_;
};

// Opens the account of the buyer over `context`; the dialog deletes itself when closed.
BuyerAccountDialog *openBuyerAccount(QWidget *context, const Buyer &buyer);
