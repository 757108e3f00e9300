#pragma once

#include "models/sale_payment.h"

#include <QCoroTask>

#include <optional>

class QWidget;

// Before a sale with credit in its payment: a buyer must be chosen, and credit that takes
// the buyer past their limit is asked of an admin ("Sell anyway?") and refused to anyone
// else, with the reason. Gives whether the sale may go past the limit, or nothing when it
// must not go ahead (the reason is on the message bar).
QCoro::Task<std::optional<bool>> confirmCredit(QWidget *context, std::optional<qint64> buyerId,
                                               SalePayments payment);
