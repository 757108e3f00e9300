#pragma once

#include <QString>

// A store as an earlier release wrote it at `version` (1 to 13; 14 is the current one), one schema step per version,
// with a user, items, purchases, sales and demand in it (and returns and partners from the
// versions that have them).
void buildLegacyStore(const QString &path, int version);
