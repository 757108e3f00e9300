#pragma once

#include "models/cash_movement.h"
#include "models/exchange.h"
#include "models/sale_return.h"
#include "sections/sales/sale_form_dialog.h"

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
// The same form opened from the till for an exchange: nothing is written, the lines chosen (and
// their refund) are given back for the till's next sale.
QCoro::Task<std::optional<ExchangeGiveBack>> runExchangeReturnDialog(QWidget *context, QString transactionId);

// After the till: the receipt, and for an exchange the credit note after it, announced with the
// difference paid or refunded.
QCoro::Task<> showTillPapers(QWidget *context, TillOutcome outcome);
// "₹33.00 paid", "refund cash ₹72.00" or "nothing to pay"; empty for a plain sale.
QString exchangeSettlementText(const TillOutcome &outcome);

// "Cash In / Out": money put into or taken out of the drawer, with its reason.
QCoro::Task<std::optional<CashMovement>> runCashMovementDialog(QWidget *context);

// The return of a receipt from the Sales section: the dialog, then the credit note when one was
// written, announced in the message bar; or, when "Exchange" was chosen, the till with the goods
// given back, then its papers.
QCoro::Task<> returnAgainstReceipt(QWidget *context, QString transactionId);
// "Cash In / Out" from the Sales section, announced in the message bar.
QCoro::Task<> cashInOut(QWidget *context);
