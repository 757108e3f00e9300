#include "services/buyer_service.h"

#include "models/name_rules.h"
#include "services/database_service.h"
#include "utils/date_utils.h"

using namespace Qt::StringLiterals;

BuyerService &BuyerService::instance()
{
    static BuyerService service;
    return service;
}

QList<Buyer> BuyerService::getBuyers()
{
    const Rows rows = DatabaseService::instance().db().query(u"buyers"_s, {}, {}, u"name ASC"_s);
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
    return Buyer::fromMap(rows.first());
}

Buyer BuyerService::saveBuyer(std::optional<qint64> id, const QString &name, const QString &address,
                              const QString &phone)
{
    return DatabaseService::instance().db().transaction([&](StoreConnection &) {
        if (id)
            return updateBuyer(*id, name, address, phone);
        const Buyer buyer = getOrCreate(name);
        if (address.trimmed().isEmpty() && phone.trimmed().isEmpty())
            return buyer;
        return updateBuyer(buyer.id, name, address, phone);
    });
}

void BuyerService::deleteBuyer(qint64 id)
{
    try {
        DatabaseService::instance().db().remove(u"buyers"_s, u"id = ?"_s, {id});
    } catch (const StoreError &e) {
        if (e.isForeignKeyViolation())
            throw StoreError(u"This buyer has sales or demand entries and cannot be deleted."_s);
        throw;
    }
}
