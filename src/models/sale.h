#pragma once

#include "models/pricing.h"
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
    // What the line was sold at, in paise; none on lines sold before prices and tax were kept.
    std::optional<qint64> listRatePaise;
    std::optional<qint64> discountPaise;     // the line's own discount
    std::optional<qint64> billDiscountPaise; // its share of the bill's discount
    std::optional<qint64> taxablePaise;
    std::optional<int> taxRateBp; // none where no GST was charged
    std::optional<qint64> cgstPaise;
    std::optional<qint64> sgstPaise;
    std::optional<qint64> igstPaise;
    std::optional<qint64> storedAmountPaise;
    std::optional<qint64> roundOffPaise; // the bill's round-off, on one line of the bill
    QString hsn;
    QString placeOfSupply; // state code
    QString buyerGstin;
    std::optional<qint64> signedBy; // the admin who signed a discount over the limit or a price below cost

    // The figures as an older line reads: no discount, no tax, quantity × rate rounded to paise.
    qint64 amountPaise() const;
    qint64 lineDiscountPaise() const { return discountPaise.value_or(0) + billDiscountPaise.value_or(0); }
    qint64 taxableValuePaise() const;
    qint64 taxPaise() const { return cgstPaise.value_or(0) + sgstPaise.value_or(0) + igstPaise.value_or(0); }

    static Sale fromMap(const Row &row);
};

// One line handed to SaleService::addSaleTransaction.
struct SaleLineItem
{
    SaleLineItem() = default;
    SaleLineItem(qint64 item, qint64 lot, double qty, double price, double cost, double margin,
                 Discount lineDiscount = {})
        : itemId(item)
        , purchaseId(lot)
        , quantity(qty)
        , salePricePerUnit(price)
        , purchasePriceRef(cost)
        , marginUsed(margin)
        , discount(lineDiscount)
    {
    }

    qint64 itemId = 0;
    qint64 purchaseId = 0; // the lot the quantity comes out of
    double quantity = 0.0;
    double salePricePerUnit = 0.0;
    double purchasePriceRef = 0.0;
    double marginUsed = 0.0; // percent
    Discount discount;       // the line's own discount
};

// An admin's word at the counter for a discount past the operator's limit or a price below cost:
// checked on the store thread and then let go, never kept nor written anywhere.
struct SaleSignature
{
    QString username;
    QString password;
};
