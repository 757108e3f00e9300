/*
 * Reads and writes the partners table through the shared database service, turning rows into
 * Partner values and each change into a single insert or update. The two methods that take a name
 * check its length before they touch the table. Removal clears is_active, the flag that the read
 * filters on.
 */
#include "services/partner_service.h"

#include "models/name_rules.h"
#include "services/database_service.h"
#include "utils/date_utils.h"

using namespace Qt::StringLiterals;

PartnerService &PartnerService::instance()
{
    static PartnerService service;
    return service;
}

QList<Partner> PartnerService::getPartners()
{
    const Rows rows = DatabaseService::instance().db().query(u"partners"_s, u"is_active = 1"_s, {}, u"name ASC"_s);
    QList<Partner> list;
    list.reserve(rows.size());
    for (const Row &row : rows)
        list.append(Partner::fromMap(row));
    return list;
}

qint64 PartnerService::addPartner(const QString &name, double sharePct)
{
    requireNameLength(name, u"partner"_s);
    return DatabaseService::instance().db().insert(
        u"partners"_s,
        {{u"name"_s, name}, {u"share_pct"_s, sharePct}, {u"is_active"_s, 1}, {u"created_at"_s, nowTimestamp()}});
}

void PartnerService::updatePartner(qint64 id, const QString &name, double sharePct)
{
    requireNameLength(name, u"partner"_s);
    DatabaseService::instance().db().update(u"partners"_s, {{u"name"_s, name}, {u"share_pct"_s, sharePct}},
                                            u"id = ?"_s, {id});
}

void PartnerService::deletePartner(qint64 id)
{
    // The row keeps its id, name and share; clearing the flag is enough for getPartners to leave
    // it out.
    DatabaseService::instance().db().update(u"partners"_s, {{u"is_active"_s, 0}}, u"id = ?"_s, {id});
}
