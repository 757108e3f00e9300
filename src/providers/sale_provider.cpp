#include "providers/sale_provider.h"

#include "providers/auth_provider.h"
#include "providers/document_build.h"
#include "providers/providers.h"
#include "services/business_service.h"
#include "services/database_service.h"
#include "services/inventory_service.h"
#include "services/pdf_service.h"
#include "services/purchase_service.h"
#include "services/sale_service.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

// The store-thread side of one load: where the last page ended and the shared texts.
struct SaleLogLoader
{
    SaleLogBuilder builder;
    std::optional<SaleLogCursor> cursor;
};

namespace {
struct Page
{
    QList<SaleTransaction> transactions;
    bool last = false;
};

Page readPage(SaleLogLoader &loader, int limit)
{
    const auto end = SaleService::instance().readSalesLogPage(loader.cursor, limit, loader.builder);
    Page page;
    page.transactions = loader.builder.take();
    SaleService::instance().attachPayments(page.transactions);
    page.last = !end || page.transactions.isEmpty();
    // A page that came back short was the end of the log.
    qsizetype lines = 0;
    for (const SaleTransaction &t : page.transactions)
        lines += t.lines.size();
    if (lines < limit)
        page.last = true;
    loader.cursor = end;
    return page;
}
} // namespace

SaleProvider::SaleProvider(QObject *parent) : QObject(parent)
{
}

void SaleProvider::setPageSizes(int firstPage, int page)
{
    firstPageLines_ = std::max(1, firstPage);
    pageLines_ = std::max(1, page);
}

QCoro::Task<> SaleProvider::load()
{
    QPointer<SaleProvider> self(this);
    const quint64 generation = ++generation_;
    auto loader = std::make_shared<SaleLogLoader>();
    const int limit = firstPageLines_;
    auto future = DatabaseService::instance().run([loader, limit] { return readPage(*loader, limit); });
    Page page = co_await future;
    if (!self || generation != generation_)
        co_return;
    loader_ = loader;
    emit aboutToReset();
    transactions_.clear();
    lineCount_ = 0;
    tailKeys_.clear();
    addedWhileLoading_.clear();
    merge(std::move(page.transactions), false);
    isLoaded_ = true;
    loadingRest_ = !page.last;
    emit resetDone();
    emit changed();
    if (loadingRest_)
        readNextPage(generation);
    else
        finishLoading();
}

void SaleProvider::readNextPage(quint64 generation)
{
    auto loader = loader_;
    const int limit = pageLines_;
    auto future = DatabaseService::instance().run([loader, limit] { return readPage(*loader, limit); });
    future
        .then(this,
              [this, generation](Page page) {
                  if (generation != generation_)
                      return;
                  merge(std::move(page.transactions), true);
                  emit changed();
                  if (page.last)
                      finishLoading();
                  else
                      readNextPage(generation);
              })
        .onFailed(this, [this, generation](const StoreError &e) {
            if (generation != generation_)
                return;
            loadingRest_ = false;
            loader_.reset();
            emit changed();
            emit loadFailed(e.message());
        });
}

void SaleProvider::merge(QList<SaleTransaction> page, bool announce)
{
    // Lines of one transaction share a date, so a page can only continue a transaction of
    // the last date held; the rest of the page is new rows, appended as one range.
    const QString tailDate = transactions_.isEmpty() ? QString() : transactions_.last().saleDate;
    QList<int> continued;
    QList<SaleTransaction> fresh;
    fresh.reserve(page.size());
    for (SaleTransaction &t : page) {
        if (!addedWhileLoading_.isEmpty() && addedWhileLoading_.contains(t.key))
            continue;
        lineCount_ += t.lines.size();
        if (t.saleDate == tailDate && tailKeys_.contains(t.key)) {
            for (qsizetype row = transactions_.size() - 1; row >= 0; --row) {
                SaleTransaction &open = transactions_[row];
                if (open.key != t.key)
                    continue;
                for (const SaleLogLine &line : std::as_const(t.lines))
                    open.addLine(line);
                continued.append(int(row));
                break;
            }
            continue;
        }
        fresh.append(std::move(t));
    }
    if (announce)
        for (int row : std::as_const(continued))
            emit transactionChanged(row);
    if (!fresh.isEmpty()) {
        const int first = int(transactions_.size());
        if (announce)
            emit aboutToInsert(first, first + int(fresh.size()) - 1);
        transactions_.append(std::move(fresh));
        if (announce)
            emit inserted();
    }
    tailKeys_.clear();
    if (!transactions_.isEmpty()) {
        const QString lastDate = transactions_.last().saleDate;
        for (qsizetype row = transactions_.size() - 1; row >= 0 && transactions_.at(row).saleDate == lastDate; --row)
            tailKeys_.insert(transactions_.at(row).key);
    }
}

void SaleProvider::finishLoading()
{
    loadingRest_ = false;
    loader_.reset();
    tailKeys_.clear();
    addedWhileLoading_.clear();
    const auto before = [](const SaleTransaction &a, const SaleTransaction &b) { return a.comesBefore(b); };
    // Lines of one transaction written apart (older stores) can leave a card out of place.
    if (!std::is_sorted(transactions_.cbegin(), transactions_.cend(), before)) {
        emit aboutToReset();
        std::stable_sort(transactions_.begin(), transactions_.end(), before);
        emit resetDone();
    }
    emit changed();
    emit fullyLoaded();
}

QCoro::Task<QList<Sale>> SaleProvider::addSaleTransaction(std::optional<qint64> buyerId, QString buyerName,
                                                          QList<SaleLineItem> lines, QString notes,
                                                          QString saleDate, SalePayments payment,
                                                          bool allowOverLimit)
{
    const qint64 soldBy = Providers::auth().signedInId();
    // Only an admin's word lets a sale on credit past the buyer's limit.
    if (allowOverLimit)
        Providers::auth().requireAdmin();
    QPointer<SaleProvider> self(this);
    auto future = DatabaseService::instance().run([=] {
        auto &service = SaleService::instance();
        const QList<Sale> sold =
            service.addSaleTransaction(buyerId, buyerName, lines, notes, saleDate, soldBy, payment, allowOverLimit);
        return std::pair{sold, sold.isEmpty() ? SalePayments{} : service.getPayment(sold.first().transactionId)};
    });
    auto [sales, paid] = co_await future;
    if (self && !sales.isEmpty()) {
        QList<SaleTransaction> grouped = groupByTransaction(sales);
        for (SaleTransaction &t : grouped) {
            t.payment = paid;
            // Newest of its date: before every transaction of that date or older.
            const auto at = std::find_if(transactions_.cbegin(), transactions_.cend(),
                                         [&](const SaleTransaction &o) { return o.saleDate <= t.saleDate; });
            const int row = int(at - transactions_.cbegin());
            if (loadingRest_) {
                // Older than every page read so far: a page still to come brings it.
                if (row == transactions_.size())
                    continue;
                addedWhileLoading_.insert(t.key);
            }
            lineCount_ += t.lines.size();
            emit aboutToInsert(row, row);
            transactions_.insert(row, std::move(t));
            emit inserted();
        }
        emit changed();
    }
    co_return sales;
}

QCoro::Task<QByteArray> SaleProvider::receiptPdf(QList<Sale> lines)
{
    // A receipt is small: laid out on the store thread right after the profile is read.
    auto future = DatabaseService::instance().run([lines] {
        const std::optional<Business> business = BusinessService::instance().getBusiness();
        const SalePayments payment = SaleService::instance().getPayment(lines.value(0).transactionId);
        const ReceiptPaper paper =
            receiptPaperFromKey(DatabaseService::instance().getSetting(ReceiptPaperSetting).value_or(QString()));
        if (paper == ReceiptPaper::A4TwoCopies)
            return PdfService::instance().generateReceipt(lines, business, payment);
        return PdfService::instance().generateRollReceipt(lines, business, payment, receiptPaperWidthMm(paper));
    });
    const QByteArray pdf = co_await future;
    co_return pdf;
}

QCoro::Task<ReceiptPaper> SaleProvider::receiptPaper()
{
    auto future = DatabaseService::instance().run([] {
        return receiptPaperFromKey(DatabaseService::instance().getSetting(ReceiptPaperSetting).value_or(QString()));
    });
    co_return co_await future;
}

QCoro::Task<> SaleProvider::setReceiptPaper(ReceiptPaper paper)
{
    Providers::auth().requireAdmin();
    auto future = DatabaseService::instance().run(
        [paper] { DatabaseService::instance().setSetting(ReceiptPaperSetting, receiptPaperKey(paper)); });
    co_await future;
}

namespace {
bool soldBetween(const SaleTransaction &t, const QString &from, const QString &to)
{
    return (from.isEmpty() || t.saleDate >= from) && (to.isEmpty() || t.saleDate <= to);
}
} // namespace

QFuture<QByteArray> SaleProvider::salesLogPdf(const QString &from, const QString &to, const QString &period) const
{
    return DocumentBuild::start([transactions = transactions_, from, to, period](
                                    const std::optional<Business> &business, const PdfProgress &progress) {
        QList<SaleTransaction> chosen;
        if (from.isEmpty() && to.isEmpty()) {
            chosen = transactions;
        } else {
            for (const SaleTransaction &t : transactions)
                if (soldBetween(t, from, to))
                    chosen.append(t);
        }
        return PdfService::instance().generateSalesLogReport(chosen, business, progress, period);
    });
}

qsizetype SaleProvider::transactionCountBetween(const QString &from, const QString &to) const
{
    return std::count_if(transactions_.cbegin(), transactions_.cend(),
                         [&](const SaleTransaction &t) { return soldBetween(t, from, to); });
}

QCoro::Task<QSet<qint64>> SaleProvider::itemIdsWithStock()
{
    auto future = DatabaseService::instance().run([] { return InventoryService::instance().getItemIdsWithStock(); });
    const QSet<qint64> ids = co_await future;
    co_return ids;
}

QCoro::Task<QList<PurchaseLot>> SaleProvider::lotsForSale(qint64 itemId)
{
    auto future = DatabaseService::instance().run(
        [itemId] { return PurchaseService::instance().getLotsWithRemainingForItem(itemId); });
    const QList<PurchaseLot> lots = co_await future;
    co_return lots;
}
