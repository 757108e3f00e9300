#pragma once

#include "models/pricing.h"
#include "models/row.h"

#include <optional>

inline constexpr qint64 DefaultOperatorDiscountLimitBp = 500;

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
    GstRegistration gstRegistration = GstRegistration::NotRegistered;
    QString gstin;
    QString state;                 // two-digit state code: the GSTIN's first two digits when registered
    bool pricesIncludeGst = false; // the default of new items
    bool roundToRupee = false;
    // How much an operator may give off a bill or line without an admin, in hundredths of a
    // percent; kept in the settings beside the profile.
    qint64 operatorDiscountLimitBp = DefaultOperatorDiscountLimitBp;

    // The shop's tax settings for a bill to a buyer of `buyerState` (empty: not known).
    TaxSettings taxSettings(const QString &buyerState = {}) const;

    // The columns written to the business table; signatoryName is not one of them.
    QVariantMap toInsertMap() const;

    static Business fromMap(const Row &row);
};
