#pragma once

#include "models/demand_entry.h"

#include <QList>

// The forecast's history: the item's demand entries of the last 90 days (from the day 90 × 24
// hours ago), whatever their state, oldest demand date first. Store thread only.
QList<DemandEntry> getDemandHistoryForItem(qint64 itemId);
