#pragma once

#include "models/list_cursor.h"
#include "models/exchange.h"
#include "models/sale_log.h"
#include "models/sale_return.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class StoreConnection;

// Returns of goods sold, against their receipt. Synchronous: runs on the store thread inside
// DatabaseService::run.
class ReturnService final
{
public:
    static ReturnService &instance();

    // The days after its sale within which an operator may take goods back without an admin's
    // signature (an admin's setting; 7 unless set).
    static constexpr int DefaultOperatorReturnDays = 7;
    int operatorReturnDays();
    void setOperatorReturnDays(int days);

    // Every line of the transaction with what is still returnable of it, its payment and the
    // returns already made of it. Refuses a number that names no sale.
    ReturnForm returnForm(const QString &transactionId);
    // Writes one return in one store transaction, dated today, under the next "CN-yyyyMMdd-nnnn":
    // its lines, its refund in the modes it is paid out in, the goods back into their lots or
    // written off against them. Refuses more than is left to return of a line (counted inside the
    // transaction), a line without a lot, a closed day, no reason, and for an operator a sale
    // older than operatorReturnDays() unless an admin signs. The sale itself is never changed.
    SaleReturn addReturn(const SaleReturnRequest &request);
    // A return and a new sale in one store transaction, dated today: the return first (its
    // goods back or written off), then the sale by SaleService's rules, paid by the refund as
    // far as it reaches ("exchange" on both documents) and by `difference` past it; a refund
    // past the sale's total is paid out as addReturn pays one. The return names the sale. A
    // refusal of either writes neither.
    Exchange addExchange(const ExchangeRequest &request);
    // The return a sale was taken in exchange for; none for a sale that was not.
    std::optional<SaleReturn> exchangedFor(const QString &transactionId);
    // The returns of one transaction, oldest first, with their lines and refunds.
    QList<SaleReturn> returnsOf(const QString &transactionId);
    // Gives each transaction its returns as the sales log lists them, in one read for all of
    // them by transaction id, whatever their number.
    void attachLogReturns(QList<SaleTransaction> &transactions);
    // The transactions these returns are of, and the sales they were exchanged for, each once.
    QStringList transactionsOfReturns(const QSet<qint64> &returnIds);
    // One return by its number; none when there is no such return.
    std::optional<SaleReturn> findReturn(const QString &returnNumber);

    // The Returns list, newest first (return date, then latest written): up to `limit` returns
    // after `after` (none: from the top; a limit below 0: all that follow).
    QList<ReturnLogEntry> getReturnLog(int limit, const std::optional<ListCursor> &after = std::nullopt);
    // The returns of these ids as the list shows them, in the list's order.
    QList<ReturnLogEntry> getReturnLogByIds(const QSet<qint64> &ids);
    // The returns whose credit note or receipt number holds `text` (any case), newest first, at
    // most `limit`.
    QList<ReturnLogEntry> searchReturnLog(const QString &text, int limit);

private:
    ReturnService() = default;
    // What an exchange's sale settled of a return: its receipt and the paise of the refund.
    struct Settlement
    {
        QString transactionId;
        qint64 paise = 0;
    };
    // The return's rules and rows inside `t`; `settle`, when given, writes the exchange's sale
    // once the goods are back and before the refund is paid out.
    SaleReturn writeReturn(StoreConnection &t, const SaleReturnRequest &request,
                           const std::function<Settlement(const SaleReturn &)> &settle);
    QList<SaleReturn> readReturns(StoreConnection &db, const QString &where, const QVariantList &args);
    QList<ReturnLogEntry> readReturnLog(const QString &where, QVariantList args, int limit);
};
