#include "ChildProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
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
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + program.toStdString());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Result result;
    result.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakBytes = qint64(usage.ru_maxrss) * 1024;
    QFile output(scratch.filePath(QStringLiteral("out")));
    if (output.open(QIODevice::ReadOnly))
        result.output = output.readAll();
    QFile errors(scratch.filePath(QStringLiteral("err")));
    if (errors.open(QIODevice::ReadOnly))
        result.errors = errors.readAll();
    return result;
}
