#include "services/business_service.h"

#include "services/database_service.h"

using namespace Qt::StringLiterals;

namespace {
const QString SelectBusiness = u"SELECT b.*, u.display_name AS signatory_name FROM business b "
                               "INNER JOIN users u ON u.id = b.authorized_signatory_id WHERE b.id = 1"_s;
} // namespace

BusinessService &BusinessService::instance()
{
    static BusinessService service;
    return service;
}

std::optional<Business> BusinessService::getBusiness()
{
    const Rows rows = DatabaseService::instance().db().rawQuery(SelectBusiness);
    if (rows.isEmpty())
        return std::nullopt;
    return Business::fromMap(rows.first());
}

Business BusinessService::saveBusiness(const Business &business)
{
    auto &db = DatabaseService::instance().db();
    Business row = business;
    row.id = 1;
    const QVariantMap values = row.toInsertMap();
    if (db.query(u"business"_s, u"id = 1"_s).isEmpty())
        db.insert(u"business"_s, values);
    else
        db.update(u"business"_s, values, u"id = 1"_s, {});
    const std::optional<Business> saved = getBusiness();
    if (!saved)
        throw StoreError(u"The business profile could not be read back"_s);
    return *saved;
}
