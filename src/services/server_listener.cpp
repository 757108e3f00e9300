#include "services/server_listener.h"

#include "models/change_notice.h"
#include "models/store_error.h"

#include <QSocketNotifier>

#include <libpq-fe.h>

#include <cstring>

using namespace Qt::StringLiterals;

ServerListener::ServerListener(QStringList everyTable, QObject *parent)
    : QObject(parent), everyTable_(std::move(everyTable))
{
}

ServerListener::~ServerListener()
{
    stop();
}

void ServerListener::start(const QString &url)
{
    stop();
    const QByteArray conninfo = url.toUtf8();
    PGconn *conn = PQconnectdb(conninfo.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString reason = QString::fromUtf8(PQerrorMessage(conn)).simplified();
        PQfinish(conn);
        throw StoreError(reason);
    }
    // The server's notices to this connection (its own end, say) reach the caller as failures.
    PQsetNoticeProcessor(
        conn, [](void *, const char *) {}, nullptr);
    const QByteArray listen = QByteArray("LISTEN ") + ChangeNotice::Channel;
    PGresult *listened = PQexec(conn, listen.constData());
    const bool ok = PQresultStatus(listened) == PGRES_COMMAND_OK;
    PQclear(listened);
    if (!ok) {
        const QString reason = QString::fromUtf8(PQerrorMessage(conn)).simplified();
        PQfinish(conn);
        throw StoreError(reason);
    }
    conn_ = conn;
    notifier_ = new QSocketNotifier(PQsocket(conn_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ServerListener::drain);
}

void ServerListener::stop()
{
    delete notifier_;
    notifier_ = nullptr;
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
}

void ServerListener::lose(const QString &reason)
{
    stop();
    emit broken(reason.simplified());
}

void ServerListener::drain()
{
    if (!conn_)
        return;
    if (PQconsumeInput(conn_) == 0 || PQstatus(conn_) != CONNECTION_OK) {
        lose(QString::fromUtf8(PQerrorMessage(conn_)));
        return;
    }
    StoreChange heardNow;
    while (PGnotify *notice = PQnotifies(conn_)) {
        if (notice->be_pid != ownBackend_ && std::strcmp(notice->relname, ChangeNotice::Channel) == 0) {
            if (const auto change = ChangeNotice::parse(QByteArrayView(notice->extra))) {
                heardNow.merge(*change);
            } else {
                for (const QString &table : std::as_const(everyTable_))
                    heardNow.addWhole(table);
            }
        }
        PQfreemem(notice);
    }
    if (!heardNow.isEmpty())
        emit heard(heardNow);
}
