#pragma once

#include "DataError.h"

// Raised before a row is written when a value goes over the cloud store's limits (StoreLimits); nothing
// was sent. The message names the limit.
class StoreLimitError : public DataError {
public:
    using DataError::DataError;
};
