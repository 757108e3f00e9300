#pragma once

#include <QString>

#include <functional>

class StoreConnection;

// Backups of a store kept on a PostgreSQL server and restores into one. A backup is the same
// SQLite file a store kept in a file gives (the program's schema, every table's rows with their
// ids), so that either engine restores it; a restore into the server takes a store already
// checked and built as a restore into a file makes it (BackupService::buildCheckedStore).
namespace ServerBackup {

// Writes the data of the server at `serverUrl` as one state of it (a repeatable-read,
// read-only transaction on a connection of its own) into the new, empty SQLite file `part`: the
// schema made by the program, the rows of every table read in pages of ids and written in one
// transaction with prepared statements, the ids handed out so far kept, the kept sums made
// again from the rows (as a restore makes them), then the file's pages and references checked.
// `tableCopied` is called after each table, inside the snapshot. Needs no store thread. Fails
// with StoreError; the caller removes `part`.
void writeCopy(const QString &serverUrl, const QString &part,
               const std::function<void(const QString &table)> &tableCopied = {});
// The same through `server`, whose open transaction already sees one state of the data (a
// restore's, holding every table).
void writeCopy(StoreConnection &server, const QString &part,
               const std::function<void(const QString &table)> &tableCopied = {});

// Replaces the rows of every table on the server by those of the checked store at `checked`,
// in one transaction that holds the tables from the other counters: the rows deleted children
// first and the checked ones copied in with their ids, a batch of rows a statement (the
// program's triggers and the references off meanwhile, the kept sums copied from the checked
// store, whose own were made from its rows), each identity moved past the ids handed out, then
// the kept sums checked against the rows and the references put back, each checked against its
// table. Every table is noted as changed as a whole, so that the other counters read theirs
// again. `beforeReplacing` runs inside the transaction once the tables are held, before
// anything changes (the safety copy of the data being replaced, which no counter can change
// after it); `beforeCommit` after its last statement. A failure anywhere leaves the server's
// data as it was. The connection's user must own the tables.
void replaceData(StoreConnection &server, const QString &checked, const std::function<void()> &beforeReplacing = {},
                 const std::function<void()> &beforeCommit = {});

} // namespace ServerBackup
