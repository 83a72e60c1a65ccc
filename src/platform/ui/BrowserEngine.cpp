/*
 * Decides whether the browser engine of the HTML windows may start. StartProblem gathers the
 * effective user, the two environment variables and the program arguments and hands them to
 * RefusesToStart, which holds the rule. EnsureCanStart turns a non-empty problem into an
 * exception.
 */
#include "BrowserEngine.h"

#include <QCoreApplication>

#include <stdexcept>

#include <unistd.h>

QString BrowserEngine::StartProblem()
{
    // Without a QCoreApplication no arguments can be read, so only the environment can switch the
    // sandbox off.
    const QStringList arguments = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    if (!RefusesToStart(::geteuid() == 0, qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),
                        arguments))
        return QString();
    return QStringLiteral("No se puede abrir esta ventana: el navegador que muestra sus páginas no funciona cuando el "
                          "programa se ejecuta como administrador (root) con su aislamiento activado. Inicie el programa "
                          "con un usuario normal, o con la variable de entorno QTWEBENGINE_DISABLE_SANDBOX=1 (scripts/run.sh "
                          "la pone cuando se ejecuta como root).");
}

void BrowserEngine::EnsureCanStart()
{
    const QString problem = StartProblem();
    if (!problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
}

bool BrowserEngine::RefusesToStart(bool root, const QByteArray &disableSandbox, const QByteArray &chromiumFlags,
                                   const QStringList &arguments)
{
    if (!root)
        return false;
    if (!disableSandbox.isEmpty() && disableSandbox != "0")
        return false;
    const QString noSandbox = QStringLiteral("--no-sandbox");
    // The flags are split at single spaces, so --no-sandbox counts only as a whole word.
    return !arguments.contains(noSandbox) && !QString::fromLocal8Bit(chromiumFlags).split(QLatin1Char(' ')).contains(noSandbox);
}
