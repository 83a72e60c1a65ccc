#include "PeerProcess.h"

#include <QDeadlineTimer>

PeerProcess::~PeerProcess()
{
    stop();
}

bool PeerProcess::start(const QString &script, const QStringList &arguments, const QProcessEnvironment &environment)
{
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{peersDir() + QLatin1Char('/') + script, QStringLiteral("--out"), m_folder.path()}
                        + arguments);
    const QDeadlineTimer deadline(30000);
    while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
        m_process.waitForReadyRead(int(deadline.remainingTime()));
    m_port = m_process.canReadLine() ? m_process.readLine().trimmed().toInt() : 0;
    return m_port > 0;
}

void PeerProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString PeerProcess::peersDir()
{
    return qEnvironmentVariable("FONDALIA_SOURCE_DIR") + QStringLiteral("/tests/peers");
}
