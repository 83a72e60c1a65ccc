/*
 * Measures a path by running a 5 ms precise timer and the path's start inside a private event
 * loop, and records the largest gap between two ticks.
 */
#include "MainThreadStallMeter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

MainThreadStallMeter::Result MainThreadStallMeter::measure(const std::function<void()> &start,
                                                           const std::function<bool()> &done, int limitMs)
{
    Result result;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    const auto note = [&] {
        const qint64 now = clock.nsecsElapsed();
        result.longestStallMs = std::max(result.longestStallMs, (now - lastTick) / 1e6);
        lastTick = now;
    };
    bool started = false;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        note();
        if (!started)
            return;
        if (done()) {
            result.finished = true;
            loop.quit();
        } else if (clock.elapsed() > limitMs) {
            loop.quit();
        }
    });
    QTimer::singleShot(0, &loop, [&] {
        // Resetting the last tick here makes the next gap start when start runs, so a start that
        // blocks for 120 ms shows as a stall of at least 120 ms.
        lastTick = clock.nsecsElapsed();
        started = true;
        start();
    });
    clock.start();
    tick.start();
    loop.exec();
    tick.stop();
    // A final note counts the gap from the last tick to the end of the loop.
    note();
    result.totalMs = clock.nsecsElapsed() / 1e6;
    return result;
}
