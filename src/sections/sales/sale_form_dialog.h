#pragma once

#include "models/buyer.h"
#include "models/exchange.h"
#include "models/item.h"
#include "models/purchase.h"
#include "models/sale.h"
#include "widgets/card_dialog.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QStringList>

#include <optional>

class AlertLabel;
class BusyButton;
class PaymentPanel;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class StockTable;
class SaleCartModel;
class SaleTill;
class TextField;

// The till: pick an item, a lot of it and a quantity, add the line to the cart, and complete
// the whole cart as one sale. Made for the keyboard: the item picker narrows as you type,
// Enter moves item → lot → quantity → "Add to Sale", Ctrl+Enter completes the sale, Escape
// cancels (asking first when the cart holds lines).
class SaleFormDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit SaleFormDialog(QWidget *context);
    ~SaleFormDialog() override;

    // What the sale recorded; empty until it is complete.
    const QList<Sale> &sales() const { return sales_; }
    SaleCartModel *cart() const { return cart_; }
    SaleTill *till() const { return till_; }
    // The items offered now (all catalog items, or those with stock).
    const QList<Item> &offeredItems() const;

    // Chooses an item by its place among the offered items (-1 clears).
    void chooseItem(int offeredIndex);
    // A code typed or scanned into the item picker: one of that item into the cart, from its
    // oldest lot that still has some, or the reason why not under the picker.
    QCoro::Task<> scanCode(QString code);
    PaymentPanel *paymentPanel() const { return payment_; }
    // F12: the cart parked under a name (the buyer's when one is chosen), and the till emptied
    // for the next buyer.
    QCoro::Task<> holdBill();
    // Shift+F12: a held bill chosen and put back in the empty cart, priced and checked again.
    QCoro::Task<> recallHeldBill();
    // An exchange: the goods given back show above the cart as "Returned", the payment asks
    // only for what the cart costs past their refund (or says the refund due), and Complete
    // writes the return and the sale together. F11 asks for the receipt and its return form.
    void setExchange(ExchangeGiveBack giveBack);
    const std::optional<ExchangeGiveBack> &exchange() const { return exchange_; }
    QCoro::Task<> startExchange();
    // The return written with the sale, when it was an exchange.
    const std::optional<SaleReturn> &exchangedFor() const { return exchangedFor_; }
    // The cart's total less the refund of the goods given back: above zero the buyer pays it.
    qint64 differencePaise() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The cart is discarded only when confirmed; a sale being written is not discarded, as it
    // would be recorded all the same.
    std::optional<DiscardQuestion> discardQuestion() const override;
    bool closingBlocked() const override { return saving_; }

private:
    void buildHeader();
    void buildPickerPanel();
    QHBoxLayout *buildPickRow(QWidget *panel);
    void buildLotDetails();
    void buildCart();
    void buildPaymentAndActions();
    void connectKeysAndSignals();
    void fillItems();
    void fillBuyers();
    void itemTextEntered();
    QCoro::Task<> loadLots(qint64 itemId);
    void scanRefused(const QString &reason);
    void chooseLot(int index);
    void addToCart();
    QCoro::Task<> save();
    QCoro::Task<> saveExchange(std::optional<qint64> buyerId, QString buyerName, SalePayments payment,
                               bool overLimit, std::optional<SaleSignature> signature);
    // F4 (the line chosen) and Shift+F4 (the bill): asks the discount and gives it, or says why not.
    void askDiscount(bool wholeBill);
    // Whether the cart holds a discount past the operators' limit or a line below its cost.
    bool needsSignature() const;
    // An admin's user name and password, asked at the till; none when cancelled.
    std::optional<SaleSignature> askSignature();
    void redraw();
    void fitCartColumns();
    void removeLine(int row);
    // A scan's keys land in the focused field before its Enter tells them for a scan: what they
    // may change is kept at the first key and put back when the scan is heard.
    bool editQuantityByKey(QKeyEvent *key);
    void keepFields();
    // The last day closed, from the holder's closes (the newest first).
    void readLastClose();
    // Whether the sale date takes sales: said under it, and "Complete Sale" waits for another day.
    void showDayState();
    void putBackFields();

    struct KeptFields
    {
        int buyer = 0;
        QDate date;
        int lot = -1;
        QString quantity;
        QStringList cartQuantities;
        QStringList payment;
        QString notes;
    };
    KeptFields kept_;
    bool saving_ = false;
    // The held bill the cart was recalled from: held no longer once sold or held again.
    std::optional<qint64> recalledFrom_;
    std::optional<ExchangeGiveBack> exchange_;
    std::optional<SaleReturn> exchangedFor_;
    bool filling_ = false;
    QList<Sale> sales_;

    QComboBox *buyer_;
    QDateEdit *date_;
    QComboBox *itemPicker_;
    AlertLabel *dayClosed_;
    AlertLabel *scanError_;
    QStackedWidget *lotArea_;
    QProgressBar *lotsBusy_;
    QLabel *noStock_;
    QComboBox *lotPicker_;
    QWidget *lotRow_;
    QLabel *costChip_;
    QLabel *marginChip_;
    QLabel *priceChip_;
    QLineEdit *quantity_;
    QLabel *quantityUnit_;
    QLabel *maxHint_;
    QLabel *cartCount_;
    QLabel *returned_;
    QStackedWidget *cartArea_;
    SaleTill *till_;
    SaleCartModel *cart_;
    StockTable *cartTable_;
    QLabel *total_;
    PaymentPanel *payment_;
    TextField *notes_;
    BusyButton *complete_;
    QPushButton *hold_ = nullptr;
    QPushButton *heldBills_ = nullptr;
};

// What the till wrote: the sale's lines (none when cancelled), and the return it was exchanged
// for when it was an exchange.
struct TillOutcome
{
    QList<Sale> sales;
    std::optional<SaleReturn> exchangedFor;
};

// Opens the till and waits. A code scanned to open it is scanned into the new cart; goods given
// back in exchange open it as an exchange.
QCoro::Task<TillOutcome> runSaleForm(QWidget *context, QString scannedCode = {},
                                     std::optional<ExchangeGiveBack> exchange = std::nullopt);
