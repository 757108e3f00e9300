#pragma once

#include "models/sale_payment.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QStackedWidget;

// How the customer pays, at the foot of the sale form: cash (with the amount handed over and
// the change), UPI, card, a split of them that must add up to the total to the paisa, or
// credit on the buyer's account (also a part of a split). The modes answer F6 to F10 anywhere
// in the form.
class PaymentPanel final : public QWidget
{
    Q_OBJECT

public:
    enum Choice { Cash, Upi, Card, Split, Credit, ChoiceCount };

    explicit PaymentPanel(QWidget *parent = nullptr);

    // The total to pay, in paise: the sum of the cart's rounded lines.
    void setTotal(qint64 totalPaise);
    void choose(Choice choice);
    Choice choice() const { return choice_; }
    // The payment as given; the whole total in the chosen mode unless split.
    SalePayments payment() const;
    // Why the sale cannot be completed with this payment, or nothing.
    QString problem() const;
    // The field the keyboard reaches first: the cash received, or the first split amount.
    QWidget *firstField() const;
    // Where the keyboard goes to correct what problem() refuses: the cash received, the split
    // amount that is not a number, the first empty one while some is left to allocate, or the
    // last one given while they are over.
    QLineEdit *fieldToCorrect() const;
    // With a buyer chosen, credit needs no hint to choose one.
    void setBuyerChosen(bool chosen);
    // The amounts as typed (the cash received, then the split amounts), to put back as they were.
    QStringList amounts() const;
    void setAmounts(const QStringList &amounts);

signals:
    void changed();

private:
    void refresh();
    // An amount typed in a field; nothing when it is empty, NaN when it is not a number.
    static std::optional<double> amountOf(const QLineEdit *field);

    qint64 total_ = 0; // paise
    Choice choice_ = Cash;
    QButtonGroup *modes_;
    QStackedWidget *details_;
    QLineEdit *received_;
    QLabel *change_;
    QList<QLineEdit *> splitFields_; // cash, UPI, card, credit
    QLabel *left_;
    QLabel *creditHint_;
};
