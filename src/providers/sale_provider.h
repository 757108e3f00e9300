#pragma once

#include "models/purchase.h"
#include "models/sale.h"
#include "models/sale_log.h"
#include "models/sale_payment.h"
#include "models/store_change.h"
#include "providers/paged_list.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

#include <memory>
#include <optional>

// The sales log as transactions, newest first, read by window. The days with sales and how
// many transactions each holds (the kept day totals) are read whole: they give every row its
// place, so the log's length and a jump to any row or date cost no more than its first screen.
// The transactions themselves are read a few days at a time around the rows asked for and
// forgotten again far from them. Every change is announced row by row for the log's model, in
// the words every long list uses (ListSignals), and changed() follows each one.
class SaleProvider final : public ListSignals
{
    Q_OBJECT

public:
    explicit SaleProvider(QObject *parent = nullptr);
    ~SaleProvider() override;

    // Rows of the log: one per transaction and day.
    int transactionCount() const { return rowCount_; }
    qsizetype lineCount() const { return lineCount_; }
    // Every row of the log is in: the days, which give each row its place, and the first screen
    // have arrived. The transactions of the other rows are read as they are asked for
    // (requestRows); rowsChanged() tells when they are in.
    bool isLoaded() const { return isLoaded_; }
    // The transaction of a row, or none while its day is not read (requestRows reads it).
    const SaleTransaction *transactionAt(int row) const;
    // Reads the days of these rows, and a margin around them, unless held or on their way;
    // rowsChanged() tells when they are in. Asks made one after another are read together when
    // their rows lie together.
    void requestRows(int first, int last);
    // The first row sold on `date` or, without sales that day, on the nearest day before it
    // (the last row when every sale is newer); -1 for an empty log.
    int rowOfDate(const QString &date) const;
    // The sale date of the oldest and newest transactions ("yyyy-MM-dd"); empty for none.
    QString oldestDate() const;
    QString newestDate() const;
    // How many rows were sold between `from` and `to` ("yyyy-MM-dd", both included; empty for
    // no bound).
    qsizetype transactionCountBetween(const QString &from, const QString &to) const;
    // The days between `from` and `to` as above, newest first, for reading the log off the
    // window's thread (readLog).
    QList<SaleLogDay> daysBetween(const QString &from, const QString &to) const;
    // Reads the transactions of `days` a few days at a time, each step a call of its own on the
    // store's reads' thread (DatabaseService::read) so that no sale waits behind it, and hands each
    // step's transactions to `step` in the log's order; stops when it returns false. Blocks the
    // calling thread: only for workers, never the window's thread.
    static void readLog(const QList<SaleLogDay> &days, const std::function<bool(const QList<SaleTransaction> &)> &step);

    // Reads the days and the first screen. Failures pass to the caller; a failure of a later
    // read is announced by loadFailed().
    QCoro::Task<> load();
    // Records one sale; its transaction takes its place in the log by date. `signature` is an
    // admin's word given at the counter for a discount past the operators' limit or a price
    // below cost: checked on the store thread, never kept. `requestKey` is the till's key of
    // the bill: sent again, the sale is recorded once.
    QCoro::Task<QList<Sale>> addSaleTransaction(std::optional<qint64> buyerId, QString buyerName,
                                                QList<SaleLineItem> lines, QString notes, QString saleDate,
                                                SalePayments payment = {}, bool allowOverLimit = false,
                                                Discount billDiscount = {},
                                                std::optional<SaleSignature> signature = std::nullopt,
                                                QString requestKey = {});

    // What the till reads when it opens and when an item is chosen: the active items with
    // stock, and the open lots of one item that still have some, newest first.
    QCoro::Task<QSet<qint64>> itemIdsWithStock();
    QCoro::Task<QList<PurchaseLot>> lotsForSale(qint64 itemId);

    // The receipt of one transaction on the paper set for receipts, with how it was paid;
    // marked "Reprint" when printed again after the sale.
    QCoro::Task<QByteArray> receiptPdf(QList<Sale> lines, bool reprint = false);
    QCoro::Task<ReceiptPaper> receiptPaper();
    // The lines of the receipt of that number (SaleService::getReceipt); none when there is none.
    QCoro::Task<QList<Sale>> findReceipt(QString receiptNumber);
    // The log's search (SaleService::searchSalesLog): the newest SearchLimit matches.
    static constexpr int SearchLimit = 200;
    QCoro::Task<QList<SaleTransaction>> searchSalesLog(QString text);
    // Admins only.
    QCoro::Task<> setReceiptPaper(ReceiptPaper paper);
    // The sales log of the transactions sold between `from` and `to` (as above), read from
    // the store and built off the window's thread with progress and Cancel (DocumentBuild).
    // `period` names the days in the title.
    QFuture<QByteArray> salesLogPdf(const QString &from = {}, const QString &to = {}, const QString &period = {}) const;

    // Transactions read around the rows asked for, and the most days held at once.
    void setWindow(int marginRows, int keptDays);

signals:
    // A read of transactions failed after the load.
    void loadFailed(const QString &message);

private:
    // Sale lines read back whole, with how each transaction was paid and how many
    // transactions its day holds now.
    struct Written
    {
        QList<Sale> sales;
        QHash<QString, SalePayments> payments;
        QHash<QString, int> dayTransactions;
    };

    // A committed write added sale lines: their transactions take their place in the log.
    void follow(const StoreChange &change);
    void readUnplaced();
    // Returns were written: the transactions they return, where held, list them again.
    void readReturned(const QSet<qint64> &returnIds);
    // One of this holder's own sales came back.
    void wrote();
    void place(const Written &written);

    struct Day
    {
        QString date;
        int first = 0; // row of its first transaction
        int count = 0;
        qsizetype lines = 0;
        bool read = false;
        bool pending = false;
        QList<SaleTransaction> transactions;
    };

    // Index of the day that holds `row`; of the day dated `date`, or where it would stand.
    qsizetype dayOfRow(int row) const;
    qsizetype dayAt(const QString &date) const;
    void renumberFrom(qsizetype day);
    void readWanted();
    // Reads the days from index `newest` to `oldest`, none of them held or on its way.
    void readDays(qsizetype newest, qsizetype oldest);
    void settle(const QString &date, QList<SaleTransaction> transactions);
    // Makes a day hold `count` rows, adding or taking them at its end.
    void resize(qsizetype day, int count);
    void forgetFarDays();

    QList<Day> days_;
    int rowCount_ = 0;
    qsizetype lineCount_ = 0;
    bool isLoaded_ = false;
    quint64 generation_ = 0;
    std::shared_ptr<SaleLogNames> names_;
    int marginRows_ = 60;
    int keptDays_ = 60;
    // Rows asked for since the last pass, as separate ranges.
    QList<std::pair<int, int>> wanted_;
    int centreRow_ = 0;
    // The days of the rows last asked for and their margins (newest, oldest), never forgotten.
    QList<std::pair<QString, QString>> keep_;
    bool readQueued_ = false;
    // Sales of this holder on their way to the store, and the sale lines placed since the load
    // or told by a notice and not placed yet.
    int writing_ = 0;
    QSet<qint64> placed_;
    QSet<qint64> unplaced_;
};
