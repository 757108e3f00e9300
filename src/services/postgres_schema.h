#pragma once

#include <QString>
#include <QStringList>

// The store's schema on PostgreSQL, made from the SQLite schema itself so that the two never
// drift: a fresh SQLite schema is made in memory and each of its tables, indexes and triggers is
// written again for PostgreSQL (INTEGER → BIGINT, REAL → DOUBLE PRECISION, an integer id key →
// an identity, a text compared without case → citext, each trigger a PL/pgSQL function whose
// statements are the SQLite trigger's own, translated).
namespace PostgresSchema {

// Everything an empty database needs at the current schema version, in order: the citext
// extension, the compatibility functions, the tables (parents first), their indexes, the
// triggers, the seed rows and the version in app_settings ("schema_version").
QStringList createStatements();

// The functions the translated SQL calls where SQLite has its own: qv_date, qv_datetime,
// qv_julianday, qv_strftime (SQLite's meaning on TEXT dates, NULL for text that is not one),
// qv_round and round(double precision, integer) (half away from zero), and the aggregate
// total() (a double, 0.0 over no rows).
QStringList compatFunctions();

// Every table the schema makes, parents before the tables that refer to them.
QStringList tables();

// The tables whose rows the triggers keep (sums and totals), made from the others.
QStringList keptTables();

// After rows were written with their ids given: moves each identity on past its table's
// largest id, so that the next row written without one gets MAX(id) + 1.
QStringList resetIdentities();

} // namespace PostgresSchema
