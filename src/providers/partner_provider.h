#pragma once

#include "models/partner.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <functional>

// The active profit-share partners, ordered by name. Every change reloads the list; failures
// pass to the caller and leave the list as it was.
class PartnerProvider final : public QObject
{
    Q_OBJECT

public:
    explicit PartnerProvider(QObject *parent = nullptr);

    const QList<Partner> &partners() const { return partners_; }
    bool isLoaded() const { return isLoaded_; }
    // Sum of the shares of the partners held (0 when none).
    double totalSharePct() const;

    QCoro::Task<> load();
    QCoro::Task<> addPartner(const QString &name, double sharePct);
    QCoro::Task<> updatePartner(qint64 id, const QString &name, double sharePct);
    QCoro::Task<> deletePartner(qint64 id);

signals:
    void changed();

private:
    // Runs the change and the reload in one store call.
    QCoro::Task<> change(std::function<void()> write);

    QList<Partner> partners_;
    bool isLoaded_ = false;
};
