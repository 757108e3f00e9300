#include "providers/sale_provider.h"

#include "providers/auth_provider.h"
#include "providers/document_build.h"
#include "providers/providers.h"
#include "providers/reload_whole.h"
#include "services/business_service.h"
#include "services/buyer_service.h"
#include "services/catalog_service.h"
#include "services/database_service.h"
#include "services/inventory_service.h"
#include "services/pdf_service.h"
#include "services/purchase_service.h"
#include "services/return_service.h"
#include "services/sale_service.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// Lines read in one store call at most (whole days; a single longer day is read whole): a few
// milliseconds of the store, so that a sale waits little behind a print, in calls few enough
// that handing steps over costs little beside reading them.
constexpr qsizetype StepLines = 8000;

struct FirstScreen
{
    QList<SaleLogDay> days;
    qsizetype read = 0; // the newest days, whose transactions are read
    QList<SaleTransaction> transactions;
};

bool soldBetween(const QString &date, const QString &from, const QString &to)
{
    return (from.isEmpty() || date >= from) && (to.isEmpty() || date <= to);
}
} // namespace

SaleProvider::SaleProvider(QObject *parent) : ListSignals(parent)
{
    connect(&DatabaseService::instance(), &DatabaseService::committed, this, &SaleProvider::follow);
}

SaleProvider::~SaleProvider() = default;

void SaleProvider::setWindow(int marginRows, int keptDays)
{
    marginRows_ = std::max(0, marginRows);
    keptDays_ = std::max(1, keptDays);
}

QCoro::Task<> SaleProvider::load()
{
    QPointer<SaleProvider> self(this);
    const quint64 generation = ++generation_;
    auto names = std::make_shared<SaleLogNames>();
    const int screen = marginRows_;
    auto future = DatabaseService::instance().run([names, screen] {
        auto &service = SaleService::instance();
        FirstScreen first;
        first.days = service.readSalesLogDays();
        // Whole days from the newest until the first screen and its margin are covered.
        int rows = 0;
        qsizetype last = -1;
        while (last + 1 < first.days.size() && rows <= screen)
            rows += first.days.at(++last).transactions;
        first.read = last + 1;
        if (last >= 0)
            first.transactions =
                service.readSalesLogTransactions(first.days.at(last).date, first.days.first().date, *names);
        return first;
    });
    FirstScreen first = co_await future;
    if (!self || generation != generation_)
        co_return;
    names_ = names;
    emit aboutToReset();
    days_.clear();
    // The load read every sale committed before it.
    placed_.clear();
    days_.reserve(first.days.size());
    lineCount_ = 0;
    for (const SaleLogDay &d : std::as_const(first.days)) {
        Day day;
        day.date = d.date;
        day.count = d.transactions;
        day.lines = d.lines;
        lineCount_ += d.lines;
        days_.append(std::move(day));
    }
    renumberFrom(0);
    wanted_.clear();
    keep_.clear();
    // The first days as read, each with the rows read for it.
    qsizetype at = 0;
    for (qsizetype i = 0; i < first.read; ++i) {
        Day &day = days_[i];
        while (at < first.transactions.size() && first.transactions.at(at).saleDate > day.date)
            ++at;
        while (at < first.transactions.size() && first.transactions.at(at).saleDate == day.date)
            day.transactions.append(std::move(first.transactions[at++]));
        day.read = true;
        day.count = int(day.transactions.size());
    }
    renumberFrom(0);
    isLoaded_ = true;
    emit resetDone();
    emit changed();
}

const SaleTransaction *SaleProvider::transactionAt(int row) const
{
    if (row < 0 || row >= rowCount_)
        return nullptr;
    const Day &day = days_.at(dayOfRow(row));
    if (!day.read)
        return nullptr;
    return &day.transactions.at(row - day.first);
}

qsizetype SaleProvider::dayOfRow(int row) const
{
    const auto after =
        std::upper_bound(days_.cbegin(), days_.cend(), row, [](int r, const Day &d) { return r < d.first; });
    return std::max<qsizetype>(0, (after - days_.cbegin()) - 1);
}

qsizetype SaleProvider::dayAt(const QString &date) const
{
    // Newest first.
    return std::lower_bound(days_.cbegin(), days_.cend(), date,
                            [](const Day &d, const QString &wanted) { return d.date > wanted; }) -
           days_.cbegin();
}

void SaleProvider::renumberFrom(qsizetype day)
{
    int row = day > 0 ? days_.at(day - 1).first + days_.at(day - 1).count : 0;
    for (qsizetype i = day; i < days_.size(); ++i) {
        days_[i].first = row;
        row += days_.at(i).count;
    }
    rowCount_ = row;
}

int SaleProvider::rowOfDate(const QString &date) const
{
    if (rowCount_ == 0)
        return -1;
    qsizetype day = dayAt(date);
    while (day < days_.size() && days_.at(day).count == 0)
        ++day;
    return day < days_.size() ? days_.at(day).first : rowCount_ - 1;
}

QString SaleProvider::oldestDate() const
{
    for (auto d = days_.crbegin(); d != days_.crend(); ++d)
        if (d->count > 0)
            return d->date;
    return {};
}

QString SaleProvider::newestDate() const
{
    for (const Day &d : days_)
        if (d.count > 0)
            return d.date;
    return {};
}

qsizetype SaleProvider::transactionCountBetween(const QString &from, const QString &to) const
{
    qsizetype n = 0;
    for (const Day &d : days_)
        if (soldBetween(d.date, from, to))
            n += d.count;
    return n;
}

QList<SaleLogDay> SaleProvider::daysBetween(const QString &from, const QString &to) const
{
    QList<SaleLogDay> days;
    for (const Day &d : days_)
        if (d.count > 0 && soldBetween(d.date, from, to))
            days.append({d.date, d.count, d.lines});
    return days;
}

void SaleProvider::readLog(const QList<SaleLogDay> &days,
                           const std::function<bool(const QList<SaleTransaction> &)> &step)
{
    auto names = std::make_shared<SaleLogNames>();
    // Whole days up to a step's lines, newest first, from day `next` on; the step after is asked
    // for before this one is handed on, so that the store reads it while the document is made.
    const auto ask = [&days, names](qsizetype next, qsizetype &last) {
        last = next;
        qsizetype lines = days.at(next).lines;
        while (last + 1 < days.size() && lines + days.at(last + 1).lines <= StepLines)
            lines += days.at(++last).lines;
        const QString first = days.at(last).date, newest = days.at(next).date;
        return DatabaseService::instance().read([names, first, newest](StoreConnection &) {
            return SaleService::instance().readSalesLogStep(first, newest, *names);
        });
    };
    if (days.isEmpty())
        return;
    qsizetype last = 0;
    QFuture<SaleLogStep> pending = ask(0, last);
    while (true) {
        const SaleLogStep read = pending.result();
        const bool more = last + 1 < days.size();
        if (more)
            pending = ask(last + 1, last);
        // The transactions are made here, while the store reads the next step.
        if (!step(SaleService::transactionsOf(read)) || !more)
            return;
    }
}

void SaleProvider::requestRows(int first, int last)
{
    if (!isLoaded_ || rowCount_ == 0)
        return;
    first = std::clamp(first, 0, rowCount_ - 1);
    last = std::clamp(last, first, rowCount_ - 1);
    centreRow_ = (first + last) / 2;
    // Rows next to rows already asked for join them; rows far apart (the screen and the last
    // page the view measures for its scroll bar, say) stay apart and are read apart.
    auto near = std::find_if(wanted_.begin(), wanted_.end(), [&](const std::pair<int, int> &w) {
        return first <= w.second + marginRows_ + 1 && last >= w.first - marginRows_ - 1;
    });
    if (near != wanted_.end())
        *near = {std::min(near->first, first), std::max(near->second, last)};
    else
        wanted_.append({first, last});
    if (readQueued_)
        return;
    readQueued_ = true;
    // Rows asked for while one pass of painting runs are read together.
    QMetaObject::invokeMethod(this, &SaleProvider::readWanted, Qt::QueuedConnection);
}

void SaleProvider::readWanted()
{
    readQueued_ = false;
    if (wanted_.isEmpty() || rowCount_ == 0)
        return;
    keep_.clear();
    for (const auto &[firstRow, lastRow] : std::exchange(wanted_, {})) {
        const qsizetype from = dayOfRow(std::clamp(firstRow - marginRows_, 0, rowCount_ - 1));
        const qsizetype to = dayOfRow(std::clamp(lastRow + marginRows_, 0, rowCount_ - 1));
        // What is shown and its margin stay held, however many days that is.
        keep_.append({days_.at(from).date, days_.at(to).date});
        // Each run of days missing among them in one call.
        qsizetype newest = -1;
        for (qsizetype i = from; i <= to + 1; ++i) {
            const bool missing = i <= to && !days_.at(i).read && !days_.at(i).pending;
            if (missing && newest < 0)
                newest = i;
            if (!missing && newest >= 0) {
                readDays(newest, i - 1);
                newest = -1;
            }
        }
    }
}

void SaleProvider::readDays(qsizetype newest, qsizetype oldest)
{
    for (qsizetype i = newest; i <= oldest; ++i)
        days_[i].pending = true;
    const QString first = days_.at(oldest).date, last = days_.at(newest).date;
    const quint64 generation = generation_;
    auto names = names_;
    DatabaseService::instance()
        .run([names, first, last] { return SaleService::instance().readSalesLogTransactions(first, last, *names); })
        .then(this,
              [this, generation, first, last](QList<SaleTransaction> transactions) {
                  if (generation != generation_)
                      return;
                  // Day by day, from the newest; a day that came back empty has no sales now.
                  qsizetype at = 0;
                  for (qsizetype i = dayAt(last); i < days_.size() && days_.at(i).date >= first; ++i) {
                      QList<SaleTransaction> day;
                      while (at < transactions.size() && transactions.at(at).saleDate > days_.at(i).date)
                          ++at;
                      while (at < transactions.size() && transactions.at(at).saleDate == days_.at(i).date)
                          day.append(std::move(transactions[at++]));
                      settle(days_.at(i).date, std::move(day));
                  }
                  forgetFarDays();
                  emit changed();
              })
        .onFailed(this, [this, generation](const StoreError &e) {
            if (generation != generation_)
                return;
            for (Day &d : days_)
                d.pending = false;
            emit loadFailed(e.message());
        });
}

void SaleProvider::settle(const QString &date, QList<SaleTransaction> transactions)
{
    const qsizetype i = dayAt(date);
    if (i >= days_.size() || days_.at(i).date != date)
        return;
    Day &day = days_[i];
    day.pending = false;
    // Held already: a sale recorded since put it in place.
    if (day.read)
        return;
    // The store may hold more or fewer transactions than the totals said when the days were
    // read (a sale recorded elsewhere since): the day's rows follow what was read.
    resize(i, int(transactions.size()));
    Day &settled = days_[i];
    settled.transactions = std::move(transactions);
    settled.read = true;
    if (settled.count > 0)
        emit rowsChanged(settled.first, settled.first + settled.count - 1);
}

void SaleProvider::resize(qsizetype i, int count)
{
    Day &day = days_[i];
    const int end = day.first + day.count;
    if (count > day.count) {
        emit aboutToInsert(end, end + count - day.count - 1);
        day.count = count;
        renumberFrom(i);
        emit inserted();
    } else if (count < day.count) {
        emit aboutToRemove(day.first + count, end - 1);
        day.count = count;
        if (day.read)
            day.transactions.resize(count);
        renumberFrom(i);
        emit removed();
    }
}

void SaleProvider::forgetFarDays()
{
    QList<qsizetype> far;
    qsizetype held = 0;
    for (qsizetype i = 0; i < days_.size(); ++i) {
        const Day &day = days_.at(i);
        if (!day.read || day.count == 0)
            continue;
        ++held;
        if (std::none_of(keep_.cbegin(), keep_.cend(), [&day](const std::pair<QString, QString> &k) {
                return day.date <= k.first && day.date >= k.second;
            }))
            far.append(i);
    }
    if (held <= keptDays_)
        return;
    // The days farthest from the rows last asked for go first; they are read again when shown.
    const qsizetype centre = dayOfRow(std::clamp(centreRow_, 0, std::max(0, rowCount_ - 1)));
    std::sort(far.begin(), far.end(),
              [centre](qsizetype a, qsizetype b) { return std::abs(a - centre) > std::abs(b - centre); });
    for (qsizetype k = 0; k < std::min(far.size(), held - keptDays_); ++k) {
        Day &day = days_[far.at(k)];
        day.read = false;
        day.transactions = {};
    }
}

QCoro::Task<QList<Sale>> SaleProvider::addSaleTransaction(std::optional<qint64> buyerId, QString buyerName,
                                                          QList<SaleLineItem> lines, QString notes, QString saleDate,
                                                          SalePayments payment, bool allowOverLimit,
                                                          Discount billDiscount, std::optional<SaleSignature> signature,
                                                          QString requestKey)
{
    const qint64 soldBy = Providers::auth().signedInId();
    // Only an admin's word lets a sale on credit past the buyer's limit.
    if (allowOverLimit)
        Providers::auth().requireAdmin();
    QPointer<SaleProvider> self(this);
    ++writing_;
    auto future = DatabaseService::instance().run([=, signature = std::move(signature)]() mutable {
        auto &service = SaleService::instance();
        std::optional<qint64> signer;
        if (signature) {
            signer = service.signerOf(*signature);
            signature.reset();
        }
        Written w;
        w.sales = service.addSaleTransaction(buyerId, buyerName, lines, notes, saleDate, soldBy, payment,
                                             allowOverLimit, billDiscount, signer, 0, requestKey);
        if (!w.sales.isEmpty()) {
            const QString key = w.sales.first().transactionId;
            w.payments.insert(key, service.getPayment(key));
            w.dayTransactions.insert(w.sales.first().saleDate, service.salesLogDayCount(w.sales.first().saleDate));
        }
        return w;
    });
    Written written;
    try {
        written = co_await future;
    } catch (...) {
        if (self)
            wrote();
        throw;
    }
    if (self) {
        place(written);
        wrote();
    }
    co_return written.sales;
}

void SaleProvider::follow(const StoreChange &change)
{
    if (!isLoaded_)
        return;
    if (change.isWhole(u"sales"_s)) {
        reloadWhole(this);
        return;
    }
    // A sale of this holder's own places itself when its write comes back, just after this
    // notice: the lines are looked at then.
    unplaced_.unite(change.ids(u"sales"_s));
    if (writing_ == 0)
        readUnplaced();
    // After the new lines' read, so that an exchange's new sale is placed before its return is
    // listed under it.
    if (const QSet<qint64> returned = change.ids(u"sale_returns"_s); !returned.isEmpty())
        readReturned(returned);
}

void SaleProvider::readReturned(const QSet<qint64> &returnIds)
{
    const quint64 generation = generation_;
    DatabaseService::instance()
        .run([returnIds] {
            auto &service = ReturnService::instance();
            QList<SaleTransaction> returned;
            for (const QString &key : service.transactionsOfReturns(returnIds)) {
                SaleTransaction t;
                t.key = key;
                returned.append(std::move(t));
            }
            service.attachLogReturns(returned);
            return returned;
        })
        .then(this,
              [this, generation](const QList<SaleTransaction> &returned) {
                  if (generation != generation_)
                      return;
                  QHash<QString, const SaleTransaction *> byKey;
                  for (const SaleTransaction &t : returned)
                      byKey.insert(t.key, &t);
                  for (Day &day : days_) {
                      for (qsizetype i = 0; i < day.transactions.size(); ++i) {
                          if (const SaleTransaction *t = byKey.value(day.transactions.at(i).key)) {
                              day.transactions[i].returns = t->returns;
                              emit rowsChanged(day.first + int(i), day.first + int(i));
                          }
                      }
                  }
              })
        .onFailed(this, [this, generation](const StoreError &e) {
            if (generation == generation_)
                emit loadFailed(e.message());
        });
}

void SaleProvider::wrote()
{
    if (--writing_ == 0 && !unplaced_.isEmpty())
        readUnplaced();
}

void SaleProvider::readUnplaced()
{
    QSet<qint64> ids;
    for (const qint64 id : std::as_const(unplaced_))
        if (!placed_.contains(id))
            ids.insert(id);
    unplaced_.clear();
    if (ids.isEmpty())
        return;
    const quint64 generation = generation_;
    DatabaseService::instance()
        .run([ids] {
            auto &service = SaleService::instance();
            Written w;
            w.sales = service.getSalesOfTransactions(ids);
            for (const Sale &sale : std::as_const(w.sales)) {
                if (!w.payments.contains(sale.transactionId))
                    w.payments.insert(sale.transactionId, service.getPayment(sale.transactionId));
                if (!w.dayTransactions.contains(sale.saleDate))
                    w.dayTransactions.insert(sale.saleDate, service.salesLogDayCount(sale.saleDate));
            }
            return w;
        })
        .then(this,
              [this, generation](Written w) {
                  if (generation != generation_)
                      return;
                  w.sales.removeIf([this](const Sale &sale) { return placed_.contains(sale.id); });
                  place(w);
              })
        .onFailed(this, [this, generation](const StoreError &e) {
            if (generation == generation_)
                emit loadFailed(e.message());
        });
}

void SaleProvider::place(const Written &written)
{
    if (!isLoaded_ || written.sales.isEmpty())
        return;
    for (const Sale &sale : written.sales)
        placed_.insert(sale.id);
    QList<SaleTransaction> grouped = groupByTransaction(written.sales);
    for (SaleTransaction &t : grouped) {
        t.payment = written.payments.value(t.key);
        const int dayTransactions = written.dayTransactions.value(t.saleDate);
        const qsizetype sold = t.lines.size();
        const qsizetype i = dayAt(t.saleDate);
        if (i == days_.size() || days_.at(i).date != t.saleDate) {
            // The first sale of its day: a day of its own, in date order.
            Day day;
            day.date = t.saleDate;
            day.first = i < days_.size() ? days_.at(i).first : rowCount_;
            day.lines = sold;
            day.read = dayTransactions <= 1;
            const int row = day.first;
            const int count = std::max(1, dayTransactions);
            emit aboutToInsert(row, row + count - 1);
            day.count = count;
            if (day.read)
                day.transactions.append(std::move(t));
            days_.insert(i, std::move(day));
            renumberFrom(i);
            lineCount_ += sold;
            emit inserted();
            continue;
        }
        Day &day = days_[i];
        day.lines += sold;
        lineCount_ += sold;
        if (!day.read) {
            // Its row comes with the day when the day is read; the day grows to its count.
            resize(i, std::max(day.count, dayTransactions));
            continue;
        }
        if (std::any_of(day.transactions.cbegin(), day.transactions.cend(),
                        [&t](const SaleTransaction &o) { return o.key == t.key; }))
            continue;
        // Newest of its date: before every transaction of that date.
        const int row = day.first;
        emit aboutToInsert(row, row);
        day.transactions.prepend(std::move(t));
        day.count += 1;
        renumberFrom(i);
        emit inserted();
    }
    emit changed();
}

QCoro::Task<QList<Sale>> SaleProvider::findReceipt(QString receiptNumber)
{
    auto future =
        DatabaseService::instance().run([receiptNumber] { return SaleService::instance().getReceipt(receiptNumber); });
    co_return co_await future;
}

QCoro::Task<QByteArray> SaleProvider::receiptPdf(QList<Sale> lines, bool reprint)
{
    // A receipt is small: laid out on the store thread right after the profile is read.
    auto future = DatabaseService::instance().run([lines, reprint]() mutable {
        // The lines as stored, with what each was sold at (the log's lines carry only what the
        // log shows), in the order given.
        QSet<qint64> ids;
        for (const Sale &s : std::as_const(lines))
            ids.insert(s.id);
        QHash<qint64, Sale> stored;
        for (const Sale &s : SaleService::instance().getSalesOfTransactions(ids))
            stored.insert(s.id, s);
        for (Sale &s : lines)
            s = stored.value(s.id, s);
        // A line read before its time was kept: the roll shows the moment it was written.
        if (!lines.isEmpty() && lines.first().createdAt.isEmpty())
            lines.first().createdAt = SaleService::instance().writtenAt(lines.first().id);
        const std::optional<Business> business = BusinessService::instance().getBusiness();
        const SalePayments payment = SaleService::instance().getPayment(lines.value(0).transactionId);
        ReceiptDetails details;
        details.reprint = reprint;
        if (const std::optional<SaleReturn> against =
                ReturnService::instance().exchangedFor(lines.value(0).transactionId))
            details.exchangeAgainst = against->returnNumber;
        if (const std::optional<qint64> buyerId = lines.value(0).buyerId)
            details.buyer = BuyerService::instance().getBuyersByIds({*buyerId}).value(0);
        QSet<qint64> itemIds;
        for (const Sale &s : std::as_const(lines))
            itemIds.insert(s.itemId);
        for (const Item &item : CatalogService::instance().getItemsByIds(itemIds))
            if (item.mrpPaise)
                details.mrpPaise.insert(item.id, *item.mrpPaise);
        const ReceiptPaper paper =
            receiptPaperFromKey(DatabaseService::instance().getSetting(ReceiptPaperSetting).value_or(QString()));
        if (paper == ReceiptPaper::A4TwoCopies)
            return PdfService::instance().generateReceipt(lines, business, payment, details);
        return PdfService::instance().generateRollReceipt(lines, business, payment, receiptPaperWidthMm(paper),
                                                          details);
    });
    const QByteArray pdf = co_await future;
    co_return pdf;
}

QCoro::Task<QList<SaleTransaction>> SaleProvider::searchSalesLog(QString text)
{
    auto future =
        DatabaseService::instance().run([text] { return SaleService::instance().searchSalesLog(text, SearchLimit); });
    co_return co_await future;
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

QFuture<QByteArray> SaleProvider::salesLogPdf(const QString &from, const QString &to, const QString &period) const
{
    return DocumentBuild::start(
        [days = daysBetween(from, to), period](const std::optional<Business> &business, const PdfProgress &progress) {
            // Read here, off the window's thread, in short steps that let sales be written between.
            // Cancel is heard between the steps too (the first page is being made meanwhile).
            QList<SaleTransaction> chosen;
            readLog(days, [&chosen, &progress](const QList<SaleTransaction> &step) {
                chosen.append(step);
                return !progress || progress(1, 0.0);
            });
            return PdfService::instance().generateSalesLogReport(chosen, business, progress, period);
        });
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
