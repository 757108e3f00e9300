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
    // Inserts or updates row 1, then reads it back with the signatory's name.
    Business saveBusiness(const Business &business);

private:
    BusinessService() = default;
};
