#pragma once

#include "models/buyer.h"
#include "models/row.h"
#include "models/sale_payment.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>

#include <optional>

// One line of a buyer's account: a sale on credit (adds to the dues) or a payment received
// (takes from them; a reversal of a payment is a negative payment that adds them back).
struct AccountEntry
{
    enum Kind { CreditSale, Payment, Return }; // Return: goods of a credit sale taken back, off the dues

    Kind kind = CreditSale;
    qint64 id = 0; // the sale payment's or the buyer payment's row
    QString date;  // yyyy-MM-dd
    QString createdAt;
    QString reference; // the receipt number of a sale; the note of a payment; a return's number
    PaymentMode mode = PaymentMode::Credit;
    qint64 paise = 0; // as stored: a sale's credit, a payment's amount (negative for a reversal)
    std::optional<qint64> reversesId;
    bool reversed = false; // a payment taken back by a later reversal
    QString receivedByName;
    qint64 balancePaise = 0; // the dues after this entry

    // What the entry does to the dues, in paise.
    qint64 effectPaise() const { return kind == CreditSale ? paise : -paise; }
    QString description() const;
};

// A buyer's account: the entries newest first, each with the dues after it.
struct BuyerAccount
{
    Buyer buyer;
    QList<AccountEntry> entries;
    qint64 duesPaise = 0;

    // Puts entries (in any order) newest first, with their running balances.
    static BuyerAccount fromEntries(const Buyer &buyer, QList<AccountEntry> entries);
};

// What a sale on credit would take a buyer's dues to, when that is over their limit.
struct CreditOverage
{
    QString buyerName;
    qint64 overPaise = 0;
    qint64 limitPaise = 0;

    // "Dues would be ₹{n} over {buyer}'s limit of ₹{m}."
    QString text() const;
    QString question() const; // text() and "Sell anyway?"
    QString refusal() const;  // text() and why it is refused without an admin
};

// The age of a credit sale not yet paid for, in days up to the report's date.
enum class DuesAge { UpTo30, UpTo60, UpTo90, Over90, AgeCount };
QString duesAgeLabel(DuesAge age); // "0–30", "31–60", "61–90", "Over 90"
DuesAge duesAgeOf(int days);

// One credit sale's date and amount, as the dues report reads them.
struct CreditPart
{
    QString date;
    qint64 paise = 0;
};

// One buyer with dues on the report.
struct DuesLine
{
    qint64 buyerId = 0;
    QString name;
    QString phone;
    qint64 duesPaise = 0;
    QString oldestUnpaid; // yyyy-MM-dd
    int days = 0;
    DuesAge age = DuesAge::UpTo30; // of the oldest unpaid sale
    // The dues split by the age of the credit sales they are made of; adds up to duesPaise.
    std::array<qint64, int(DuesAge::AgeCount)> agePaise{};
};

// Buyers with dues, oldest unpaid first, with the totals of the balances and of each age.
struct DuesReport
{
    QDate asOf;
    QList<DuesLine> lines;
    qint64 totalPaise = 0;
    std::array<qint64, int(DuesAge::AgeCount)> agePaise{};

    // Adds a buyer: their credit sales oldest first and everything they paid, net of
    // reversals. Payments go to the oldest sales first; nothing is added without dues.
    void addBuyer(const Buyer &buyer, const QList<CreditPart> &credits, qint64 paidPaise);
    // Oldest unpaid first, then by name; the totals as they stand.
    void finish();
};
