#pragma once

#include "models/cash_movement.h"
#include "models/sale_return.h"

#include <QCoroTask>

#include <optional>

class QWidget;

// "Return" of one transaction: its lines with what is left to return of each, a quantity per
// line (0 unless typed), the reason, what becomes of the goods and how the refund is paid.
// Ctrl+Enter writes it; an admin's signature is asked for when the rules want one. Gives back
// the return when one was written.
QCoro::Task<std::optional<SaleReturn>> runReturnDialog(QWidget *context, QString transactionId);

// The preview of a credit note, with Print, Save PDF and Open to Print; `reprint` for a note
// shown again after its return, marked so on the paper.
QCoro::Task<> showCreditNote(QWidget *context, SaleReturn note, bool reprint = false);

// "Cash In / Out": money put into or taken out of the drawer, with its reason.
QCoro::Task<std::optional<CashMovement>> runCashMovementDialog(QWidget *context);

// The return of a receipt from the Sales section: the dialog, then the credit note when one was
// written, announced in the message bar.
QCoro::Task<> returnAgainstReceipt(QWidget *context, QString transactionId);
// "Cash In / Out" from the Sales section, announced in the message bar.
QCoro::Task<> cashInOut(QWidget *context);
