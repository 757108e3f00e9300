#include "services/buyer_service.h"

#include "models/gst.h"
#include "models/name_rules.h"
#include "services/account_service.h"
#include "services/database_service.h"
#include "utils/date_utils.h"
#include "utils/money.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Buyers with their dues, from the sums kept per buyer (see KeptDues).
const QString BuyersWithDues =
    u"SELECT b.*, COALESCE(d.credit_paise - d.paid_paise, 0) AS dues_paise FROM buyers b "
    "LEFT JOIN buyer_dues_sums d ON d.buyer_id = b.id "_s;

// The GSTIN and state as stored; refuses a GSTIN that is none or a state code no state has.
BuyerGst checkedGst(const BuyerGst &given)
{
    BuyerGst gst{normalisedGstin(given.gstin), given.state.trimmed()};
    const QString error = gstinError(gst.gstin);
    if (!error.isEmpty())
        throw StoreError::ruleBroken(error);
    if (!gst.gstin.isEmpty())
        gst.state = gst.gstin.left(2);
    if (!gst.state.isEmpty() && gstStateName(gst.state).isEmpty())
        throw StoreError::ruleBroken(u"%1 is not a state code"_s.arg(gst.state));
    return gst;
}

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

BuyerService &BuyerService::instance()
{
    static BuyerService service;
    return service;
}

QList<Buyer> BuyerService::getBuyers()
{
    const Rows rows = DatabaseService::instance().db().rawQuery(BuyersWithDues + u"ORDER BY b.name ASC"_s);
    QList<Buyer> buyers;
    buyers.reserve(rows.size());
    for (const Row &row : rows)
        buyers.append(Buyer::fromMap(row));
    return buyers;
}

QList<Buyer> BuyerService::getBuyersByIds(const QSet<qint64> &ids)
{
    if (ids.isEmpty())
        return {};
    static const QString sql = BuyersWithDues + u"WHERE b.id IN ("_s + inIds() + u") ORDER BY b.name ASC"_s;
    const Rows rows = DatabaseService::instance().db().rawQuery(sql, {idsArgument(ids)});
    QList<Buyer> buyers;
    buyers.reserve(rows.size());
    for (const Row &row : rows)
        buyers.append(Buyer::fromMap(row));
    return buyers;
}

Buyer BuyerService::getOrCreate(const QString &rawName)
{
    auto &db = DatabaseService::instance().db();
    const QString name = rawName.trimmed();
    requireNameLength(name, u"buyer"_s);
    const Rows found = db.query(u"buyers"_s, u"name = ?"_s, {name});
    if (!found.isEmpty())
        return Buyer::fromMap(found.first());
    Buyer b;
    b.name = name;
    b.createdAt = nowTimestamp();
    b.id = db.insert(u"buyers"_s, {
                                      {u"name"_s, b.name},
                                      {u"address"_s, u""_s},
                                      {u"phone"_s, u""_s},
                                      {u"created_at"_s, b.createdAt},
                                  });
    return b;
}

Buyer BuyerService::updateBuyer(qint64 id, const QString &name, const QString &address, const QString &phone)
{
    auto &db = DatabaseService::instance().db();
    requireNameLength(name, u"buyer"_s);
    try {
        db.update(u"buyers"_s,
                  {
                      {u"name"_s, name.trimmed()},
                      {u"address"_s, address.trimmed()},
                      {u"phone"_s, phone.trimmed()},
                  },
                  u"id = ?"_s, {id});
    } catch (const StoreError &e) {
        if (e.isUniqueViolation())
            throw StoreError(u"Another buyer is already named %1."_s.arg(name.trimmed()));
        throw;
    }
    const Rows rows = db.query(u"buyers"_s, u"id = ?"_s, {id});
    if (rows.isEmpty())
        throw StoreError(u"This buyer no longer exists."_s);
    Buyer buyer = Buyer::fromMap(rows.first());
    buyer.duesPaise = AccountService::instance().duesOf(id);
    return buyer;
}

Buyer BuyerService::saveBuyer(std::optional<qint64> id, const QString &name, const QString &address,
                              const QString &phone, std::optional<double> creditLimit, std::optional<BuyerGst> gst)
{
    if (creditLimit)
        if (const QString error = moneyFigureError(*creditLimit, u"The credit limit"_s, MoneyFigure::ZeroOrMore);
            !error.isEmpty())
            throw StoreError::ruleBroken(error);
    const std::optional<BuyerGst> checked = gst ? std::optional(checkedGst(*gst)) : std::nullopt;
    return DatabaseService::instance().db().transaction([&](StoreConnection &t) {
        Buyer buyer;
        if (id) {
            buyer = updateBuyer(*id, name, address, phone);
        } else {
            buyer = getOrCreate(name);
            if (!address.trimmed().isEmpty() || !phone.trimmed().isEmpty())
                buyer = updateBuyer(buyer.id, name, address, phone);
            else
                buyer.duesPaise = AccountService::instance().duesOf(buyer.id);
        }
        // "Add" over an existing buyer leaves their limit and GST alone unless they are given:
        // a new buyer's row has none yet, so writing them is the same.
        if (id || creditLimit) {
            const std::optional<double> limit =
                creditLimit ? std::optional(fromPaise(toPaise(*creditLimit))) : std::nullopt;
            t.update(u"buyers"_s, {{u"credit_limit"_s, limit ? QVariant(*limit) : QVariant()}}, u"id = ?"_s,
                     {buyer.id});
            buyer.creditLimit = limit;
        }
        if (checked) {
            t.update(u"buyers"_s, {{u"gstin"_s, textOrNull(checked->gstin)}, {u"state"_s, textOrNull(checked->state)}},
                     u"id = ?"_s, {buyer.id});
            buyer.gstin = checked->gstin;
            buyer.state = checked->state;
        }
        return buyer;
    });
}

void BuyerService::deleteBuyer(qint64 id)
{
    if (AccountService::instance().hasAccountHistory(id))
        throw StoreError::ruleBroken(
            u"This buyer has an account with sales on credit or payments received and cannot be deleted."_s);
    try {
        DatabaseService::instance().db().remove(u"buyers"_s, u"id = ?"_s, {id});
    } catch (const StoreError &e) {
        if (e.isForeignKeyViolation())
            throw StoreError(u"This buyer has sales or demand entries and cannot be deleted."_s);
        throw;
    }
}
