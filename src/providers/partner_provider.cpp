#include "providers/partner_provider.h"

#include "services/database_service.h"

#include <QCoroFuture>
#include <QPointer>

using namespace Qt::StringLiterals;

PartnerProvider::PartnerProvider(QObject *parent) : QObject(parent) {}

QCoro::Task<> PartnerProvider::load()
{
    QPointer<PartnerProvider> self(this);
    QList<Partner> partners = co_await DatabaseService::instance().run([] {
        QList<Partner> list;
        const Rows rows =
            DatabaseService::instance().db().query(u"partners"_s, u"is_active = 1"_s, {}, u"name ASC"_s);
        for (const Row &row : rows)
            list.append(Partner::fromMap(row));
        return list;
    });
    if (!self)
        co_return;
    partners_ = std::move(partners);
    isLoaded_ = true;
    emit changed();
}
