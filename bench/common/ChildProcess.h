#pragma once

#include <QByteArray>
#include <QStringList>

// Runs a program to its end, as a whole process: how long it took from its start to its exit, or its peak
// resident memory.
class ChildProcess {
public:
    struct Result {
        int exitCode = -1;
        double milliseconds = 0;
        QByteArray output;   // standard output
        QByteArray errors;   // standard error
    };

    // Throws std::runtime_error when the program cannot be started.
    static Result run(const QString &program, const QStringList &arguments);
    // The program's peak resident memory in bytes, as GNU time reports it (the kernel's figure for a child
    // started from this large process would count this process's own); -1 without /usr/bin/time.
    static qint64 peakMemory(const QString &program, const QStringList &arguments);
};
