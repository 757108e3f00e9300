#include "providers/buyer_provider.h"

#include "providers/auth_provider.h"
#include "providers/document_build.h"
#include "providers/providers.h"
#include "services/buyer_service.h"
#include "services/account_service.h"
#include "services/database_service.h"
#include "services/pdf_service.h"
#include "utils/money.h"

#include <QCoroFuture>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

BuyerProvider::BuyerProvider(QObject *parent) : QObject(parent)
{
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
    auto future = DatabaseService::instance().run([buyerId] { return AccountService::instance().getAccount(buyerId); });
    BuyerAccount account = co_await future;
    if (self)
        setDues(buyerId, account.duesPaise);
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
    co_return co_await writeAccount(buyerId, [=] {
        return AccountService::instance().receivePayment(buyerId, amount, mode, paymentDate, note, receivedBy);
    });
}

QCoro::Task<AccountEntry> BuyerProvider::reversePayment(qint64 buyerId, qint64 paymentId)
{
    Providers::auth().requireAdmin();
    const qint64 reversedBy = Providers::auth().signedInId();
    co_return co_await writeAccount(buyerId,
                                    [=] { return AccountService::instance().reversePayment(paymentId, reversedBy); });
}

QCoro::Task<AccountEntry> BuyerProvider::writeAccount(qint64 buyerId, std::function<AccountEntry()> write)
{
    QPointer<BuyerProvider> self(this);
    auto future = DatabaseService::instance().run([=] {
        const AccountEntry entry = write();
        return std::pair{entry, AccountService::instance().duesOf(buyerId)};
    });
    const auto [entry, dues] = co_await future;
    if (self) {
        setDues(buyerId, dues);
        emit accountChanged(buyerId);
    }
    co_return entry;
}

QCoro::Task<DuesReport> BuyerProvider::duesReport()
{
    auto future = DatabaseService::instance().run(
        [] { return AccountService::instance().getDuesReport(QDate::currentDate()); });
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
