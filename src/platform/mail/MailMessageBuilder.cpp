/*
 * Builds an RFC 5322 message from a MailMessage as raw byte entities. headers checks the sender
 * and every address list first, so a bad address fails before any file is read. bodyEntity then
 * nests the text parts, inline images and multipart containers. parts stops short of attachment
 * contents and gives each attachment its header block and size, so a caller can stream the file;
 * build reads the files itself and wraps everything in multipart/mixed. envelopeSender and
 * envelopeRecipients reuse the same checks for the envelope, and headerFields splits a finished
 * header block back into folded fields.
 */
#include "MailMessageBuilder.h"

#include "HtmlPlainText.h"
#include "ImageSourceExtractor.h"
#include "MailAddress.h"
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

// The address pieces of a list, blank ones skipped; throws MailError naming the first bad one.
QList<MailAddress> checkedAddresses(const QStringList &pieces)
{
    QList<MailAddress> addresses;
    for (const QString &piece : pieces) {
        if (piece.trimmed().isEmpty())
            continue;
        // Controls become blanks before parsing, so no CR or LF from a piece can reach a header
        // line as a line break.
        const MailAddress address = MailAddress::parse(MimeEncoder::withoutControls(piece));
        if (!address.isValid())
            throw MailError(QStringLiteral("La dirección de correo «%1» no es válida").arg(piece.trimmed()));
        addresses << address;
    }
    return addresses;
}

MailAddress checkedSender(const QString &address)
{
    const MailAddress sender = MailAddress::parse(MimeEncoder::withoutControls(address));
    // A sender with a display name is refused. The bare address is used for From, the envelope and
    // the Message-ID, and fromName supplies the name separately.
    if (!sender.isValid() || !sender.displayName().isEmpty())
        throw MailError(QStringLiteral("La dirección del remitente «%1» no es válida").arg(address.trimmed()));
    return sender;
}

Entity textEntity(const QByteArray &subtype, const QString &text)
{
    // The text is UTF-8 quoted-printable, so the part stays 7-bit whatever the body holds.
    return "Content-Type: text/" + subtype + "; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
        + MimeEncoder::quotedPrintable(text);
}

Entity multipartEntity(const QByteArray &subtype, const QList<Entity> &parts, const QByteArray &extraParameter = {})
{
    // "=_" never occurs in quoted-printable or Base64 text, so the boundary cannot clash with a part.
    const QByteArray boundary = "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    // The extra parameter and the boundary go on folded continuation lines. For example, parts A
    // and B give "--b" CR LF A CR LF "--b" CR LF B CR LF "--b--".
    Entity entity = "Content-Type: multipart/" + subtype + ";";
    if (!extraParameter.isEmpty())
        entity += "\r\n " + extraParameter + ";";
    entity += "\r\n boundary=\"" + boundary + "\"\r\n\r\n";
    for (const Entity &part : parts)
        entity += "--" + boundary + "\r\n" + part + "\r\n";
    // There is no line end after the closing delimiter; whoever embeds the entity adds it.
    return entity + "--" + boundary + "--";
}

QFileInfo readableFile(const QString &path)
{
    const QFileInfo info(path);
    // isFile also rejects directories, so a folder path fails here with the same message as an
    // unreadable file.
    if (!info.isFile() || !info.isReadable())
        throw MailError(QStringLiteral("No se puede leer el archivo %1").arg(path));
    return info;
}

// The header block of a file part (its content: the file in Base64).
QByteArray fileHeaders(const QString &path, const QByteArray &disposition, const QString &contentId = {})
{
    const QString name = readableFile(path).fileName();
    // Uses QMimeDatabase's default matching; a file it cannot type gets the database's fallback
    // type.
    const QByteArray type = QMimeDatabase().mimeTypeForFile(path).name().toLatin1();
    QByteArray headers = "Content-Type: " + type + ";\r\n " + MimeEncoder::parameter("name", name) + "\r\n"
                         "Content-Transfer-Encoding: base64\r\n";
    if (!contentId.isEmpty())
        headers += "Content-ID: <" + contentId.toLatin1() + ">\r\n";
    // There is no trailing CR LF. fileEntity, or whoever streams an attachment, adds the blank
    // line before the Base64 content.
    return headers + "Content-Disposition: " + disposition + ";\r\n " + MimeEncoder::parameter("filename", name);
}

Entity fileEntity(const QString &path, const QByteArray &headers)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MailError(QStringLiteral("No se puede leer el archivo %1").arg(path));
    const QByteArray bytes = file.readAll();
    // readAll gives no failure of its own, so the device error is checked afterwards; without
    // this, a partly read file would go out truncated.
    if (file.error() != QFileDevice::NoError)
        throw MailError(QStringLiteral("No se puede leer el archivo %1").arg(path));
    return headers + "\r\n\r\n" + MimeEncoder::base64Lines(bytes);
}

// Only an image goes inline: a source naming any other file (a key, a document) is not read into the mail.
void checkImage(const QString &path)
{
    readableFile(path);
    // MatchContent looks at the bytes, so a non-image file renamed to .png is still refused.
    if (!QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).name().startsWith(QLatin1String("image/")))
        throw MailError(QStringLiteral("El archivo %1 no es una imagen: no se puede incluir en el correo").arg(path));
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
        // The id is the time of day plus the source index. For example, 14:03:07.125 with index 2
        // gives "1403071252". The time has a fixed 9 digits, so different indexes always give
        // different ids.
        const QString contentId = QTime::currentTime().toString(QStringLiteral("hhmmsszzz")) + QString::number(index);
        const QString path = ImageSourceExtractor::filePath(source);
        // A failing source throws before its file is read, which stops the whole build.
        checkImage(path);
        parts << fileEntity(path, fileHeaders(path, "inline", contentId));
        // Every occurrence of the source text in the HTML, in any case, becomes the cid:
        // reference.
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
    // The plain alternative is made from the original body, before the cid rewriting. Alternatives
    // go from plainest to richest, so text/plain comes first.
    return multipartEntity("alternative", {textEntity("plain", HtmlPlainText::from(message.body)), htmlPart});
}

QByteArray dateHeader()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The offset is in seconds. For example, -18000 s gives -300 minutes and the zone "-0500";
    // 19800 s gives "+0530".
    const int offsetMinutes = now.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offsetMinutes) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offsetMinutes) % 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps English day and month names whatever the user's locale is.
    return QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() + zone.toLatin1();
}

QByteArray messageId(const QString &fromAddress)
{
    static const QRegularExpression domainPattern(QStringLiteral("@([A-Za-z0-9.-]+)$"));
    const QRegularExpressionMatch match = domainPattern.match(fromAddress);
    // The domain is taken from the end of the address; localhost is used when no domain matches.
    const QByteArray domain = match.hasMatch() ? match.captured(1).toLatin1() : QByteArray("localhost");
    return '<' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain + '>';
}

// The display name and the address, the address on a continuation line when the line would pass 76
// (counted after the longest field name that carries addresses, "From: ").
QByteArray addressText(const QString &name, const QString &address)
{
    if (name.trimmed().isEmpty())
        return address.toUtf8();
    const QByteArray displayName = MimeEncoder::displayName(name.trimmed());
    const QByteArray angleAddress = "<" + address.toUtf8() + ">";
    const qsizetype newline = displayName.lastIndexOf('\n');
    // For a one-line name the count includes "From: ". After a fold, the count runs from the last
    // newline and includes the continuation's leading blank.
    const qsizetype lineLength = newline < 0 ? qsizetype(qstrlen("From: ")) + displayName.size()
                                             : displayName.size() - newline - 1;
    return displayName + (lineLength + 1 + angleAddress.size() > 76 ? "\r\n " : " ") + angleAddress;
}

QByteArray addressList(const QList<MailAddress> &addresses)
{
    QList<QByteArray> texts;
    for (const MailAddress &address : addresses)
        texts << addressText(address.displayName(), address.address());
    // Each further address starts a continuation line after its comma.
    return texts.join(",\r\n ");
}

QByteArray headers(const MailMessage &message)
{
    const QString from = checkedSender(message.fromAddress).address();
    const QList<MailAddress> to = checkedAddresses(message.to);
    const QList<MailAddress> cc = checkedAddresses(message.cc);
    // BCC is checked only so that a bad address fails here; its addresses never go into a header.
    checkedAddresses(message.bcc);

    QByteArray block = "Date: " + dateHeader() + "\r\n";
    block += "From: " + addressText(message.fromName, from) + "\r\n";
    if (!to.isEmpty())
        block += "To: " + addressList(to) + "\r\n";
    if (!cc.isEmpty())
        block += "Cc: " + addressList(cc) + "\r\n";
    block += "Subject: " + MimeEncoder::headerText(message.subject) + "\r\n";
    block += "Message-ID: " + messageId(from) + "\r\n";
    if (message.readReceipt) {
        // The receipt headers use the checked envelope form of the sender, not the raw text.
        block += "Disposition-Notification-To: <" + from.toUtf8() + ">\r\n";
        block += "Return-Receipt-To: <" + from.toUtf8() + ">\r\n";
    }
    if (message.highPriority)
        block += "X-Priority: 1\r\nImportance: High\r\n";
    // There is no line end here. The one CR LF that build adds makes the body entity's own
    // Content-Type lines continue this block as the top-level MIME headers.
    return block + "MIME-Version: 1.0";
}

} // namespace

MailMessageBuilder::Parts MailMessageBuilder::parts(const MailMessage &message)
{
    Parts parts;
    parts.headers = headers(message);
    for (const QString &path : message.attachments) {
        // Blank paths are skipped. fileHeaders throws for an unreadable file before the body is
        // built, and size is the raw file size, not its Base64 length.
        if (!path.trimmed().isEmpty())
            parts.attachments.append({path, fileHeaders(path, "attachment"), QFileInfo(path).size()});
    }
    parts.body = bodyEntity(message);
    return parts;
}

QByteArray MailMessageBuilder::build(const MailMessage &message)
{
    const Parts cut = parts(message);
    // Without attachments the body entity follows the headers directly, with no multipart/mixed
    // wrapper.
    if (cut.attachments.isEmpty())
        return cut.headers + "\r\n" + cut.body + "\r\n";
    QList<Entity> entities{cut.body};
    for (const Parts::Attachment &attachment : cut.attachments)
        entities << fileEntity(attachment.path, attachment.headers);
    return cut.headers + "\r\n" + multipartEntity("mixed", entities) + "\r\n";
}

QString MailMessageBuilder::envelopeSender(const MailMessage &message)
{
    return checkedSender(message.fromAddress).address();
}

QStringList MailMessageBuilder::envelopeRecipients(const MailMessage &message)
{
    QStringList recipients;
    // The lists are concatenated in To, CC, BCC order and checked again; repeated addresses stay
    // repeated.
    for (const MailAddress &address : checkedAddresses(message.to + message.cc + message.bcc))
        recipients << address.address();
    return recipients;
}

QList<QByteArray> MailMessageBuilder::headerFields(const QByteArray &block)
{
    QList<QByteArray> fields;
    for (const QByteArray &line : block.split('\n')) {
        // Splitting on LF and dropping a trailing CR accepts blocks with either line end.
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        // A line starting with a blank or tab is folded back into the previous field, with its CR
        // LF restored. Such a line with no field before it becomes a field of its own, and empty
        // lines are dropped.
        if (!fields.isEmpty() && (text.startsWith(' ') || text.startsWith('\t')))
            fields.last() += "\r\n" + text;
        else if (!text.isEmpty())
            fields << text;
    }
    return fields;
}
