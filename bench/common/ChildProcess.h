#pragma once

#include <QByteArray>
#include <QStringList>

// Runs a program to its end, as a whole process: how long it took from its start to its exit, and its
// peak resident memory (from the kernel's accounting of that child).
class ChildProcess {
public:
    struct Result {
        int exitCode = -1;
        double milliseconds = 0;
        qint64 peakBytes = 0;
        QByteArray output;   // standard output
        QByteArray errors;   // standard error
    };

    // Throws std::runtime_error when the program cannot be started.
    static Result run(const QString &program, const QStringList &arguments);
};
