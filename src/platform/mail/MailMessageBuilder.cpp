#include "MailMessageBuilder.h"

#include "ImageSourceExtractor.h"
#include "MailError.h"
#include "MimeEncoder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTime>
#include <QUuid>

namespace {

// A MIME entity: its header lines, a blank line and its encoded body, without a final line end.
using Entity = QByteArray;

QString cleanAddress(const QString &address)
{
    return MimeEncoder::withoutControls(address).trimmed();
}

QStringList cleanAddresses(const QStringList &addresses)
{
    QStringList clean;
    for (const QString &address : addresses) {
        const QString trimmed = cleanAddress(address);
        if (!trimmed.isEmpty())
            clean << trimmed;
    }
    return clean;
}

Entity textEntity(const QByteArray &subtype, const QString &text)
{
    return "Content-Type: text/" + subtype + "; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
        + MimeEncoder::quotedPrintable(text);
}

Entity multipartEntity(const QByteArray &subtype, const QList<Entity> &parts, const QByteArray &extraParameter = {})
{
    // "=_" never occurs in quoted-printable or Base64 text, so the boundary cannot clash with a part.
    const QByteArray boundary = "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    Entity entity = "Content-Type: multipart/" + subtype + ";";
    if (!extraParameter.isEmpty())
        entity += "\r\n " + extraParameter + ";";
    entity += "\r\n boundary=\"" + boundary + "\"\r\n\r\n";
    for (const Entity &part : parts)
        entity += "--" + boundary + "\r\n" + part + "\r\n";
    return entity + "--" + boundary + "--";
}

Entity fileEntity(const QString &path, const QByteArray &disposition, const QString &contentId = {})
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw MailError(QStringLiteral("No se puede leer el archivo %1").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw MailError(QStringLiteral("No se puede leer el archivo %1").arg(path));

    const QString name = QFileInfo(path).fileName();
    const QByteArray type = QMimeDatabase().mimeTypeForFileNameAndData(name, bytes).name().toLatin1();
    Entity entity = "Content-Type: " + type + ";\r\n " + MimeEncoder::parameter("name", name) + "\r\n"
                    "Content-Transfer-Encoding: base64\r\n";
    if (!contentId.isEmpty())
        entity += "Content-ID: <" + contentId.toLatin1() + ">\r\n";
    entity += "Content-Disposition: " + disposition + ";\r\n " + MimeEncoder::parameter("filename", name) + "\r\n\r\n";
    return entity + MimeEncoder::base64Lines(bytes);
}

// Rewrites every local image source of the HTML to "cid:" + its content id and gives its inline parts.
QList<Entity> inlineImages(QString &html)
{
    QList<Entity> parts;
    const QStringList sources = ImageSourceExtractor::extract(html);
    for (qsizetype index = 0; index < sources.size(); ++index) {
        const QString &source = sources.at(index);
        if (!ImageSourceExtractor::isLocal(source))
            continue;
        const QString contentId = QTime::currentTime().toString(QStringLiteral("hhmmsszzz")) + QString::number(index);
        parts << fileEntity(ImageSourceExtractor::filePath(source), "inline", contentId);
        html.replace(source, QStringLiteral("cid:") + contentId, Qt::CaseInsensitive);
    }
    return parts;
}

Entity bodyEntity(const MailMessage &message)
{
    if (!message.isHtml)
        return textEntity("plain", message.body);
    QString html = message.body;
    const QList<Entity> images = inlineImages(html);
    Entity htmlPart = textEntity("html", html);
    if (!images.isEmpty())
        htmlPart = multipartEntity("related", QList<Entity>{htmlPart} + images, "type=\"text/html\"");
    // The plain alternative is the rewritten HTML text itself.
    return multipartEntity("alternative", {textEntity("plain", html), htmlPart});
}

QByteArray addressList(const QStringList &addresses)
{
    QList<QByteArray> encoded;
    for (const QString &address : addresses)
        encoded << address.toUtf8();
    return encoded.join(",\r\n ");
}

QByteArray dateHeader()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int offsetMinutes = now.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offsetMinutes) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offsetMinutes) % 60, 2, 10, QLatin1Char('0'));
    return QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() + zone.toLatin1();
}

QByteArray messageId(const QString &fromAddress)
{
    static const QRegularExpression domainPattern(QStringLiteral("@([A-Za-z0-9.-]+)$"));
    const QRegularExpressionMatch match = domainPattern.match(fromAddress);
    const QByteArray domain = match.hasMatch() ? match.captured(1).toLatin1() : QByteArray("localhost");
    return '<' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain + '>';
}

// The display name and the address, the address on a continuation line when the line would pass 76.
QByteArray fromField(const QString &name, const QString &address)
{
    if (name.trimmed().isEmpty())
        return address.toUtf8();
    const QByteArray displayName = MimeEncoder::displayName(name.trimmed());
    const QByteArray angleAddress = "<" + address.toUtf8() + ">";
    const qsizetype newline = displayName.lastIndexOf('\n');
    const qsizetype lineLength = newline < 0 ? qsizetype(qstrlen("From: ")) + displayName.size()
                                             : displayName.size() - newline - 1;
    return displayName + (lineLength + 1 + angleAddress.size() > 76 ? "\r\n " : " ") + angleAddress;
}

QByteArray headers(const MailMessage &message)
{
    const QString from = cleanAddress(message.fromAddress);
    const QStringList to = cleanAddresses(message.to);
    const QStringList cc = cleanAddresses(message.cc);

    QByteArray block = "Date: " + dateHeader() + "\r\n";
    block += "From: " + fromField(message.fromName, from) + "\r\n";
    if (!to.isEmpty())
        block += "To: " + addressList(to) + "\r\n";
    if (!cc.isEmpty())
        block += "Cc: " + addressList(cc) + "\r\n";
    block += "Subject: " + MimeEncoder::headerText(message.subject) + "\r\n";
    block += "Message-ID: " + messageId(from) + "\r\n";
    if (message.readReceipt && !from.isEmpty()) {
        block += "Disposition-Notification-To: <" + from.toUtf8() + ">\r\n";
        block += "Return-Receipt-To: <" + from.toUtf8() + ">\r\n";
    }
    if (message.highPriority)
        block += "X-Priority: 1\r\nImportance: High\r\n";
    return block + "MIME-Version: 1.0\r\n";
}

} // namespace

QByteArray MailMessageBuilder::build(const MailMessage &message)
{
    Entity content = bodyEntity(message);
    QList<Entity> parts{content};
    for (const QString &path : message.attachments) {
        if (!path.trimmed().isEmpty())
            parts << fileEntity(path, "attachment");
    }
    if (parts.size() > 1)
        content = multipartEntity("mixed", parts);
    return headers(message) + content + "\r\n";
}

QString MailMessageBuilder::envelopeSender(const MailMessage &message)
{
    return cleanAddress(message.fromAddress);
}

QStringList MailMessageBuilder::envelopeRecipients(const MailMessage &message)
{
    return cleanAddresses(message.to + message.cc + message.bcc);
}
