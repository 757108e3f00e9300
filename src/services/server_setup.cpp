#include "services/server_setup.h"

#include "services/database_service.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace ServerSetup {

namespace {

// The program's own settings, where the counter's name is kept too (day_close_provider).
QSettings machineSettings()
{
    return QSettings();
}

// One field of a password file line: ':' and '\' are escaped by a backslash.
QByteArray escaped(const QString &field)
{
    QByteArray out;
    for (const char c : field.toUtf8()) {
        if (c == ':' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The first four fields of a line (host, port, database, user), unescaped; fewer for a comment
// or a line of another form.
QList<QByteArray> keyFields(const QByteArray &line)
{
    QList<QByteArray> fields;
    QByteArray field;
    for (qsizetype i = 0; i < line.size() && fields.size() < 4; ++i) {
        const char c = line.at(i);
        if (c == '\\' && i + 1 < line.size()) {
            field += line.at(++i);
        } else if (c == ':') {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    return fields;
}

QString osUser()
{
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

// Host, port, database and user of an address as libpq reads them, with libpq's defaults.
std::optional<QList<QByteArray>> passKey(const QString &url)
{
    char *error = nullptr;
    const QByteArray text = url.toUtf8();
    PQconninfoOption *options = PQconninfoParse(text.constData(), &error);
    if (!options) {
        PQfreemem(error);
        return std::nullopt;
    }
    QString host, port, database, user;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString value = QString::fromUtf8(o->val);
        if (std::strcmp(o->keyword, "host") == 0)
            host = value;
        else if (std::strcmp(o->keyword, "port") == 0)
            port = value;
        else if (std::strcmp(o->keyword, "dbname") == 0)
            database = value;
        else if (std::strcmp(o->keyword, "user") == 0)
            user = value;
    }
    PQconninfoFree(options);
    if (user.isEmpty())
        user = osUser();
    if (database.isEmpty())
        database = user;
    return QList<QByteArray>{host.isEmpty() ? QByteArray("localhost") : host.toUtf8(),
                             port.isEmpty() ? QByteArray("5432") : port.toUtf8(), database.toUtf8(), user.toUtf8()};
}

// Replaces the file in one step with a new one of mode 0600, so it is never readable by others
// nor half-written.
bool writePrivately(const QString &path, const QByteArray &text, QString *error)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".quorvel-new";
    auto failed = [error](const QString &what) {
        if (error)
            *error = what + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    };
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return failed(u"Cannot write the password file "_s + path);
    ::fchmod(fd, 0600);
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.constData());
            return failed(u"Cannot write the password file "_s + path);
        }
        written += n;
    }
    ::fsync(fd);
    ::close(fd);
    if (std::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return failed(u"Cannot replace the password file "_s + path);
    }
    return true;
}

// libpq's message on one line.
QString oneLine(const char *message)
{
    return QString::fromUtf8(message).simplified();
}

} // namespace

bool isServerUrl(const QString &store)
{
    return StoreConnection::isServerUrl(store);
}

QString urlFor(const ServerLogin &login)
{
    const QString host = login.host.trimmed();
    if (host.startsWith(u'/')) {
        // A local server's socket folder cannot be the host part of an address.
        QUrl url(u"postgresql://"_s);
        url.setPath(u"/"_s + login.database);
        QUrlQuery query;
        query.addQueryItem(u"host"_s, QString::fromLatin1(QUrl::toPercentEncoding(host)));
        query.addQueryItem(u"port"_s, QString::number(login.port));
        query.addQueryItem(u"user"_s, QString::fromLatin1(QUrl::toPercentEncoding(login.user)));
        url.setQuery(query);
        return url.toString(QUrl::FullyEncoded);
    }
    QUrl url;
    url.setScheme(u"postgresql"_s);
    url.setUserName(login.user);
    url.setHost(host);
    url.setPort(login.port);
    url.setPath(u"/"_s + login.database);
    return url.toString(QUrl::FullyEncoded);
}

QString withoutPassword(const QString &url, QString *password)
{
    QUrl parsed(url);
    QUrlQuery query(parsed);
    const bool inUser = !parsed.password().isEmpty();
    const bool inQuery = query.hasQueryItem(u"password"_s);
    if (!inUser && !inQuery)
        return url;
    QString found = parsed.password(QUrl::FullyDecoded);
    if (inQuery) {
        found = query.queryItemValue(u"password"_s, QUrl::FullyDecoded);
        query.removeAllQueryItems(u"password"_s);
        parsed.setQuery(query);
    }
    parsed.setPassword({});
    if (password)
        *password = found;
    return parsed.toString(QUrl::FullyEncoded);
}

QString displayed(const QString &url)
{
    return isServerUrl(url) ? withoutPassword(url) : url;
}

QString withTimeouts(const QString &url)
{
    const QUrlQuery present{QUrl(url)};
    QString out = url;
    const std::pair<const char *, const char *> options[] = {{"connect_timeout", "5"},  {"keepalives", "1"},
                                                             {"keepalives_idle", "5"},  {"keepalives_interval", "2"},
                                                             {"keepalives_count", "3"}, {"tcp_user_timeout", "10000"}};
    for (const auto &[key, value] : options) {
        const QString name = QString::fromLatin1(key);
        if (present.hasQueryItem(name))
            continue;
        out += (out.contains(u'?') ? u'&' : u'?') + name + u'=' + QString::fromLatin1(value);
    }
    return out;
}

QString passFilePath()
{
    const QString set = qEnvironmentVariable("PGPASSFILE");
    return set.isEmpty() ? QDir::home().filePath(u".pgpass"_s) : set;
}

bool savePassword(const QString &url, const QString &password, QString *error)
{
    const auto key = passKey(withoutPassword(url));
    if (!key) {
        if (error)
            *error = u"The server's address cannot be read"_s;
        return false;
    }
    const QString path = passFilePath();
    QByteArray text;
    if (QFile file(path); file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = u"Cannot read the password file "_s + path + u": "_s + file.errorString();
            return false;
        }
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.isEmpty() || keyFields(line) == *key)
                continue;
            text += line + '\n';
        }
    }
    QByteArray line;
    for (const QByteArray &field : *key)
        line += escaped(QString::fromUtf8(field)) + ':';
    text += line + escaped(password) + '\n';
    return writePrivately(path, text, error);
}

QString rememberedServer()
{
    return machineSettings().value(QString::fromLatin1(ServerKey)).toString();
}

void rememberServer(const QString &url)
{
    QSettings settings = machineSettings();
    settings.setValue(QString::fromLatin1(ServerKey), withoutPassword(url));
    settings.sync();
}

QString counterName()
{
    return machineSettings()
        .value(QString::fromLatin1(CounterNameKey), QString::fromLatin1(DefaultCounterName))
        .toString();
}

void setCounterName(const QString &name)
{
    QSettings settings = machineSettings();
    settings.setValue(QString::fromLatin1(CounterNameKey), name);
    settings.sync();
}

Check classify(const QString &libpqMessage)
{
    const QString message = libpqMessage.simplified();
    Check check;
    const bool fatal = message.contains(u"FATAL:"_s);
    if (fatal && message.contains(u"database \""_s) && message.contains(u"does not exist"_s)) {
        check.refusal = Refusal::NotQuorvel;
    } else if (fatal && (message.contains(u"starting up"_s) || message.contains(u"shutting down"_s) ||
                         message.contains(u"in recovery"_s) || message.contains(u"too many clients"_s))) {
        check.refusal = Refusal::Unreachable;
    } else if (fatal || message.contains(u"fe_sendauth"_s) || message.contains(u"password"_s) ||
               message.contains(u"authentication"_s)) {
        check.refusal = Refusal::LoginRefused;
    } else {
        check.refusal = Refusal::Unreachable;
    }
    switch (check.refusal) {
    case Refusal::Unreachable:
        check.reason = u"The shop's server cannot be reached: "_s + message;
        break;
    case Refusal::LoginRefused:
        check.reason = u"The server refused the login: "_s + message;
        break;
    case Refusal::NotQuorvel:
        check.reason = u"Not a Quorvel database: use quorvel server init to make it ("_s + message + u')';
        break;
    case Refusal::None:
        break;
    }
    return check;
}

Check check(const QString &url, const QString &password)
{
    const QByteArray conninfo = withTimeouts(url).toUtf8();
    const QByteArray secret = password.toUtf8();
    // The address first, expanded; the password after it wins over one libpq would look up.
    const char *keywords[] = {"dbname", password.isEmpty() ? nullptr : "password", nullptr};
    const char *values[] = {conninfo.constData(), secret.constData(), nullptr};
    const std::unique_ptr<PGconn, void (*)(PGconn *)> conn(PQconnectdbParams(keywords, values, 1), PQfinish);
    if (!conn)
        return {Refusal::Unreachable, u"The shop's server cannot be reached: out of memory"_s};
    if (PQstatus(conn.get()) != CONNECTION_OK)
        return classify(QString::fromUtf8(PQerrorMessage(conn.get())));
    const char *sql = "SELECT CASE WHEN to_regclass('app_settings') IS NULL THEN NULL ELSE "
                      "(SELECT value FROM app_settings WHERE key = 'schema_version') END";
    const std::unique_ptr<PGresult, void (*)(PGresult *)> result(PQexec(conn.get(), sql), PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        if (PQstatus(conn.get()) != CONNECTION_OK)
            return classify(QString::fromUtf8(PQerrorMessage(conn.get())));
        return {Refusal::NotQuorvel, u"Not a Quorvel database: use quorvel server init to make it ("_s +
                                         oneLine(PQresultErrorMessage(result.get())) + u')'};
    }
    if (PQntuples(result.get()) != 1 || PQgetisnull(result.get(), 0, 0))
        return {Refusal::NotQuorvel, u"Not a Quorvel database: use quorvel server init to make it"_s};
    const int version = QByteArray(PQgetvalue(result.get(), 0, 0)).toInt();
    if (version > DatabaseService::SchemaVersion)
        return {
            Refusal::NotQuorvel,
            u"The server's data is of a newer Quorvel (version %1; this one knows %2): update Quorvel on this counter"_s
                .arg(version)
                .arg(DatabaseService::SchemaVersion)};
    return {};
}

} // namespace ServerSetup
