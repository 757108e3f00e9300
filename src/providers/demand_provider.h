#pragma once

#include "models/demand_entry.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

class DemandProvider final : public QObject
{
    Q_OBJECT

public:
    explicit DemandProvider(QObject *parent = nullptr);

    // The item's entries of the last 90 days, oldest first: the forecast's history.
    QCoro::Task<QList<DemandEntry>> getDemandHistoryForItem(qint64 itemId);

signals:
    void changed();
};
