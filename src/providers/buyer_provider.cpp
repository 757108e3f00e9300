#include "providers/buyer_provider.h"

#include "providers/auth_provider.h"
#include "providers/document_build.h"
#include "providers/providers.h"
#include "providers/reload_whole.h"
#include "services/account_service.h"
#include "services/buyer_service.h"
#include "services/database_service.h"
#include "services/pdf_service.h"
#include "utils/money.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

BuyerProvider::BuyerProvider(QObject *parent) : QObject(parent)
{
    connect(&DatabaseService::instance(), &DatabaseService::committed, this, &BuyerProvider::follow);
}

QFuture<void> BuyerProvider::followed()
{
    // A write that the store finished before it was awaited resumes before its notice has been
    // delivered: the notice is taken first.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return following_;
}

void BuyerProvider::follow(const StoreChange &change)
{
    if (!change.touches(u"buyers"_s) && !change.touches(u"buyer_dues_sums"_s))
        return;
    if (change.isWhole(u"buyers"_s) || change.isWhole(u"buyer_dues_sums"_s)) {
        if (!isLoaded_)
            return;
        reloadWhole(this);
        return;
    }
    QSet<qint64> ids = change.ids(u"buyers"_s);
    ids.unite(change.ids(u"buyer_dues_sums"_s));
    QPointer<BuyerProvider> self(this);
    for (const qint64 id : std::as_const(ids)) {
        emit accountChanged(id);
        if (!self)
            return;
    }
    if (!isLoaded_)
        return;
    // An account read just asked for brings the buyer's dues: the buyer is not read twice.
    const QSet<qint64> rows = change.ids(u"buyers"_s);
    QSet<qint64> unread;
    for (const qint64 id : std::as_const(ids))
        if (!readingAccounts_.contains(id) || rows.contains(id))
            unread.insert(id);
    if (unread.isEmpty())
        return;
    following_ = DatabaseService::instance()
                     .run([unread] { return BuyerService::instance().getBuyersByIds(unread); })
                     .then(this, [this, unread](const QList<Buyer> &read) { take(unread, read); })
                     .onFailed(this, [](const StoreError &) {
                         // The register stays as it was read; the next load brings the change.
                     });
}

void BuyerProvider::take(const QSet<qint64> &ids, const QList<Buyer> &read)
{
    QHash<qint64, Buyer> fresh;
    for (const Buyer &b : read)
        fresh.insert(b.id, b);
    const qsizetype before = buyers_.size();
    buyers_.removeIf([&](const Buyer &b) { return ids.contains(b.id) && !fresh.contains(b.id); });
    bool edited = buyers_.size() != before;
    bool renamed = false;
    for (Buyer &b : buyers_) {
        if (const auto it = fresh.constFind(b.id); it != fresh.cend()) {
            // A write of this holder's own has already put it as it is now.
            if (!(*it == b)) {
                renamed = renamed || it->name != b.name;
                b = *it;
                edited = true;
            }
            fresh.remove(b.id);
        }
    }
    for (const Buyer &b : std::as_const(fresh))
        buyers_.append(b);
    if (!fresh.isEmpty() || renamed)
        sortByName();
    if (edited || !fresh.isEmpty())
        emit changed();
}

QCoro::Task<> BuyerProvider::load()
{
    QPointer<BuyerProvider> self(this);
    auto future = DatabaseService::instance().run([] { return BuyerService::instance().getBuyers(); });
    QList<Buyer> buyers = co_await future;
    if (!self)
        co_return;
    buyers_ = std::move(buyers);
    isLoaded_ = true;
    emit changed();
}

QCoro::Task<Buyer> BuyerProvider::getOrCreate(QString name)
{
    QPointer<BuyerProvider> self(this);
    auto future = DatabaseService::instance().run([name] { return BuyerService::instance().getOrCreate(name); });
    const Buyer buyer = co_await future;
    if (self)
        include(buyer);
    co_return buyer;
}

QCoro::Task<Buyer> BuyerProvider::saveBuyer(std::optional<qint64> id, QString name, QString address, QString phone,
                                            std::optional<double> creditLimit, std::optional<BuyerGst> gst)
{
    Providers::auth().requireAdmin();
    QPointer<BuyerProvider> self(this);
    auto future = DatabaseService::instance().run(
        [=] { return BuyerService::instance().saveBuyer(id, name, address, phone, creditLimit, gst); });
    const Buyer buyer = co_await future;
    if (self) {
        buyers_.removeIf([&](const Buyer &b) { return b.id == buyer.id; });
        buyers_.append(buyer);
        sortByName();
        emit changed();
    }
    co_return buyer;
}

QCoro::Task<> BuyerProvider::deleteBuyer(qint64 id)
{
    Providers::auth().requireAdmin();
    QPointer<BuyerProvider> self(this);
    auto future = DatabaseService::instance().run([id] { BuyerService::instance().deleteBuyer(id); });
    co_await future;
    if (!self)
        co_return;
    buyers_.removeIf([id](const Buyer &b) { return b.id == id; });
    emit changed();
}

QCoro::Task<BuyerAccount> BuyerProvider::account(qint64 buyerId)
{
    QPointer<BuyerProvider> self(this);
    ++readingAccounts_[buyerId];
    const auto done = [this, buyerId] {
        if (--readingAccounts_[buyerId] == 0)
            readingAccounts_.remove(buyerId);
    };
    auto future = DatabaseService::instance().run([buyerId] { return AccountService::instance().getAccount(buyerId); });
    BuyerAccount account;
    try {
        account = co_await future;
    } catch (...) {
        if (self)
            done();
        throw;
    }
    if (self) {
        done();
        setDues(buyerId, account.duesPaise);
    }
    co_return account;
}

QCoro::Task<std::optional<CreditOverage>> BuyerProvider::creditOverage(qint64 buyerId, double credit)
{
    auto future = DatabaseService::instance().run(
        [buyerId, credit] { return AccountService::instance().creditOverage(buyerId, toPaise(credit)); });
    co_return co_await future;
}

QCoro::Task<AccountEntry> BuyerProvider::receivePayment(qint64 buyerId, double amount, PaymentMode mode,
                                                        QString paymentDate, QString note)
{
    const qint64 receivedBy = Providers::auth().signedInId();
    co_return co_await writeAccount([=] {
        return AccountService::instance().receivePayment(buyerId, amount, mode, paymentDate, note, receivedBy);
    });
}

QCoro::Task<AccountEntry> BuyerProvider::reversePayment(qint64 buyerId, qint64 paymentId)
{
    Providers::auth().requireAdmin();
    const qint64 reversedBy = Providers::auth().signedInId();
    co_return co_await writeAccount([=] { return AccountService::instance().reversePayment(paymentId, reversedBy); });
}

QCoro::Task<AccountEntry> BuyerProvider::writeAccount(std::function<AccountEntry()> write)
{
    QPointer<BuyerProvider> self(this);
    // The buyer's dues and account follow the write's notice (see follow()).
    auto future = DatabaseService::instance().run([write = std::move(write)] { return write(); });
    const AccountEntry entry = co_await future;
    if (self)
        co_await followed();
    co_return entry;
}

QCoro::Task<DuesReport> BuyerProvider::duesReport()
{
    auto future =
        DatabaseService::instance().run([] { return AccountService::instance().getDuesReport(QDate::currentDate()); });
    co_return co_await future;
}

QFuture<QByteArray> BuyerProvider::duesReportPdf(const DuesReport &report) const
{
    return DocumentBuild::start([report](const std::optional<Business> &business, const PdfProgress &progress) {
        return PdfService::instance().generateDuesReport(report, business, progress);
    });
}

void BuyerProvider::setDues(qint64 buyerId, qint64 duesPaise)
{
    for (Buyer &b : buyers_) {
        if (b.id == buyerId && b.duesPaise != duesPaise) {
            b.duesPaise = duesPaise;
            emit changed();
        }
    }
}

bool BuyerProvider::include(const Buyer &buyer)
{
    const bool listed = std::any_of(buyers_.cbegin(), buyers_.cend(), [&](const Buyer &b) { return b.id == buyer.id; });
    if (listed)
        return false;
    buyers_.append(buyer);
    sortByName();
    emit changed();
    return true;
}

void BuyerProvider::sortByName()
{
    // Plain code-unit order, as the store's own: upper-case before lower-case.
    std::stable_sort(buyers_.begin(), buyers_.end(), [](const Buyer &a, const Buyer &b) { return a.name < b.name; });
}
