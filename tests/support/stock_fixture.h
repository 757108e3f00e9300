#pragma once

#include <QString>

// Rows written straight into the store for stock tests (store thread; use inside TempStore::sync).
namespace StockFixture {
qint64 item(const QString &name, const QString &unit = QStringLiteral("Nos"), double margin = 10.0,
            bool active = true);
qint64 purchase(qint64 itemId, double qty, double price, const QString &date = QStringLiteral("2025-03-01"),
                double loss = 0.0, bool archived = false, qint64 userId = 1);
qint64 sale(qint64 itemId, double qty, qint64 purchaseId = 0, const QString &date = QStringLiteral("2025-03-05"),
            qint64 userId = 1, double price = 1.0);
qint64 returnRow(qint64 purchaseId, qint64 itemId, double qty, const QString &date = QStringLiteral("2025-03-06"),
                 qint64 userId = 1);
// A long history in one transaction: `count` used-up archived lots spread over `items` new
// items, one lot per item and day going back from 2025-12-31, so that each lot is a row of its
// own in the consolidated purchase summary.
void archivedLots(int count, int items, qint64 userId = 1);
} // namespace StockFixture
