#pragma once

#include <QtGlobal>

#include <chrono>

// The overall time limit of one exchange with a mail server or relay, waits for answers included: a
// fixed limit for the dialogue, plus the time that `bytes` of upload need on a slow line (32 KiB/s),
// so that a peer that answers a byte at a time is given up within about a minute while a large
// attachment still goes through a slow line.
class MailTimeLimit {
public:
    static constexpr std::chrono::milliseconds Default{60000};

    static long milliseconds(std::chrono::milliseconds limit, qint64 bytes)
    {
        return long(limit.count() + bytes * 1000 / SlowLineBytesPerSecond);
    }

private:
    static constexpr qint64 SlowLineBytesPerSecond = 32 * 1024;
};
