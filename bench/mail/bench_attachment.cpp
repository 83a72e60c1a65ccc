// Peak memory of sending one mail with a 45 MB attachment to the local SMTP test peer.
// The peak is the process's VmHWM, reset just before the sending (Linux /proc/self/clear_refs).
#include "PeerProcess.h"
#include "SmtpSender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// A field of /proc/self/status in MiB.
double statusMiB(const char *field)
{
    // It returns -1 when the status file cannot be opened or when the field is absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("extracto.pdf"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // One block of 1 MiB is filled anew with random words 45 times, which writes a 45 MiB
        // file.
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < 45; ++i) {
            // block.size() / 4 gives 262,144 quint32 words, which covers the whole block.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            file.write(block);
        }
    }
    PeerProcess peer;
    // If the SMTP peer does not start, the program exits with 1 before anything is sent.
    if (!peer.start(QStringLiteral("smtp_peer.py"), {QStringLiteral("--mode"), QStringLiteral("plain")})) {
        std::fprintf(stderr, "the SMTP peer did not start\n");
        return 1;
    }
    SmtpAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = peer.port();
    MailMessage message;
    message.fromAddress = QStringLiteral("yo@example.com");
    message.to = {QStringLiteral("tu@example.com")};
    message.subject = QStringLiteral("Extracto");
    message.body = QStringLiteral("Adjunto el extracto.");
    message.attachments = {path};

    const double before = statusMiB("VmRSS:");
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing "5" to clear_refs resets VmHWM to the current resident size; reset is true only if
    // the file opened and the one byte was written.
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    QElapsedTimer timer;
    timer.start();
    SmtpSender(account).send(message);
    const qint64 elapsed = timer.elapsed();
    // When reset is false, VmHWM still holds the peak since the process started, and the output
    // says so.
    std::printf("attachment 45 MiB: resident before %.1f MiB, peak while sending %.1f MiB%s, %lld ms\n", before,
                statusMiB("VmHWM:"), reset ? "" : " (peak since start: no reset)", static_cast<long long>(elapsed));
    return 0;
}
