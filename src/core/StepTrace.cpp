/*
 * Appends timestamped step lines to a file named by an environment variable. The file is opened
 * once, at the first mark, through a function-local static. Writes are serialised by its mutex and
 * flushed line by line, so an outside reader sees each line at once.
 */
#include "StepTrace.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace {
struct TraceFile {
    std::mutex mutex;
    std::FILE *file = nullptr;

    TraceFile()
    {
        const QByteArray name = qgetenv("FONDALIA_TRACE_FILE");
        if (!name.isEmpty())
            file = std::fopen(name.constData(), "a");
    }
    ~TraceFile()
    {
        if (file)
            std::fclose(file);
    }
};

TraceFile &traceFile()
{
    static TraceFile trace;
    return trace;
}
}

void StepTrace::mark(const QString &step)
{
    TraceFile &trace = traceFile();
    if (!trace.file)
        return;
    // The steady clock's epoch is not wall-clock time; only differences between lines mean
    // anything.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::lock_guard lock(trace.mutex);
    std::fprintf(trace.file, "%lld\t%s\n", static_cast<long long>(now.count()), step.toUtf8().constData());
    std::fflush(trace.file);
}
