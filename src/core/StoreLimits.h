#pragma once

#include "CloudRow.h"

#include <QString>

class TDataSet;

// The cloud table store's limits on one row. Rows are checked before they are written, so that a value
// over a limit is refused with a message that names the limit instead of being lost in the store.
class StoreLimits {
public:
    static constexpr qsizetype MaxTextLength = 32 * 1024;   // UTF-16 code units of a text value (64 KiB)
    static constexpr qsizetype MaxBinaryBytes = 64 * 1024;  // bytes of a binary value
    static constexpr qsizetype MaxRowBytes = 1024 * 1024;   // a whole row, counted as the store counts it
    static constexpr int MaxColumns = 255;                  // "PartitionKey", "RowKey" and "Timestamp" included

    // The first limit the row goes over, as a message for the user; empty when it fits.
    static QString problem(const CloudRow &row);
    // The same for the current row of D as it is written to the cloud (every field but "Timestamp").
    static QString problem(TDataSet *D);
    // Raise StoreLimitError with the problem, when there is one.
    static void check(const CloudRow &row);
    static void check(TDataSet *D);
};
