#pragma once

#include <QtGlobal>

// Resident memory of this process, from /proc (Linux).
class ProcessMemory {
public:
    static qint64 residentBytes();
    // The largest resident size since the start or since the last resetPeak.
    static qint64 peakBytes();
    static void resetPeak();
};
