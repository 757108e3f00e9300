#pragma once

#include "models/server_login.h"

#include <QString>

// Reaching the shop's database server: its address, the password file, what this machine
// remembers, and the first try of a connection. Nothing here keeps a password anywhere but in
// the user's password file (~/.pgpass, or PGPASSFILE), which libpq reads by itself.
namespace ServerSetup {

// The settings of this machine (QSettings, not the store): the server it uses, its counter's name.
inline constexpr const char *ServerKey = "server/url";
inline constexpr const char *CounterNameKey = "counter/name";
inline constexpr const char *DefaultCounterName = "Counter 1";

// Whether a store is named by a server's address (postgresql://…) rather than a file path.
bool isServerUrl(const QString &store);
// The address of a login, without its password.
QString urlFor(const ServerLogin &login);
// The address without any password written into it (user:password@… or ?password=…); the
// password, when there was one, in `password`.
QString withoutPassword(const QString &url, QString *password = nullptr);
// The address without its password, for messages.
QString displayed(const QString &url);
// The address with the timeouts a counter needs: a connection attempt gives up after a few
// seconds, and a server that stopped answering (a cable pulled) is noticed within seconds
// instead of the system's minutes. Options already in the address are kept.
QString withTimeouts(const QString &url);

// The user's password file: PGPASSFILE when set, else ~/.pgpass.
QString passFilePath();
// Writes the password for the address's host, port, database and user into the password file
// (mode 0600): a line for the same four is replaced, every other line kept. False with the
// reason in `error` when the file cannot be written.
bool savePassword(const QString &url, const QString &password, QString *error);

// The server this machine uses, when one was chosen; empty for the local data file.
QString rememberedServer();
// Keeps the address (always without its password).
void rememberServer(const QString &url);
QString counterName();
void setCounterName(const QString &name);

enum class Refusal { None, Unreachable, LoginRefused, NotQuorvel };
struct Check
{
    Refusal refusal = Refusal::None;
    QString reason; // what the shop can act on, with the server's own words
    bool ok() const { return refusal == Refusal::None; }
};
// Connects to the server and checks that it holds a Quorvel store, without opening it as the
// store: the refusals name what is wrong (the server cannot be reached, the login is refused,
// the database is not Quorvel's yet). `password`, when given, is used for this connection alone
// (before it is written to the password file); else libpq finds one there.
Check check(const QString &url, const QString &password = {});
// What a failed connection means, from libpq's message.
Check classify(const QString &libpqMessage);

} // namespace ServerSetup
