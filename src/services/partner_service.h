#pragma once

#include "models/partner.h"

#include <QList>

// The profit-share partners. Removal keeps the row (its name stays taken). Synchronous: runs
// on the store thread inside DatabaseService::run.
class PartnerService final
{
public:
    static PartnerService &instance();

    // Active partners by name.
    QList<Partner> getPartners();
    qint64 addPartner(const QString &name, double sharePct);
    void updatePartner(qint64 id, const QString &name, double sharePct);
    void deletePartner(qint64 id);

private:
    PartnerService() = default;
};
