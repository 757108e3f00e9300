#pragma once

#include "models/row.h"

#include <QDate>

#include <optional>

// One purchased lot with its item and the sold, damaged and returned quantities.
struct Purchase
{
    qint64 id = 0;
    qint64 itemId = 0;
    QString itemName;
    QString itemUnit;
    double quantity = 0.0;
    double purchasePrice = 0.0; // per unit
    QString purchaseDate;
    std::optional<QString> supplier;
    std::optional<QString> notes;
    qint64 createdBy = 0;
    QString createdAt;
    double soldQty = 0.0;
    double lossQty = 0.0;
    double returnQty = 0.0;
    bool isArchived = false;
    QString expiryDate; // "yyyy-MM-dd"; empty when the lot has none
    // The GST paid on the lot, as a rate (hundredths of a percent) or an amount in paise; the
    // purchase price is without it.
    std::optional<int> gstRateBp;
    std::optional<qint64> gstPaise;

    // Never below 0.
    double remainingQty() const;

    static Purchase fromMap(const Row &row);
};

// The GST paid on a lot as the purchase form gives it: a rate, an amount, both or neither.
// With a rate alone the amount is worked out on the lot's price (quantity × price, without GST).
struct LotGst
{
    std::optional<int> rateBp;
    std::optional<qint64> paise;

    bool isNone() const { return !rateBp && !paise; }
};

// The input tax of a month at one GST rate (none: lots whose GST was given as an amount only):
// the taxable value and the GST of the lots bought in the month, less those of the returns to
// their suppliers dated in it, in paise.
struct InputTaxRow
{
    std::optional<int> taxRateBp;
    qint64 taxablePaise = 0;
    qint64 taxPaise = 0;
    qint64 lots = 0; // the lots bought in the month
};

// A lot offered in the sale form.
struct PurchaseLot
{
    qint64 id = 0; // the purchase id
    qint64 itemId = 0;
    double quantity = 0.0;
    double purchasePrice = 0.0;
    QString purchaseDate;
    QString supplier;
    QString unit;
    double soldQty = 0.0;
    double lossQty = 0.0;
    double returnQty = 0.0;
    QString expiryDate; // "yyyy-MM-dd"; empty when the lot has none

    double remainingQty() const;

    static PurchaseLot fromMap(const Row &row);
};

// Quantity left in a lot: bought − sold − damaged − returned, clamped below at 0.
double lotRemaining(double quantity, double sold, double loss, double returned);

enum class ExpiryState { NoDate, Fresh, Expiring, Expired };
// Expiring: on or before the last day of the warning period, from today.
ExpiryState expiryState(const QString &expiryDate, const QDate &today, int warningDays);

// A lot is expired from the day after its expiry date; a lot without a date never is.
bool isExpired(const QString &expiryDate, const QDate &today);
// The reason a lot past its expiry date cannot be sold: "This lot expired on 02 Dec 2026".
QString expiredLotMessage(const QString &expiryDate);
