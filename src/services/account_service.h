#pragma once

#include "models/buyer_account.h"

#include <QDate>
#include <QHash>

#include <optional>

// Buyers' accounts: sales on credit, payments received and their reversals, the dues and
// their age. Synchronous: runs on the store thread inside DatabaseService::run; the sale
// service calls checkCreditLimit inside its own transaction.
class AccountService final
{
public:
    static AccountService &instance();

    // The buyer's account, newest entry first. Fails when there is no such buyer.
    BuyerAccount getAccount(qint64 buyerId);
    // What the buyer owes now, in paise.
    qint64 duesOf(qint64 buyerId);
    // Where a credit of `creditPaise` would take the buyer past their limit; none within it
    // or without a limit.
    std::optional<CreditOverage> creditOverage(qint64 buyerId, qint64 creditPaise);
    // Refuses a credit that takes the buyer past their limit unless `allowOverLimit`.
    void checkCreditLimit(qint64 buyerId, qint64 creditPaise, bool allowOverLimit);

    // Writes a payment received from the buyer, in one transaction: the amount above zero, the
    // mode cash, UPI or card, the date a valid day not after today. Returns its entry.
    AccountEntry receivePayment(qint64 buyerId, double amount, PaymentMode mode, const QString &paymentDate,
                                const QString &note, qint64 receivedBy);
    // Takes a payment back by a negative entry dated today that names it; the payment stays.
    // Only a payment (not a reversal) that was not yet reversed.
    AccountEntry reversePayment(qint64 paymentId, qint64 reversedBy);

    // Buyers who owe, with the age of what they owe on `asOf`.
    DuesReport getDuesReport(const QDate &asOf);

    // True when the buyer has credit sales or payments received.
    bool hasAccountHistory(qint64 buyerId);

private:
    AccountService() = default;
};
