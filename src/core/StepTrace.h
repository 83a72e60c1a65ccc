#pragma once

#include <QString>

// Timestamps of named steps for measuring from outside. Each line written is "<steady clock in
// microseconds>\t<step>", and names the work done since the previous line. Silent unless
// FONDALIA_TRACE_FILE names a file, to which lines are appended.
class StepTrace {
public:
    static void mark(const QString &step);
};
