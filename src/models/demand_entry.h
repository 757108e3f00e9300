#pragma once

#include "models/row.h"

#include <optional>

// What a row of the demand log offers; the demand holder says which to whom.
enum class DemandRowAction { Edit, Approve, Convert, Delete };

struct DemandEntry
{
    qint64 id = 0;
    qint64 itemId = 0;
    QString itemName;
    QString itemUnit;
    QString demandDate;
    double quantity = 0.0;
    std::optional<qint64> buyerId;
    QString buyerName;
    QString notes;
    qint64 recordedBy = 0;
    QString recordedByName;
    QString createdAt;
    bool isApproved = false;
    std::optional<qint64> approvedBy;
    QString approvedByName;
    std::optional<QString> approvedAt;
    bool isConverted = false;
    std::optional<qint64> convertedBy;
    std::optional<QString> convertedAt;

    static DemandEntry fromMap(const Row &row);
};
