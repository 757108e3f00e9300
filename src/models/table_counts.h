#pragma once

#include <QList>
#include <QString>

#include <utility>

// Counts per table, in the order the operation names them.
using TableCounts = QList<std::pair<QString, qint64>>;
