#pragma once

#include "models/buyer.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

// The buyers register, by name; the buyers section, the sale form and the demand forms read it.
class BuyerProvider final : public QObject
{
    Q_OBJECT

public:
    explicit BuyerProvider(QObject *parent = nullptr);

    const QList<Buyer> &buyers() const { return buyers_; }
    bool isLoaded() const { return isLoaded_; }

    // Failures pass to the caller; the list stays as it was.
    QCoro::Task<> load();
    // The buyer with exactly this name (trimmed), created when there is none.
    QCoro::Task<Buyer> getOrCreate(QString name);
    // The buyer form's save: one store call and one transaction (see BuyerService::saveBuyer).
    QCoro::Task<Buyer> saveBuyer(std::optional<qint64> id, QString name, QString address, QString phone);
    QCoro::Task<> deleteBuyer(qint64 id);

    // Lists a buyer that another holder got or created in its own store call (the demand
    // form's "Save All" creates buyers inside its transaction); true when it was new here.
    bool include(const Buyer &buyer);

signals:
    void changed();

private:
    void sortByName();

    QList<Buyer> buyers_;
    bool isLoaded_ = false;
};
