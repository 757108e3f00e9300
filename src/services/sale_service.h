#pragma once

#include "models/sale.h"

#include <QList>

#include <optional>

// Sale lines. Synchronous: runs on the store thread inside DatabaseService::run.
class SaleService final
{
public:
    static SaleService &instance();

    // Sale lines with item, seller and buyer names, newest sale date first, then highest id;
    // only those drawn from one lot when purchaseId is given.
    QList<Sale> getSales(std::optional<qint64> purchaseId = std::nullopt);

private:
    SaleService() = default;
};
