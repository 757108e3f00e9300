#pragma once

#include "models/sale.h"
#include "models/sale_log.h"
#include "models/sale_payment.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <optional>

// The rows of some days of the sales log as read, before any transaction is made of them:
// numbers, and offsets into one buffer for the texts transactions share.
struct SaleLogStep
{
    // Lines one after another of one day and one receipt; a transaction is one or more runs.
    struct Run
    {
        qsizetype day = 0; // in days
        qsizetype key = 0, receipt = 0, notes = 0;
        qsizetype time = 0;
        int keyLength = 0, receiptLength = -1, notesLength = 0; // no receipt: the key is the receipt
        int timeLength = 0;                                     // "HH:mm" of the run's first line
        qint64 soldBy = 0;
        std::optional<qint64> buyerId;
        qsizetype lines = 0; // the run's lines, next in `lines`
    };
    struct Payment
    {
        qsizetype key = 0;
        int keyLength = 0;
        PaymentMode mode = PaymentMode::Cash;
        double amount = 0;
        std::optional<double> cashReceived;
    };
    QByteArray text;
    QList<QString> days;
    QList<Run> runs;
    QList<SaleLogLine> lines; // in the order read, run after run
    QList<Payment> payments;  // in id order
    SaleLogNames names;
};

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
    //
    // Each line is priced by the pricing rule from its item and lot as stored, the shop's tax
    // settings and the buyer's state, with its own discount and its share of `billDiscount`, and
    // written with every figure the rule gives; the payment must reach the bill's total (its
    // lines and the round-off). A price, cost or margin other than the rule's is refused, as is
    // a line above its MRP. A discount past the operators' limit or a line below its lot's cost
    // needs an admin: the seller, or `signedBy` (an admin's id, kept on those lines).
    //
    // `exchangePaise` is the refund of goods given back in exchange (ReturnService::addExchange):
    // the sale is paid by it as far as it reaches, written as an "exchange" part, and `payment`
    // pays the rest (no parts: in cash). A caller's own "exchange" part is refused.
    //
    // The sale is kept as made at this program's counter (DatabaseService::counter). A
    // `requestKey` (the till's key of the bill) already written gives back that sale as stored,
    // nothing written again: a write tried again after its answer was lost records one sale.
    QList<Sale> addSaleTransaction(std::optional<qint64> buyerId, const QString &buyerName,
                                   const QList<SaleLineItem> &lines, const QString &notes, const QString &saleDate,
                                   qint64 soldBy, const SalePayments &payment = {}, bool allowOverLimit = false,
                                   const Discount &billDiscount = {}, std::optional<qint64> signedBy = std::nullopt,
                                   qint64 exchangePaise = 0, const QString &requestKey = {});
    // The admin an admin's user name and password name; refused when they do not match an
    // active admin.
    qint64 signerOf(const SaleSignature &signature);
    // How the transaction was paid; no parts for a sale recorded before payments were kept.
    SalePayments getPayment(const QString &transactionId);
    // When the sale line was written ("yyyy-MM-ddTHH:mm:ss.zzz"); empty when there is none.
    QString writtenAt(qint64 saleId);

    // Sale lines with item, seller and buyer names, newest sale date first, then highest id;
    // only those drawn from one lot when purchaseId is given.
    QList<Sale> getSales(std::optional<qint64> purchaseId = std::nullopt);
    // Every line of the transactions that hold these sale lines, as getSales() gives them.
    QList<Sale> getSalesOfTransactions(const QSet<qint64> &saleIds);
    // The lines of one receipt by its number (any case), in the order sold; none when no sale
    // has that number.
    QList<Sale> getReceipt(const QString &receiptNumber);

    // The days with sales, newest first: the spine the log is read by, from the kept day
    // totals, whatever the length of the history.
    QList<SaleLogDay> readSalesLogDays();
    // How many transactions the log holds on one day.
    int salesLogDayCount(const QString &date);
    // The transactions sold from `first` to `last` ("yyyy-MM-dd", both included) in the log's
    // order, with their payments. A transaction is one day's lines of one receipt, so that each
    // day holds the number of transactions its totals count. `names` are read at the first
    // call and kept by the caller for the next ones.
    QList<SaleTransaction> readSalesLogTransactions(const QString &first, const QString &last, SaleLogNames &names);
    // The same in two halves: what the store must do (read the rows), and the making of the
    // transactions from them, which any thread may do while the store reads the next step.
    SaleLogStep readSalesLogStep(const QString &first, const QString &last, SaleLogNames &names);
    static QList<SaleTransaction> transactionsOf(const SaleLogStep &step);

    // The sales log's search: the transactions whose receipt number or buyer's name holds
    // `text` (any case), or whose total is the amount it reads as, newest first, at most `limit`.
    QList<SaleTransaction> searchSalesLog(const QString &text, int limit);

private:
    friend struct SaleBench;
    SaleService() = default;
    // "DS-yyyyMMdd-NNNN": the next number of the date's receipt series.
    QString generateReceiptNumber(const QString &saleDate);
};
