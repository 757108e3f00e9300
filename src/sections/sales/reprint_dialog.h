#pragma once

#include "models/sale.h"
#include "models/sale_return.h"
#include "widgets/card_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class BusyButton;
class TextField;

// What a number names: the lines of a receipt, or a credit note ("CN-…"); neither when nothing
// has that number.
struct ReprintTarget
{
    QList<Sale> receipt;
    std::optional<SaleReturn> creditNote;

    bool isEmpty() const { return receipt.isEmpty() && !creditNote; }
};

// "Reprint": the number of a receipt or a credit note, typed or scanned; Enter or Ctrl+Enter
// finds it, a number that names nothing is said on the field. Accepted once found.
class ReprintDialog final : public CardDialog
{
    Q_OBJECT

public:
    explicit ReprintDialog(QWidget *context);

    TextField *numberField() const { return number_; }
    const ReprintTarget &found() const { return found_; }

private:
    QCoro::Task<> find();

    TextField *number_;
    BusyButton *reprint_;
    ReprintTarget found_;
    bool finding_ = false;
};

// Looks the number up: a credit note for "CN-…", a receipt for any other.
QCoro::Task<ReprintTarget> findReprintTarget(QString number);
// Shows the receipt or the credit note again, marked "Reprint" on the paper.
QCoro::Task<> showReprint(QWidget *context, ReprintTarget target);
// "Reprint" from the Sales section: the dialog, then the document found.
QCoro::Task<> reprintDocument(QWidget *context);
// The document of a number typed elsewhere (the Find receipt field), or its refusal in the
// message bar.
QCoro::Task<> reprintNumber(QWidget *context, QString number);
