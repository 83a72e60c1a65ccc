#pragma once

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A test peer from tests/peers run with /usr/bin/python3; it records into its own temporary folder.
class PeerProcess {
public:
    PeerProcess() = default;
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;
    ~PeerProcess();

    // Starts the script with "--out <folder>" and the arguments; false when it printed no port.
    bool start(const QString &script, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    void stop();
    int port() const { return m_port; }
    QDir folder() const { return QDir(m_folder.path()); }

    // The folder of the committed peer scripts.
    static QString peersDir();

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};
