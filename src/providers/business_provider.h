#pragma once

#include "models/business.h"
#include "models/report_records.h"
#include "models/table_counts.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>

#include <optional>

// The one business profile and the purge of old records: an administrator's settings. Saving
// the profile and purging fail with StoreError when the signed-in user is not an administrator.
class BusinessProvider final : public QObject
{
    Q_OBJECT

public:
    explicit BusinessProvider(QObject *parent = nullptr);

    const std::optional<Business> &business() const { return business_; }
    bool isLoaded() const { return isLoaded_; }

    QCoro::Task<> load();
    QCoro::Task<> saveBusiness(Business business);

    // Records dated before the cutoff, per table; and their deletion, all or nothing.
    QCoro::Task<TableCounts> countDataOlderThan(QDateTime cutoff);
    QCoro::Task<TableCounts> purgeDataOlderThan(QDateTime cutoff);

signals:
    void changed();

private:
    std::optional<Business> business_;
    bool isLoaded_ = false;
};
