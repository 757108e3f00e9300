// The store's side of the shop's server: the other counters' change notices, a lost connection
// and its retries. Everything here runs on the store thread.
#include "services/database_service.h"

#include "services/server_listener.h"
#include "services/server_setup.h"

#include <QSocketNotifier>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int RetryMs = 2000;

StoreChange everyTable()
{
    StoreChange change;
    for (const QString &table : DatabaseService::schemaTables())
        change.addWhole(table);
    return change;
}

} // namespace

QString DatabaseService::unreachableText(const QString &reason)
{
    return u"The shop's server cannot be reached; retrying. "_s + reason;
}

StoreError DatabaseService::explained(const StoreError &e) const
{
    if (serverUrl_.isEmpty() || !connection_ || !lostReason_.isEmpty() || connection_->connectionLost().isEmpty())
        return e;
    return StoreError(unreachableText(e.message()), e.code());
}

void DatabaseService::listenToServer()
{
    if (!listener_) {
        listener_ = std::make_unique<ServerListener>(schemaTables());
        // Both on the store thread: a notice is announced as a local commit is.
        connect(
            listener_.get(), &ServerListener::heard, this,
            [this](const StoreChange &change) { emit committed(change); }, Qt::DirectConnection);
        connect(listener_.get(), &ServerListener::broken, this, &DatabaseService::listenerBroken, Qt::DirectConnection);
    }
    listener_->start(ServerSetup::withTimeouts(serverUrl_));
    listener_->setOwnBackend(connection_ ? connection_->backendPid() : 0);
    storeWatch_.reset();
    if (connection_ && connection_->serverSocket() >= 0) {
        storeWatch_ = std::make_unique<QSocketNotifier>(connection_->serverSocket(), QSocketNotifier::Read);
        connect(storeWatch_.get(), &QSocketNotifier::activated, worker_, [this] { storeSocketReady(); });
    }
}

void DatabaseService::storeSocketReady()
{
    // Between calls: what the server sent on its own, mostly its end of the connection.
    if (!connection_ || !lostReason_.isEmpty() || connection_->readServer())
        return;
    loseServer(connection_->connectionLost());
}

void DatabaseService::listenerBroken(const QString &reason)
{
    if (!lostReason_.isEmpty())
        return;
    // Only the listener's connection may have ended; the store's own says whether the server is gone.
    QString lost = reason;
    if (connection_) {
        try {
            connection_->scalar(u"SELECT 1"_s);
        } catch (const StoreError &e) {
            lost = e.message();
        }
        if (connection_->connectionLost().isEmpty()) {
            try {
                listenToServer();
                // What the other counters wrote while nobody listened is read again.
                emit committed(everyTable());
                return;
            } catch (const StoreError &e) {
                lost = e.message();
            }
        }
    }
    loseServer(lost);
}

void DatabaseService::checkServerAfterCall()
{
    if (serverUrl_.isEmpty() || !connection_ || !lostReason_.isEmpty())
        return;
    const QString lost = connection_->connectionLost();
    if (!lost.isEmpty())
        loseServer(lost);
}

void DatabaseService::loseServer(const QString &reason)
{
    if (!lostReason_.isEmpty())
        return;
    lostReason_ = reason.simplified().isEmpty() ? u"The server does not answer."_s : reason.simplified();
    if (listener_)
        listener_->stop();
    storeWatch_.reset();
    // What the server had not committed is gone with the connection: nothing is half-written.
    connection_.reset();
    reachable_ = false;
    emit reachabilityChanged(false, lostReason_);
    if (!retry_) {
        retry_ = new QTimer(worker_);
        retry_->setSingleShot(true);
        retry_->setInterval(RetryMs);
        connect(retry_, &QTimer::timeout, worker_, [this] { retryServer(); });
    }
    retry_->start();
}

void DatabaseService::retryServer()
{
    if (lostReason_.isEmpty() || serverUrl_.isEmpty())
        return;
    try {
        openServer(serverUrl_);
        listenToServer();
    } catch (const StoreError &e) {
        storeWatch_.reset();
        connection_.reset();
        if (listener_)
            listener_->stop();
        // The latest reason: the server may be up and still refusing (starting, say).
        lostReason_ = e.message().simplified();
        retry_->start();
        return;
    }
    lostReason_.clear();
    reachable_ = true;
    emit reachabilityChanged(true, {});
    // The other counters may have written meanwhile: every list is read again.
    emit committed(everyTable());
}

void DatabaseService::stopServerLink()
{
    if (listener_)
        listener_->stop();
    storeWatch_.reset();
    if (retry_)
        retry_->stop();
    serverUrl_.clear();
    if (!lostReason_.isEmpty()) {
        lostReason_.clear();
        reachable_ = true;
        emit reachabilityChanged(true, {});
    }
}
