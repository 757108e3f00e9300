#pragma once

#include "models/row.h"

#include <optional>

// One sold line with its item, seller and buyer names.
struct Sale
{
    qint64 id = 0;
    qint64 itemId = 0;
    QString itemName;
    QString itemUnit;
    double quantity = 0.0;
    double salePricePerUnit = 0.0;
    double purchasePriceRef = 0.0;
    double marginUsed = 0.0; // percent
    QString saleDate;
    QString receiptNumber;
    QString transactionId; // the receipt number for lines sold before transactions existed
    QString notes;
    qint64 soldBy = 0;
    QString soldByName;
    std::optional<qint64> purchaseId;
    std::optional<qint64> buyerId;
    QString buyerName;
    QString createdAt;

    static Sale fromMap(const Row &row);
};

// One line handed to SaleService::addSaleTransaction.
struct SaleLineItem
{
    qint64 itemId = 0;
    qint64 purchaseId = 0; // the lot the quantity comes out of
    double quantity = 0.0;
    double salePricePerUnit = 0.0;
    double purchasePriceRef = 0.0;
    double marginUsed = 0.0; // percent
};
