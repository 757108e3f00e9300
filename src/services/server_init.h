#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

struct pg_conn;

// One plain libpq connection to a PostgreSQL server, for setting a shop's database up and
// for the tests that look at one. Values are bound as text; results come back as text (a null
// QVariant for NULL). The password, if the server asks for one, is libpq's own to find in
// ~/.pgpass: a URL holding one is refused.
class ServerLink final
{
public:
    // Fails with StoreError naming the problem: a password in the URL, a server that cannot be
    // reached, a login refused.
    explicit ServerLink(const QString &url);
    ~ServerLink();
    ServerLink(const ServerLink &) = delete;
    ServerLink &operator=(const ServerLink &) = delete;

    QList<QVariantList> query(const QString &sql, const QVariantList &args = {});
    // The first column of the first row, or a null QVariant.
    QVariant scalar(const QString &sql, const QVariantList &args = {});
    void execute(const QString &sql, const QVariantList &args = {});
    // Runs `copySql` (a COPY … FROM STDIN in text form) and sends what `next` fills its buffer
    // with until it gives false.
    void copyIn(const QString &copySql, const std::function<bool(QByteArray &)> &next);

private:
    pg_conn *conn_ = nullptr;
};

namespace ServerInit {

// Makes the store's schema in the empty database the `url` ("postgresql://…") names, or, with
// `fromStore`, copies that SQLite store into it: the store checked as a restore checks a
// backup, then every table's rows with their ids, in one transaction, the kept sums copied with
// them and checked against the rows before it commits. Gives what was done, a line each; fails
// with StoreError naming the reason, the database left as it was.
QStringList run(const QString &url, const QString &fromStore = {});

// SQL that names the first row of the kept sums that disagrees with the rows they are kept
// from ("table id"), or gives no row: for checking a database that holds a store.
QString keptSumsAtOddsSql();

} // namespace ServerInit
