#pragma once

#include "models/store_change.h"

#include <QObject>
#include <QStringList>

typedef struct pg_conn PGconn;
class QSocketNotifier;

// Hears the change notices that the writes of the other counters send through the shop's server,
// on a connection of its own that does nothing but listen. Lives on the store thread, so that a
// notice reaches the holders in the same order as the store's own announcements.
class ServerListener final : public QObject
{
    Q_OBJECT

public:
    // `everyTable` stands for a notice that cannot be read: every table is read again.
    explicit ServerListener(QStringList everyTable, QObject *parent = nullptr);
    ~ServerListener() override;

    // Connects and listens; fails with StoreError (libpq's message) when it cannot.
    void start(const QString &url);
    void stop();
    bool isListening() const { return conn_ != nullptr; }
    // The server process of this counter's store connection: its notices were announced here
    // already, when its write committed.
    void setOwnBackend(int pid) { ownBackend_ = pid; }
    // Reads the notices that have arrived; the socket's notifier calls it as data comes.
    void drain();

signals:
    // What one or more other writes changed, merged.
    void heard(const StoreChange &change);
    // The connection was lost; it is closed and stays so until started again.
    void broken(const QString &reason);

private:
    void lose(const QString &reason);

    QStringList everyTable_;
    PGconn *conn_ = nullptr;
    QSocketNotifier *notifier_ = nullptr;
    int ownBackend_ = 0;
};
