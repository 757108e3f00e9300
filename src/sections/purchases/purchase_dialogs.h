#pragma once

#include <optional>

#include "models/purchase.h"
#include "widgets/card_dialog.h"

#include <QCoroTask>
#include <QDate>

class BusyButton;
class QCheckBox;
class QComboBox;
class DateField;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class SalesLogModel;
class TextField;

// Dates offered by the purchase and return pickers: 1 January 2020 up to today.
QDate earliestStockDate();

// "Expiry (optional)": a tick box and the date, from the lot's purchase date on. Unticked, the
// lot has no expiry date.
class ExpiryField final : public QWidget
{
    Q_OBJECT

public:
    explicit ExpiryField(QWidget *parent = nullptr);

    // "yyyy-MM-dd", or empty when unticked.
    QString expiryDate() const;
    void setExpiryDate(const QString &date);
    // The purchase date: no expiry before it. Until a date is chosen, the one offered is the
    // purchase date plus the item's usual shelf life (or the purchase date when it has none).
    void setEarliest(const QDate &date);
    void setShelfLife(std::optional<int> days);
    DateField *dateField() const { return date_; }

signals:
    void submitted();

private:
    void offerDefault();

    QCheckBox *enabled_;
    DateField *date_;
    QDate purchaseDate_;
    std::optional<int> shelfLife_;
    bool chosen_ = false; // a date set by the user or from the lot, kept as it is
    bool offering_ = false;
};

// Records a purchased lot.
class PurchaseFormDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit PurchaseFormDialog(QWidget *context);

private:
    bool validate();
    QCoro::Task<> save();
    QCoro::Task<> readShelfLife(qint64 itemId);
    // The GST fields, shown for a shop that charges GST (Regular) only.
    void showGstFields();
    // The GST paid offered from the rate on quantity × price, until the user types their own.
    void offerGstPaid();

    QComboBox *item_;
    QLabel *itemError_;
    TextField *quantity_;
    TextField *price_;
    DateField *date_;
    ExpiryField *expiry_;
    QWidget *gstFields_;
    QComboBox *gstRate_;
    TextField *gstPaid_;
    bool gstPaidTyped_ = false;
    TextField *supplier_;
    TextField *notes_;
    BusyButton *saveButton_;
};

// Sets or clears the expiry date of a lot.
class LotExpiryDialog final : public CardDialog
{
    Q_OBJECT

public:
    LotExpiryDialog(QWidget *context, const Purchase &lot);

private:
    QCoro::Task<> save();

    Purchase lot_;
    ExpiryField *expiry_;
    BusyButton *saveButton_;
};

// Returns part of a lot to its supplier.
class RecordReturnDialog final : public CardDialog
{
    Q_OBJECT

public:
    RecordReturnDialog(QWidget *context, const Purchase &lot);

    // Empty when valid; otherwise the message under the quantity.
    static QString validateQuantity(const QString &text, double remaining, const QString &unit);

private:
    QCoro::Task<> save();

    Purchase lot_;
    DateField *date_;
    TextField *quantity_;
    QPlainTextEdit *reason_;
    QPushButton *cancel_;
    BusyButton *saveButton_;
};

// Writes off damaged stock of a lot.
class ReportLossDialog final : public CardDialog
{
    Q_OBJECT

public:
    ReportLossDialog(QWidget *context, const Purchase &lot);

    static QString validateQuantity(const QString &text, double remaining);

private:
    QCoro::Task<> save();

    Purchase lot_;
    TextField *quantity_;
    BusyButton *saveButton_;
};

// The sales drawn from one lot.
class PurchaseSalesLogDialog final : public CardDialog
{
    Q_OBJECT

public:
    PurchaseSalesLogDialog(QWidget *context, const Purchase &lot);

private:
    QCoro::Task<> load();

    Purchase lot_;
    QStackedWidget *body_;
    SalesLogModel *model_;
};
