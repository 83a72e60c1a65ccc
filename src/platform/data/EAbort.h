#pragma once

#include "DataError.h"

// Thrown by a Before... event handler to abandon the operation without an error.
class EAbort : public DataError {
public:
    EAbort() : DataError(QStringLiteral("Operación cancelada")) {}
};
