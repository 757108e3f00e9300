#pragma once

#include "models/sale.h"
#include "models/sale_log.h"
#include "models/sale_payment.h"

#include <QList>

#include <optional>


// Sale lines. Synchronous: runs on the store thread inside DatabaseService::run.
class SaleService final
{
public:
    static SaleService &instance();

    // Writes every line of one sale with one receipt number, in one store transaction with
    // the archive checks of the lots it empties. A line asking more than its lot has left
    // at this moment fails the whole sale. Records come back in the order of `lines`. The
    // payment is written with the lines: its parts must add up to the total to the paisa (no
    // parts: the whole total in cash), credit needs a buyer, and cash received covers the cash.
    // Credit that takes the buyer's dues past their limit is refused unless `allowOverLimit`
    // (an admin's word, given by the holder).
    QList<Sale> addSaleTransaction(std::optional<qint64> buyerId, const QString &buyerName,
                                   const QList<SaleLineItem> &lines, const QString &notes, const QString &saleDate,
                                   qint64 soldBy, const SalePayments &payment = {}, bool allowOverLimit = false);
    // How the transaction was paid; no parts for a sale recorded before payments were kept.
    SalePayments getPayment(const QString &transactionId);
    // Gives each transaction of a page of the log its stored payment (one read for the page's
    // days).
    void attachPayments(QList<SaleTransaction> &transactions);

    // Sale lines with item, seller and buyer names, newest sale date first, then highest id;
    // only those drawn from one lot when purchaseId is given.
    QList<Sale> getSales(std::optional<qint64> purchaseId = std::nullopt);

    // The days with sales, newest first: the spine the log is read by, from the kept day
    // totals, whatever the length of the history.
    QList<SaleLogDay> readSalesLogDays();
    // How many transactions the log holds on one day.
    int salesLogDayCount(const QString &date);
    // The transactions sold from `first` to `last` ("yyyy-MM-dd", both included) in the log's
    // order, with their payments. A transaction is one day's lines of one receipt, so that each
    // day holds the number of transactions its totals count. `names` are read at the first
    // call and kept by the caller for the next ones.
    QList<SaleTransaction> readSalesLogTransactions(const QString &first, const QString &last,
                                                    SaleLogBuilder::Names &names);

    // The sales log's search: the transactions whose receipt number or buyer's name holds
    // `text` (any case), or whose total is the amount it reads as, newest first, at most `limit`.
    QList<SaleTransaction> searchSalesLog(const QString &text, int limit);

private:
    friend struct SaleBench;
    SaleService() = default;
    // "DS-yyyyMMdd-NNNN": one more than the transactions already stored for that date.
    QString generateReceiptNumber(const QString &saleDate);
};
