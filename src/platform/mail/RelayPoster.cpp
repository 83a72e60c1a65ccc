/*
 * Posts one mail to an HTTP relay as a multipart form through libcurl. To, CC, BCC and the subject
 * go as UTF-8 fields, and the body goes Base64-encoded under a field named after whether it looks
 * like HTML. The overall timeout grows with the encoded body size. The relay's reply text is
 * collected and returned whatever its HTTP status. Transport failures become MailError, with the
 * wording chosen by the curl code.
 */
#include "RelayPoster.h"

#include "MailError.h"
#include "MailMessage.h"
#include "MimeEncoder.h"

#include <curl/curl.h>

#include <memory>
#include <utility>

namespace {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlMime = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

size_t collectAnswer(char *data, size_t size, size_t count, void *userData)
{
    // The callback must report every byte as handled; a smaller count would make curl abort the
    // transfer.
    static_cast<QByteArray *>(userData)->append(data, qsizetype(size * count));
    return size * count;
}

void addField(curl_mime *form, const char *name, const QByteArray &value)
{
    curl_mimepart *part = curl_mime_addpart(form);
    curl_mime_name(part, name);
    // curl_mime_data copies the bytes, so the temporary arrays passed in may go away before the
    // post.
    curl_mime_data(part, value.constData(), size_t(value.size()));
}

} // namespace

RelayPoster::RelayPoster(QString url, std::chrono::milliseconds timeLimit)
    : m_url(std::move(url)), m_timeLimit(timeLimit)
{
}

QString RelayPoster::post(const QString &to, const QString &cc, const QString &bcc, const QString &subject,
                          const QString &body) const
{
    if (m_url.trimmed().isEmpty())
        throw MailError(QStringLiteral("No hay dirección del servicio de correo"));
    CurlHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw MailError(QStringLiteral("No se pudo iniciar el cliente de correo"));
    CURL *handle = curl.get();

    CurlMime form(curl_mime_init(handle), &curl_mime_free);
    addField(form.get(), "Para", to.toUtf8());
    addField(form.get(), "CC", cc.toUtf8());
    addField(form.get(), "BCC", bcc.toUtf8());
    addField(form.get(), "Asunto", subject.toUtf8());
    const QByteArray encodedBody = MimeEncoder::base64Lines(body.toUtf8());
    // The field name tells the relay how to read the body.
    addField(form.get(), MailMessage::looksLikeHtml(body) ? "Html" : "Texto", encodedBody);

    // No "Expect: 100-continue" round trip.
    CurlList headers(curl_slist_append(nullptr, "Expect:"), &curl_slist_free_all);
    QByteArray answer;
    char errorText[CURL_ERROR_SIZE] = {};
    // libcurl copies option strings, so the temporary UTF-8 buffer may go away after this call.
    curl_easy_setopt(handle, CURLOPT_URL, m_url.trimmed().toUtf8().constData());
    // Only HTTP and HTTPS are allowed, so the configured URL cannot select another curl protocol.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectAnswer);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    // NOSIGNAL keeps curl's timeouts from using signals, which matters when posting from a thread
    // other than the main one.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The transfer is dropped when it moves less than 1 byte per second for 60 seconds.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
    // For example, the default 60000 ms and a 327680-byte body give 60000 + 10000 = 70000 ms.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, MailTimeLimit::milliseconds(m_timeLimit, encodedBody.size()));

    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        // The error buffer's detailed text is preferred, with the generic text for the code as
        // fallback.
        const QString detail = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(code));
        if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT)
            throw MailError(QStringLiteral("No se pudo conectar con el servicio de correo (%1)").arg(detail));
        if (code == CURLE_OPERATION_TIMEDOUT)
            throw MailError(QStringLiteral("El servicio de correo no respondió a tiempo (%1)").arg(detail));
        throw MailError(QStringLiteral("Error en la comunicación con el servicio de correo: %1").arg(detail));
    }
    return QString::fromUtf8(answer);
}
