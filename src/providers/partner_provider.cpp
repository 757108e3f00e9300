/*
 * Keeps the partner list in step with the store: loading, adding, updating and deleting all go
 * through change(), which runs the optional write and the read of the list in one store call, then
 * swaps the new list in and emits changed(). If either step throws, the exception leaves at the
 * await, before a member is touched.
 */
#include "providers/partner_provider.h"

#include "providers/auth_provider.h"
#include "providers/providers.h"
#include "services/database_service.h"
#include "services/partner_service.h"

#include <QCoroFuture>
#include <QPointer>

PartnerProvider::PartnerProvider(QObject *parent) : QObject(parent) {}

double PartnerProvider::totalSharePct() const
{
    double total = 0.0;
    for (const Partner &p : partners_)
        total += p.sharePct;
    return total;
}

QCoro::Task<> PartnerProvider::load()
{
    // An empty function means nothing to write, so a plain load also skips the admin check.
    return change({});
}

QCoro::Task<> PartnerProvider::addPartner(const QString &name, double sharePct)
{
    return change([name, sharePct] { PartnerService::instance().addPartner(name, sharePct); });
}

QCoro::Task<> PartnerProvider::updatePartner(qint64 id, const QString &name, double sharePct)
{
    return change([id, name, sharePct] { PartnerService::instance().updatePartner(id, name, sharePct); });
}

QCoro::Task<> PartnerProvider::deletePartner(qint64 id)
{
    return change([id] { PartnerService::instance().deletePartner(id); });
}

QCoro::Task<> PartnerProvider::change(std::function<void()> write)
{
    // Partners and their shares are an administrator's to change.
    if (write)
        Providers::auth().requireAdmin();
    // The provider may be deleted while the store call runs; self is then null and the result is
    // dropped.
    QPointer<PartnerProvider> self(this);
    auto future = DatabaseService::instance().run([write = std::move(write)] {
        if (write)
            write();
        return PartnerService::instance().getPartners();
    });
    QList<Partner> partners = co_await future;
    if (!self)
        co_return;
    partners_ = std::move(partners);
    isLoaded_ = true;
    emit changed();
}
