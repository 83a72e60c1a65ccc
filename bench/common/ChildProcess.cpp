/*
 * Starts a program with posix_spawn, sending its standard output and error to files in a temporary
 * directory. It waits for the program to end, then reads both files back together with the exit
 * code and the wall time. peakMemory reruns a program under /usr/bin/time and reads the resident
 * peak from that child's error output.
 */
#include "ChildProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <chrono>
#include <stdexcept>
#include <vector>

extern char **environ;

ChildProcess::Result ChildProcess::run(const QString &program, const QStringList &arguments)
{
    QTemporaryDir scratch;
    const QByteArray out = QFile::encodeName(scratch.filePath(QStringLiteral("out")));
    const QByteArray err = QFile::encodeName(scratch.filePath(QStringLiteral("err")));
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    // These pointers point into words, which is fully built before this loop and not changed
    // afterwards, so they stay valid until the spawn.
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Timing starts before the spawn and stops after waitpid, so it includes process start-up.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + program.toStdString());
    int status = 0;
    waitpid(pid, &status, 0);
    Result result;
    result.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A child ended by a signal reports exit code -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile output(scratch.filePath(QStringLiteral("out")));
    if (output.open(QIODevice::ReadOnly))
        result.output = output.readAll();
    QFile errors(scratch.filePath(QStringLiteral("err")));
    if (errors.open(QIODevice::ReadOnly))
        result.errors = errors.readAll();
    return result;
}

qint64 ChildProcess::peakMemory(const QString &program, const QStringList &arguments)
{
    const QString time = QStringLiteral("/usr/bin/time");
    if (!QFileInfo::exists(time))
        return -1;
    const Result result = run(time, QStringList{QStringLiteral("-f"), QStringLiteral("%M"), program} + arguments);
    const QList<QByteArray> lines = result.errors.trimmed().split('\n');
    // GNU time writes its %M figure in kilobytes as the last line of standard error, so the last
    // line is multiplied by 1024. Any non-zero exit gives -1.
    return result.exitCode == 0 ? lines.last().trimmed().toLongLong() * 1024 : -1;
}
