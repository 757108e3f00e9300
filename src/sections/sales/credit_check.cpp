/*
 * Looks for a credit part in the payment and, when there is one, goes through buyer, overage, role
 * and confirmation in turn, any of which can stop the sale.
 */
#include "sections/sales/credit_check.h"

#include "providers/auth_provider.h"
#include "providers/buyer_provider.h"
#include "providers/providers.h"
#include "widgets/confirm_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/store_call.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<bool>> confirmCredit(QWidget *context, std::optional<qint64> buyerId,
                                               SalePayments payment)
{
    const auto credit = std::find_if(payment.parts.cbegin(), payment.parts.cend(),
                                     [](const SalePayment &p) { return p.mode == PaymentMode::Credit; });
    if (credit == payment.parts.cend())
        co_return false;
    if (!buyerId) {
        showMessage(context, u"Choose the buyer for a sale on credit"_s);
        co_return std::nullopt;
    }
    // The widget may be destroyed during either wait, so self is tested before context is used
    // again.
    QPointer<QWidget> self(context);
    auto check = Providers::buyer().creditOverage(*buyerId, credit->amount);
    // The outer optional is empty when the call gave no result; the inner one is empty when the
    // credit stays within the limit.
    const std::optional<std::optional<CreditOverage>> over = co_await storeCall(context, std::move(check));
    if (!self || !over)
        co_return std::nullopt;
    if (!*over)
        co_return false;
    if (!Providers::auth().isAdmin()) {
        showMessage(context, (*over)->refusal());
        co_return std::nullopt;
    }
    auto ask = showConfirmDialog(context, u"Over the Credit Limit"_s, (*over)->question(), u"Sell Anyway"_s,
                                 StatusColors::Orange);
    const bool confirmed = co_await ask;
    if (!self || !confirmed)
        co_return std::nullopt;
    // Only an admin's consent leads here; false means no leave was needed.
    co_return true;
}
