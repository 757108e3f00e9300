#pragma once

#include <QString>
#include <QStringList>

// SQLite's spelling of a statement, as the services write it, in PostgreSQL's: placeholders
// numbered, SQLite's conflict clauses as ON CONFLICT, LIKE without case, SQLite's functions by
// their PostgreSQL names or the store's compatibility functions. Quoted strings and identifiers
// are left as they are. Each distinct text is translated once.
namespace PostgresDialect {

QString translate(const QString &sqliteSql);

// The primary key columns of a table of the current schema (what SQLite's INSERT OR REPLACE
// conflicts on); empty for a table the schema does not have.
QStringList tableKey(const QString &table);
// Whether a table of the current schema has an `id` column (an insert returns it).
bool hasIdColumn(const QString &table);

} // namespace PostgresDialect
