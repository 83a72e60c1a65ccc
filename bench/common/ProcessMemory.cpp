/*
 * Reads this process's resident and peak resident sizes from /proc/self/status, where both appear
 * in kilobytes, and resets the peak through clear_refs.
 */
#include "ProcessMemory.h"

#include <QByteArray>
#include <QFile>

namespace {
qint64 statusKilobytes(QByteArrayView key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}
}

qint64 ProcessMemory::residentBytes()
{
    return statusKilobytes("VmRSS:") * 1024;
}

qint64 ProcessMemory::peakBytes()
{
    return statusKilobytes("VmHWM:") * 1024;
}

void ProcessMemory::resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}
