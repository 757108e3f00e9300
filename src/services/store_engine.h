#pragma once

// Which engine a store is kept in: a SQLite file (one till) or a PostgreSQL server (a shop with
// several counters). For the store layer and tests only; nothing above the services asks.
enum class StoreEngine { Sqlite, Postgres };
