#pragma once

#include <QSet>

#include "models/buyer.h"

#include <QList>

#include <optional>

// The buyers register. Synchronous: runs on the store thread inside DatabaseService::run, and
// may be called from within another service's transaction.
class BuyerService final
{
public:
    static BuyerService &instance();

    // Every buyer, by name.
    QList<Buyer> getBuyers();
    // The buyers with these ids, by name; ids no longer stored are left out.
    QList<Buyer> getBuyersByIds(const QSet<qint64> &ids);
    // The buyer with exactly this name (trimmed, case kept), created with empty phone and
    // address when there is none.
    Buyer getOrCreate(const QString &name);
    // Trims all three, writes them, and returns the row as now stored. Fails when another
    // buyer already has the name.
    Buyer updateBuyer(qint64 id, const QString &name, const QString &address, const QString &phone);
    // The buyer form's save, in one transaction: updates the buyer `id`, or without one gets or
    // creates the buyer named `name` and writes the address and phone given. The credit limit
    // (none: no limit) is written for an edited or a new buyer, and over an existing buyer's
    // only when one is given; so are the GSTIN and state (checked: a GSTIN of the right form and
    // check character, the state its first two digits, or a known state code without one).
    Buyer saveBuyer(std::optional<qint64> id, const QString &name, const QString &address, const QString &phone,
                    std::optional<double> creditLimit = std::nullopt, std::optional<BuyerGst> gst = std::nullopt);
    // Fails while sales, demand entries or an account (credit sales, payments) refer to the
    // buyer.
    void deleteBuyer(qint64 id);

private:
    BuyerService() = default;
};
