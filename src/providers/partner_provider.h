#pragma once

#include "models/partner.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

// The active profit-share partners, ordered by name.
class PartnerProvider final : public QObject
{
    Q_OBJECT

public:
    explicit PartnerProvider(QObject *parent = nullptr);

    const QList<Partner> &partners() const { return partners_; }
    bool isLoaded() const { return isLoaded_; }

    QCoro::Task<> load();

signals:
    void changed();

private:
    QList<Partner> partners_;
    bool isLoaded_ = false;
};
