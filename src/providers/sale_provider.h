#pragma once

#include "models/purchase.h"
#include "models/sale.h"
#include "models/sale_log.h"
#include "models/sale_payment.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

struct SaleLogLoader;

// The sales log as transactions, newest first. A load brings a first page at once and the
// rest in pages behind it, so the log shows before its last line is read; every change is
// announced row by row for the log's model, and changed() follows each one.
class SaleProvider final : public QObject
{
    Q_OBJECT

public:
    explicit SaleProvider(QObject *parent = nullptr);

    const QList<SaleTransaction> &transactions() const { return transactions_; }
    qsizetype lineCount() const { return lineCount_; }
    // True once the first page has arrived.
    bool isLoaded() const { return isLoaded_; }
    // True while later pages are still being read.
    bool isLoadingRest() const { return loadingRest_; }

    // Reads the first page; the rest follows without being awaited. Failures of the first
    // page pass to the caller; a failure of a later page is announced by loadFailed().
    QCoro::Task<> load();
    // Records one sale; its transaction takes its place in the log by date.
    QCoro::Task<QList<Sale>> addSaleTransaction(std::optional<qint64> buyerId, QString buyerName,
                                                QList<SaleLineItem> lines, QString notes,
                                                QString saleDate, SalePayments payment = {},
                                                bool allowOverLimit = false);

    // What the till reads when it opens and when an item is chosen: the active items with
    // stock, and the open lots of one item that still have some, newest first.
    QCoro::Task<QSet<qint64>> itemIdsWithStock();
    QCoro::Task<QList<PurchaseLot>> lotsForSale(qint64 itemId);

    // The receipt of one transaction on the paper set for receipts, with how it was paid.
    QCoro::Task<QByteArray> receiptPdf(QList<Sale> lines);
    QCoro::Task<ReceiptPaper> receiptPaper();
    // Admins only.
    QCoro::Task<> setReceiptPaper(ReceiptPaper paper);
    // The sales log of the transactions held now whose sale date lies between `from` and `to`
    // ("yyyy-MM-dd", both included; empty for no bound), built off the window's thread with
    // progress and Cancel (DocumentBuild). `period` names the days in the title.
    QFuture<QByteArray> salesLogPdf(const QString &from = {}, const QString &to = {},
                                    const QString &period = {}) const;
    // How many transactions held now were sold between `from` and `to`, as above.
    qsizetype transactionCountBetween(const QString &from, const QString &to) const;

    // Lines in the first page and in each page after it.
    void setPageSizes(int firstPage, int page);

signals:
    void changed();
    void aboutToReset();
    void resetDone();
    void aboutToInsert(int first, int last);
    void inserted();
    void transactionChanged(int row);
    // Every line of the log is in (also when it came with the first page).
    void fullyLoaded();
    void loadFailed(const QString &message);

private:
    void readNextPage(quint64 generation);
    void merge(QList<SaleTransaction> page, bool announce);
    void finishLoading();

    QList<SaleTransaction> transactions_;
    int firstPageLines_ = 300;
    int pageLines_ = 25000;
    qsizetype lineCount_ = 0;
    bool isLoaded_ = false;
    bool loadingRest_ = false;
    quint64 generation_ = 0;
    std::shared_ptr<SaleLogLoader> loader_;
    // Keys of the transactions of the last date read: the next page may continue one of them.
    QSet<QString> tailKeys_;
    // Sales recorded while later pages are still coming: their lines must not be listed twice.
    QSet<QString> addedWhileLoading_;
};
