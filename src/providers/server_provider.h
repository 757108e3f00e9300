#pragma once

#include "models/server_login.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

// The shop's database server as the window sees it: whether it answers, and the first run's
// choice of it. Emits changed() when either changes.
class ServerProvider final : public QObject
{
    Q_OBJECT

public:
    explicit ServerProvider(QObject *parent = nullptr);

    // At the first run on this machine (no data file and no server chosen yet) the setup screen
    // offers the shop's server instead of a new data file.
    bool offersServerChoice() const { return offersChoice_; }
    void setOffersServerChoice(bool offers);
    // False while the store is a server that cannot be reached; `unreachableReason` says why.
    bool isReachable() const { return reachable_; }
    QString unreachableReason() const { return reason_; }

    // The first run's choice: tries the login and, when the server answers as a Quorvel store,
    // keeps the password in the user's password file, opens the server as the store and
    // remembers it and the counter's name on this machine. Fails with StoreError naming what is
    // wrong (the server cannot be reached, the login is refused, not a Quorvel database); a
    // refused login leaves the password file as it was, and a failure the settings and the
    // store in use.
    QCoro::Task<> connectToServer(ServerLogin login, QString counterName);
    // The counter name a new counter starts with.
    static QString defaultCounterName();

signals:
    void changed();

private:
    bool offersChoice_ = false;
    bool reachable_ = true;
    QString reason_;
};
