/*
 * Runs a Python parser script as a child process to turn raw mail bytes into JSON, then reads
 * header fields from the result. parse returns an empty object when the script times out or fails.
 */
#include "MailTreeReader.h"

#include "PeerProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

QJsonObject MailTreeReader::parse(const QByteArray &raw)
{
    QProcess parser;
    parser.start(QStringLiteral("/usr/bin/python3"), {PeerProcess::peersDir() + QStringLiteral("/parse_mail.py")});
    parser.write(raw);
    // Closing stdin gives the script end of input; waitForFinished then allows 30 seconds.
    parser.closeWriteChannel();
    if (!parser.waitForFinished(30000) || parser.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(parser.readAllStandardOutput()).object();
}

QStringList MailTreeReader::headerNames(const QJsonObject &mail)
{
    QStringList names;
    for (const QJsonValue &header : mail.value(QStringLiteral("headers")).toArray())
        names << header.toArray().at(0).toString();
    return names;
}

QStringList MailTreeReader::headerValues(const QJsonObject &mail, const QString &name)
{
    QStringList values;
    for (const QJsonValue &header : mail.value(QStringLiteral("headers")).toArray()) {
        if (header.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            values << header.toArray().at(1).toString();
    }
    return values;
}
