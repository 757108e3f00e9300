#pragma once

#include "models/buyer.h"
#include "models/buyer_account.h"
#include "models/store_change.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

// The buyers register, by name; the buyers section, the sale form and the demand forms read it.
class BuyerProvider final : public QObject
{
    Q_OBJECT

public:
    explicit BuyerProvider(QObject *parent = nullptr);

    const QList<Buyer> &buyers() const { return buyers_; }
    bool isLoaded() const { return isLoaded_; }

    // Failures pass to the caller; the list stays as it was.
    QCoro::Task<> load();
    // The buyer with exactly this name (trimmed), created when there is none.
    QCoro::Task<Buyer> getOrCreate(QString name);
    // The buyer form's save: one store call and one transaction (see BuyerService::saveBuyer).
    // Admins only, the credit limit and the GSTIN with the rest.
    QCoro::Task<Buyer> saveBuyer(std::optional<qint64> id, QString name, QString address, QString phone,
                                 std::optional<double> creditLimit = std::nullopt,
                                 std::optional<BuyerGst> gst = std::nullopt);
    QCoro::Task<> deleteBuyer(qint64 id);

    // The buyer's account, newest entry first; the listed buyer takes its dues.
    QCoro::Task<BuyerAccount> account(qint64 buyerId);
    // Where a sale with `credit` on account would take the buyer past their limit.
    QCoro::Task<std::optional<CreditOverage>> creditOverage(qint64 buyerId, double credit);
    // A payment received from the buyer, stamped with the signed-in user.
    QCoro::Task<AccountEntry> receivePayment(qint64 buyerId, double amount, PaymentMode mode, QString paymentDate,
                                             QString note);
    // Admins only: takes a payment back by a reversing entry.
    QCoro::Task<AccountEntry> reversePayment(qint64 buyerId, qint64 paymentId);
    // Buyers who owe, by the age of their dues today.
    QCoro::Task<DuesReport> duesReport();
    // The Dues report's document, built off the window's thread.
    QFuture<QByteArray> duesReportPdf(const DuesReport &report) const;

    // Lists a buyer that another holder got or created in its own store call (the demand
    // form's "Save All" creates buyers inside its transaction); true when it was new here.
    bool include(const Buyer &buyer);

signals:
    void changed();
    // A committed write changed this buyer's account (a new entry, new dues) or the buyer. A
    // view showing the account reads it again through account(), which gives the register its
    // dues too.
    void accountChanged(qint64 buyerId);

private:
    void sortByName();
    void setDues(qint64 buyerId, qint64 duesPaise);
    // A committed write changed buyers or their dues: accountChanged() first, then the buyers
    // whose account no view is reading are read again and changed in place.
    void follow(const StoreChange &change);
    // The read of the latest change followed, once every notice already sent has been taken.
    QFuture<void> followed();
    void take(const QSet<qint64> &ids, const QList<Buyer> &read);
    // Runs one write of an account on the store; its notice brings the rest.
    QCoro::Task<AccountEntry> writeAccount(std::function<AccountEntry()> write);

    QList<Buyer> buyers_;
    bool isLoaded_ = false;
    // Buyers whose account is being read (account()): their dues come with it.
    QHash<qint64, int> readingAccounts_;
    // The read of the latest change followed; a write of this holder resolves after it.
    QFuture<void> following_;
};
