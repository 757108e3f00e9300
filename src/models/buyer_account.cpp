#include "models/buyer_account.h"

#include "utils/date_utils.h"
#include "utils/money.h"
#include "utils/number_utils.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

QString AccountEntry::description() const
{
    if (kind == CreditSale)
        return u"Sale on credit %1"_s.arg(reference).trimmed();
    if (kind == Return)
        return u"Goods returned %1"_s.arg(reference).trimmed();
    // A reversal's note says which payment it takes back.
    if (reversesId)
        return reference.isEmpty() ? u"Payment taken back"_s : reference;
    const QString what = u"Payment received, %1"_s.arg(paymentModeLabel(mode));
    return reference.isEmpty() ? what : what + u" — "_s + reference;
}

BuyerAccount BuyerAccount::fromEntries(const Buyer &buyer, QList<AccountEntry> entries)
{
    // Oldest first to run the balance; sales before payments of the same moment.
    std::stable_sort(entries.begin(), entries.end(), [](const AccountEntry &a, const AccountEntry &b) {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.id < b.id;
    });
    QHash<qint64, qsizetype> payments;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries.at(i).kind == AccountEntry::Payment)
            payments.insert(entries.at(i).id, i);
    BuyerAccount account;
    account.buyer = buyer;
    qint64 balance = 0;
    for (AccountEntry &entry : entries) {
        balance += entry.effectPaise();
        entry.balancePaise = balance;
        if (entry.reversesId)
            if (const auto at = payments.constFind(*entry.reversesId); at != payments.cend())
                entries[*at].reversed = true;
    }
    account.duesPaise = balance;
    std::reverse(entries.begin(), entries.end());
    account.entries = std::move(entries);
    return account;
}

QString CreditOverage::text() const
{
    return u"Dues would be %1 over %2's limit of %3."_s.arg(formatCurrency(fromPaise(overPaise)), buyerName,
                                                            formatCurrency(fromPaise(limitPaise)));
}

QString CreditOverage::question() const
{
    return text() + u" Sell anyway?"_s;
}

QString CreditOverage::refusal() const
{
    return text() + u" Only an admin can sell over a buyer's limit."_s;
}

QString duesAgeLabel(DuesAge age)
{
    switch (age) {
    case DuesAge::UpTo30:
        return u"0–30"_s;
    case DuesAge::UpTo60:
        return u"31–60"_s;
    case DuesAge::UpTo90:
        return u"61–90"_s;
    case DuesAge::Over90:
    case DuesAge::AgeCount:
        break;
    }
    return u"Over 90"_s;
}

DuesAge duesAgeOf(int days)
{
    if (days <= 30)
        return DuesAge::UpTo30;
    if (days <= 60)
        return DuesAge::UpTo60;
    if (days <= 90)
        return DuesAge::UpTo90;
    return DuesAge::Over90;
}

void DuesReport::addBuyer(const Buyer &buyer, const QList<CreditPart> &credits, qint64 paidPaise)
{
    qint64 owed = 0;
    for (const CreditPart &c : credits)
        owed += c.paise;
    const qint64 dues = owed - paidPaise;
    if (dues <= 0)
        return;
    // The payments cover the oldest sales first: what is left unpaid of each sale keeps that
    // sale's age, and the first sale they do not cover in full is the oldest one still unpaid.
    DuesLine line;
    qint64 left = paidPaise;
    for (const CreditPart &c : credits) {
        const qint64 unpaid = c.paise - std::clamp<qint64>(left, 0, c.paise);
        left -= c.paise - unpaid;
        if (unpaid <= 0)
            continue;
        const int days = int(std::max<qint64>(0, QDate::fromString(c.date, Qt::ISODate).daysTo(asOf)));
        if (line.oldestUnpaid.isEmpty()) {
            line.oldestUnpaid = c.date;
            line.days = days;
            line.age = duesAgeOf(days);
        }
        line.agePaise[std::size_t(duesAgeOf(days))] += unpaid;
    }
    line.buyerId = buyer.id;
    line.name = buyer.name;
    line.phone = buyer.phone;
    line.duesPaise = dues;
    lines.append(line);
}

void DuesReport::finish()
{
    std::stable_sort(lines.begin(), lines.end(), [](const DuesLine &a, const DuesLine &b) {
        if (a.oldestUnpaid != b.oldestUnpaid)
            return a.oldestUnpaid < b.oldestUnpaid;
        return a.name < b.name;
    });
    totalPaise = 0;
    agePaise.fill(0);
    for (const DuesLine &line : std::as_const(lines)) {
        totalPaise += line.duesPaise;
        for (std::size_t a = 0; a < agePaise.size(); ++a)
            agePaise[a] += line.agePaise[a];
    }
}
