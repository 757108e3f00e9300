#pragma once

#include "models/business.h"

#include <optional>

// The one business profile (row 1 of business). Synchronous: runs on the store thread.
class BusinessService final
{
public:
    static BusinessService &instance();

    // The profile with the signatory's display name, or none when it was never saved.
    std::optional<Business> getBusiness();
    // Inserts or updates row 1 and the operators' discount limit, then reads it back with the
    // signatory's name. A registered shop needs a GSTIN (its state is the GSTIN's first two
    // digits); a shop not registered keeps no GSTIN.
    Business saveBusiness(const Business &business);
    // The operators' discount limit, 5 % until an admin sets one.
    qint64 operatorDiscountLimitBp();

private:
    BusinessService() = default;
};
