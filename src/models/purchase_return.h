#pragma once

#include "models/row.h"

struct PurchaseReturn
{
    qint64 id = 0;
    qint64 purchaseId = 0;
    qint64 itemId = 0;
    QString itemName;
    QString itemUnit;
    double returnQty = 0.0;
    QString returnDate;
    QString reason;
    qint64 returnedBy = 0;
    QString returnedByName;
    QString createdAt;

    static PurchaseReturn fromMap(const Row &row);
};
