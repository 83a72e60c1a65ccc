#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// Slows down guessing of passwords and codes: after FreeFailures wrong answers in a row, every further one
// makes the next try wait, twice as long each time up to MaxDelayMsecs. A right answer starts again.
class AttemptThrottle {
public:
    static constexpr int FreeFailures = 3;
    static constexpr qint64 FirstDelayMsecs = 1000;
    static constexpr qint64 MaxDelayMsecs = 60000;

    // clock: milliseconds of a clock that never goes back; the system's steady clock when empty.
    explicit AttemptThrottle(std::function<qint64()> clock = {});

    // How long the next try must still wait; 0 when it may be made now.
    qint64 waitMsecs() const;
    void failed();
    void succeeded();
    // The Spanish message for a try that must wait; empty when none must.
    QString waitMessage() const;

private:
    std::function<qint64()> m_clock;
    int m_failures = 0;
    qint64 m_allowedAt = 0;
};
