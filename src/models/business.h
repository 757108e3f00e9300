#pragma once

#include "models/row.h"

#include <optional>

// The one business profile, with the signatory's display name.
struct Business
{
    qint64 id = 1;
    QString name;
    QString phone;
    std::optional<QString> email;
    QString address;
    qint64 authorizedSignatoryId = 0;
    QString signatoryName;
    std::optional<QString> logoPath;

    // The columns written to the business table; signatoryName is not one of them.
    QVariantMap toInsertMap() const;

    static Business fromMap(const Row &row);
};
