/*
 * Delivers one MailMessage over SMTP through a single blocking libcurl easy transfer. send takes
 * the header block, body and attachment list from MailMessageBuilder, builds the server URL and
 * envelope, and then sends the mail in one of two ways: without attachments, the whole message is
 * uploaded from memory through readUpload; with attachments, curl gets a MIME tree that reads and
 * Base64-encodes each file while sending. A debug callback records the last recipient offered and
 * the last 4xx or 5xx reply in an Exchange. sendFailure combines that record with curl's result
 * code to choose a Spanish error message. The total time limit grows with an estimate of the bytes
 * sent.
 */
#include "SmtpSender.h"

#include "MailError.h"
#include "MailMessageBuilder.h"

#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>
#include <sys/socket.h>

#include <memory>
#include <utility>

namespace {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using CurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;
using CurlMime = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;

// Read state for readUpload: the complete message, and how many of its bytes curl has already
// taken.
struct Upload {
    QByteArray bytes;
    qsizetype offset = 0;
};

// Copies at most size times count bytes from the current offset and moves the offset forward. Once
// the offset reaches the end it returns 0, which tells curl the upload is over. For a 100-byte
// message and a 64-byte buffer, the calls return 64, then 36, then 0.
size_t readUpload(char *buffer, size_t size, size_t count, void *userData)
{
    auto *upload = static_cast<Upload *>(userData);
    const qsizetype length = qMin<qsizetype>(qsizetype(size * count), upload->bytes.size() - upload->offset);
    memcpy(buffer, upload->bytes.constData() + upload->offset, size_t(length));
    upload->offset += length;
    return size_t(length);
}

// What the failure messages need from the exchange: the last recipient offered and the last refusal
// (a 4xx or 5xx reply). Nothing else is kept; the login lines are never looked at.
struct Exchange {
    QString lastRecipient;
    QString lastRefusal;
};

// Curl reports the SMTP commands it sends as CURLINFO_HEADER_OUT and the server's replies as
// CURLINFO_HEADER_IN. A later match overwrites an earlier one, so after a failure the fields hold
// the latest recipient and the latest refusal. Returning 0 is what curl expects from a debug
// callback.
int watchExchange(CURL *, curl_infotype type, char *data, size_t size, void *userData)
{
    if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)
        return 0; // the mail's own bytes
    auto *exchange = static_cast<Exchange *>(userData);
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    if (type == CURLINFO_HEADER_OUT && line.startsWith("RCPT TO:"))
        exchange->lastRecipient = QString::fromUtf8(line.mid(8)).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    else if (type == CURLINFO_HEADER_IN && (line.startsWith('4') || line.startsWith('5')))
        exchange->lastRefusal = QString::fromUtf8(line);
    return 0;
}

// The system's CA bundle followed by the extra certificates (CURLOPT_CAINFO alone would replace the store).
QByteArray trustedCertificates(CURL *curl, const QString &extraCaFile)
{
    // Starts from the CA file curl would use by default. When curl reports none, or the file
    // cannot be read, only the extra certificates are trusted. The added newline keeps the last
    // system certificate's end line apart from the first extra certificate.
    QByteArray bundle;
    char *systemBundle = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &systemBundle) == CURLE_OK && systemBundle) {
        QFile file(QFile::decodeName(systemBundle));
        if (file.open(QIODevice::ReadOnly))
            bundle = file.readAll() + '\n';
    }
    // A missing or unreadable extra file throws here, before any connection is opened.
    QFile extra(extraCaFile);
    if (!QFileInfo(extraCaFile).isFile() || !extra.open(QIODevice::ReadOnly))
        throw MailError(QStringLiteral("No se puede leer el archivo %1").arg(extraCaFile));
    return bundle + extra.readAll();
}

// True for the curl codes that come from TLS negotiation, certificate checks or TLS setup, so
// sendFailure can report all of them as a secure-connection problem.
bool isTlsFailure(CURLcode code)
{
    switch (code) {
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return true;
    default:
        return false;
    }
}

// The checks run in a fixed order. First come the codes that say exactly what happened: no
// connection, timeout, refused login. Then a 530 reply, then the TLS codes, then the command named
// at the start of curl's error text, then any recorded refusal, and last curl's own text. So a 530
// wins over a TLS code, and a generic refusal is reported only when nothing more specific matched.
MailError sendFailure(CURLcode code, const QString &detail, const Exchange &exchange, const SmtpAccount &account)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return MailError(QStringLiteral("No se pudo conectar con el servidor de correo %1:%2 (%3)")
                             .arg(account.host).arg(account.port).arg(detail));
    case CURLE_OPERATION_TIMEDOUT:
        return MailError(QStringLiteral("El servidor de correo %1:%2 no respondió a tiempo (%3)")
                             .arg(account.host).arg(account.port).arg(detail));
    case CURLE_LOGIN_DENIED:
        return MailError(QStringLiteral("Autenticación fallida: el servidor de correo rechazó el usuario o la contraseña (%1)")
                             .arg(exchange.lastRefusal));
    default:
        break;
    }
    // 530: the server wants something before it takes a mail, a secure connection or a login.
    if (exchange.lastRefusal.startsWith(QLatin1String("530"))) {
        // A 530 reply that mentions TLS, such as "530 Must issue a STARTTLS command first", points
        // the user at the security setting; any other 530 points at the login.
        if (exchange.lastRefusal.contains(QLatin1String("TLS"), Qt::CaseInsensitive))
            return MailError(QStringLiteral("El servidor de correo %1:%2 exige una conexión segura (TLS): elija TLS en la "
                                            "configuración del correo (%3)")
                                 .arg(account.host).arg(account.port).arg(exchange.lastRefusal));
        return MailError(QStringLiteral("El servidor de correo %1:%2 exige iniciar sesión: indique el usuario y la contraseña (%3)")
                             .arg(account.host).arg(account.port).arg(exchange.lastRefusal));
    }
    if (isTlsFailure(code))
        return MailError(QStringLiteral("Fallo en la conexión segura (TLS) con el servidor de correo: %1").arg(detail));
    // The recipient named is the last RCPT TO that watchExchange saw, which is the one in flight
    // when curl stopped.
    if (detail.startsWith(QLatin1String("RCPT")))
        return MailError(QStringLiteral("El servidor rechazó el destinatario %1 (%2)")
                             .arg(exchange.lastRecipient, exchange.lastRefusal));
    if (detail.startsWith(QLatin1String("MAIL")))
        return MailError(QStringLiteral("El servidor rechazó el remitente (%1)").arg(exchange.lastRefusal));
    if (!exchange.lastRefusal.isEmpty())
        return MailError(QStringLiteral("El servidor de correo rechazó el mensaje (%1)").arg(exchange.lastRefusal));
    return MailError(QStringLiteral("Error al enviar el correo: %1").arg(detail));
}

// A curl list of the fields of a header block.
curl_slist *headerList(const QByteArray &block)
{
    // The caller owns the returned list; streamedMessage hands it to curl_mime_headers with
    // ownership, so the MIME part frees it.
    curl_slist *list = nullptr;
    for (const QByteArray &field : MailMessageBuilder::headerFields(block))
        list = curl_slist_append(list, field.constData());
    return list;
}

// The mail as a multipart/mixed of the body and the attachments, each attachment read from its file
// and encoded while curl sends it. The message's own header fields go in through CURLOPT_HTTPHEADER.
CurlMime streamedMessage(CURL *handle, const MailMessageBuilder::Parts &parts)
{
    CurlMime mime(curl_mime_init(handle), &curl_mime_free);
    curl_mimepart *body = curl_mime_addpart(mime.get());
    // The body part is split at its first empty line. The fields before it become the part's
    // headers, and the bytes after the four separator bytes become its content.
    const qsizetype blank = parts.body.indexOf("\r\n\r\n");
    QByteArray bodyHeaders = parts.body.left(blank);
    // Without it curl would call the body 8bit; every byte of it is ASCII.
    if (!bodyHeaders.contains("Content-Transfer-Encoding:"))
        bodyHeaders += "\r\nContent-Transfer-Encoding: 7bit";
    curl_mime_headers(body, headerList(bodyHeaders), 1);
    const QByteArray content = parts.body.mid(blank + 4);
    // curl_mime_data copies the bytes, so the local content may go out of scope before the
    // transfer.
    curl_mime_data(body, content.constData(), size_t(content.size()));
    for (const MailMessageBuilder::Parts::Attachment &attachment : parts.attachments) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        // A path curl refuses throws here, before connecting; the file's bytes themselves are read
        // only during the transfer.
        if (curl_mime_filedata(part, QFile::encodeName(attachment.path).constData()) != CURLE_OK)
            throw MailError(QStringLiteral("No se puede leer el archivo %1").arg(attachment.path));
        // The part's name and disposition come from its own headers, encoded for any file name.
        curl_mime_filename(part, nullptr);
        // The encoder works while curl reads the file, so no encoded copy of an attachment is ever
        // built in memory.
        curl_mime_encoder(part, "base64");
        curl_mime_headers(part, headerList(attachment.headers), 1);
    }
    return mime;
}

// The port is checked by hand first, so 0 or 70000 throws without reaching curl's URL API. The
// host is set as its own part, trimmed, so an invalid name is refused here rather than at connect
// time. ImplicitTls gets smtps; StartTls and None both get smtp, and the TLS upgrade comes later
// from CURLOPT_USE_SSL.
CurlUrl serverUrl(const SmtpAccount &account)
{
    CurlUrl url(curl_url(), &curl_url_cleanup);
    const char *scheme = account.security == SmtpAccount::Security::ImplicitTls ? "smtps" : "smtp";
    if (account.port < 1 || account.port > 65535
        || curl_url_set(url.get(), CURLUPART_SCHEME, scheme, 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_HOST, account.host.trimmed().toUtf8().constData(), 0) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(account.port).constData(), 0) != CURLUE_OK)
        throw MailError(QStringLiteral("Servidor de correo no válido: %1:%2").arg(account.host).arg(account.port));
    return url;
}

} // namespace

SmtpSender::SmtpSender(SmtpAccount account, std::chrono::milliseconds timeLimit)
    : m_account(std::move(account)), m_timeLimit(timeLimit)
{
}

// Everything that can fail locally is checked before curl_easy_perform opens the connection:
// recipients, URL, certificate file and attachment paths. Curl refers by address to url,
// recipientList, certificates, upload, headers, mime, errorText and exchange, so each of these is
// a local that lives until the function returns.
void SmtpSender::send(const MailMessage &message) const
{
    const MailMessageBuilder::Parts parts = MailMessageBuilder::parts(message);
    const QStringList recipients = MailMessageBuilder::envelopeRecipients(message);
    // Throws before any curl handle is created.
    if (recipients.isEmpty())
        throw MailError(QStringLiteral("El correo no tiene destinatarios"));

    CurlHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw MailError(QStringLiteral("No se pudo iniciar el cliente de correo"));
    CURL *handle = curl.get();
    const CurlUrl url = serverUrl(m_account);

    CurlList recipientList(nullptr, &curl_slist_free_all);
    for (const QString &recipient : recipients)
        recipientList.reset(curl_slist_append(recipientList.release(), recipient.toUtf8().constData()));

    // The extra certificates matter only where a certificate is checked.
    QByteArray certificates;
    // With Security::None no certificate is checked, so the extra file is not even read.
    if (!m_account.extraCaFile.isEmpty() && m_account.security != SmtpAccount::Security::None) {
        certificates = trustedCertificates(handle, m_account.extraCaFile);
        // CURL_BLOB_NOCOPY makes curl read the certificates in place. That is why certificates is
        // declared outside the block: it must outlive curl_easy_perform.
        curl_blob blob{certificates.data(), size_t(certificates.size()), CURL_BLOB_NOCOPY};
        curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    }

    // A mail without attachments goes out from memory; one with attachments streams them from their files.
    Upload upload;
    CurlList headers(nullptr, &curl_slist_free_all);
    CurlMime mime(nullptr, &curl_mime_free);
    // Estimate of the bytes sent, used only for the time limit; attachments are added below at
    // their encoded size.
    qint64 size = parts.headers.size() + parts.body.size();
    if (parts.attachments.isEmpty()) {
        // The CR LF between the header block and the body makes the empty line that ends the
        // headers; the final CR LF ends the last body line.
        upload.bytes = parts.headers + "\r\n" + parts.body + "\r\n";
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, readUpload);
        curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
        curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.bytes.size()));
    } else {
        headers.reset(headerList(parts.headers));
        mime = streamedMessage(handle, parts);
        for (const MailMessageBuilder::Parts::Attachment &attachment : parts.attachments)
            size += attachment.size * 4 / 3; // Base64
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
    }

    char errorText[CURL_ERROR_SIZE] = {};
    Exchange exchange;
    curl_easy_setopt(handle, CURLOPT_CURLU, url.get());
    // Limits the handle to the two SMTP schemes, so the URL can only run SMTP.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail, rather than go on in plain text, when TLS cannot be
    // set up. On an smtp URL that means STARTTLS, which is how StartTls differs from None.
    curl_easy_setopt(handle, CURLOPT_USE_SSL,
                     m_account.security == SmtpAccount::Security::None ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_account.user.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, m_account.user.toUtf8().constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, m_account.password.toUtf8().constData());
    }
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, MailMessageBuilder::envelopeSender(message).toUtf8().constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipientList.get());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, watchExchange);
    curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &exchange);
    // Curl calls the debug callback only in verbose mode; with a callback set, nothing is printed.
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    // Keeps curl from using signals for timeouts and name lookups, which matters when send runs
    // off the main thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
    // Apart from the total limit, the transfer stops after 60 seconds at under one byte per
    // second.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
    const long limit = MailTimeLimit::milliseconds(m_timeLimit, size);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limit);
    // Without it the wait for the reply to the final "." and to QUIT would be curl's own two minutes.
    curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, (limit + 999) / 1000);

    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        // The failed connection stays in curl's pool, whose cleanup would send QUIT and wait again for a
        // server that may have stopped answering: cut it.
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(handle, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
            shutdown(socket, SHUT_RDWR);
        // Prefers curl's detailed error buffer and falls back to the generic text for the code
        // when the buffer stayed empty.
        const QString detail = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(code));
        throw sendFailure(code, detail, exchange, m_account);
    }
}
