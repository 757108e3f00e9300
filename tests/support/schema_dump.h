#pragma once

#include "services/store_connection.h"

#include <QMap>
#include <QStringList>

// A comparable description of a store's schema: per table, one sorted line per column
// ("name TYPE notnull default pk"), per foreign key ("fk col -> table(col)"), per index
// ("index name(cols)") and per CHECK clause. Column order is deliberately ignored.
QMap<QString, QStringList> describeSchema(StoreConnection &db);
