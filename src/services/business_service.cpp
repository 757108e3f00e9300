#include "services/business_service.h"

#include "models/gst.h"
#include "services/database_service.h"

using namespace Qt::StringLiterals;

namespace {
const QString SelectBusiness = u"SELECT b.*, u.display_name AS signatory_name FROM business b "
                               "INNER JOIN users u ON u.id = b.authorized_signatory_id WHERE b.id = 1"_s;
const QString DiscountLimitKey = u"operator_discount_limit_bp"_s;

// The GST fields as stored, or the reason they cannot be.
Business checkedGst(Business b)
{
    b.gstin = normalisedGstin(b.gstin);
    b.state = b.state.trimmed();
    if (b.gstRegistration == GstRegistration::NotRegistered) {
        b.gstin.clear();
    } else {
        if (b.gstin.isEmpty())
            throw StoreError::ruleBroken(u"A shop registered for GST needs its GSTIN"_s);
        const QString error = gstinError(b.gstin);
        if (!error.isEmpty())
            throw StoreError::ruleBroken(error);
        b.state = b.gstin.left(2);
    }
    if (!b.state.isEmpty() && gstStateName(b.state).isEmpty())
        throw StoreError::ruleBroken(u"%1 is not a state code"_s.arg(b.state));
    if (b.operatorDiscountLimitBp < 0 || b.operatorDiscountLimitBp > 10000)
        throw StoreError::ruleBroken(u"A discount limit is between 0 and 100 %"_s);
    return b;
}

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
    Business business = Business::fromMap(rows.first());
    business.operatorDiscountLimitBp = operatorDiscountLimitBp();
    return business;
}

qint64 BusinessService::operatorDiscountLimitBp()
{
    bool ok = false;
    const qint64 limit = DatabaseService::instance().getSetting(DiscountLimitKey).value_or(QString()).toLongLong(&ok);
    return ok ? limit : DefaultOperatorDiscountLimitBp;
}

Business BusinessService::saveBusiness(const Business &business)
{
    auto &db = DatabaseService::instance().db();
    Business row = checkedGst(business);
    row.id = 1;
    const QVariantMap values = row.toInsertMap();
    StoreConnection::Transaction transaction(db);
    if (db.query(u"business"_s, u"id = 1"_s).isEmpty())
        db.insert(u"business"_s, values);
    else
        db.update(u"business"_s, values, u"id = 1"_s, {});
    DatabaseService::instance().setSetting(DiscountLimitKey, QString::number(row.operatorDiscountLimitBp));
    transaction.commit();
    const std::optional<Business> saved = getBusiness();
    if (!saved)
        throw StoreError(u"The business profile could not be read back"_s);
    return *saved;
}
