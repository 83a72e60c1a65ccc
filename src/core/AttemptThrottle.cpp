/*
 * Counts failed tries in a row. Once the free ones are used up, it sets a moment before which the
 * next try must wait, and that delay doubles with each further failure. waitMessage rounds the
 * remaining wait up to whole seconds.
 */
#include "AttemptThrottle.h"

#include <QDeadlineTimer>

AttemptThrottle::AttemptThrottle(std::function<qint64()> clock)
    : m_clock(clock ? std::move(clock) : [] { return QDeadlineTimer::current().deadline(); })
{
}

qint64 AttemptThrottle::waitMsecs() const
{
    return qMax<qint64>(0, m_allowedAt - m_clock());
}

void AttemptThrottle::failed()
{
    ++m_failures;
    if (m_failures <= FreeFailures)
        return;
    // Worked example: the 4th failure gives 1000 ms, the 5th 2000, the 7th 8000; from the 10th on,
    // 1000 << 6 = 64000 is capped to 60000.
    const int doublings = qMin(m_failures - FreeFailures - 1, 16);
    m_allowedAt = m_clock() + qMin(FirstDelayMsecs << doublings, MaxDelayMsecs);
}

void AttemptThrottle::succeeded()
{
    m_failures = 0;
    m_allowedAt = 0;
}

QString AttemptThrottle::waitMessage() const
{
    const qint64 wait = waitMsecs();
    if (wait == 0)
        return QString();
    // The wait rounds up, so 1001 ms reads as 2 seconds and 1000 ms as 1.
    const qint64 seconds = (wait + 999) / 1000;
    return QStringLiteral("Demasiados intentos fallidos. Espere %1 %2 antes de volver a intentarlo.")
        .arg(seconds)
        .arg(seconds == 1 ? QStringLiteral("segundo") : QStringLiteral("segundos"));
}
