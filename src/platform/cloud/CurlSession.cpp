/*
 * Wraps one libcurl easy handle. perform resets its options, sets headers, limits, callbacks and
 * method for one request, runs it synchronously and collects status, headers and body into a
 * Response. The callbacks write into that Response and ask the session's cancel check. A failure
 * without an HTTP answer becomes CloudError, while every HTTP status is returned for the caller to
 * judge.
 */
#include "CurlSession.h"

#include "CloudError.h"

#include <curl/curl.h>

#include <mutex>

namespace {

size_t appendBody(char *data, size_t size, size_t count, void *target)
{
    // Returning the full count tells curl all bytes were taken; a smaller number would make it
    // abort the transfer.
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

size_t appendHeader(char *data, size_t size, size_t count, void *target)
{
    auto *headers = static_cast<QList<QPair<QByteArray, QByteArray>> *>(target);
    const QByteArrayView line = QByteArrayView(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        headers->clear();   // a new answer starts (after "100 Continue" or similar)
    } else {
        const qsizetype colon = line.indexOf(':');
        // Lines without a name before a colon, such as the blank line ending the headers, are
        // dropped.
        if (colon > 0)
            headers->append({line.first(colon).trimmed().toByteArray(),
                             line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return size * count;
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    // Global setup runs once per process, before any handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int checkCancel(void *cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return makes curl stop the transfer with CURLE_ABORTED_BY_CALLBACK, which perform
    // reports as a cancellation.
    return (*static_cast<const CurlSession::CancelCheck *>(cancelled))() ? 1 : 0;
}

bool hasHeader(const QList<QByteArray> &headers, QByteArrayView name)
{
    for (const QByteArray &header : headers) {
        // The name must be followed directly by ':', so a longer name that merely starts the same
        // does not match.
        if (header.size() > name.size() && header.at(name.size()) == ':'
            && QByteArrayView(header).first(name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray CurlSession::Response::header(QByteArrayView name) const
{
    for (const auto &header : headers) {
        if (QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

CurlSession::CurlSession(const Limits &limits, CancelCheck cancelled)
    : m_limits(limits), m_cancelled(std::move(cancelled))
{
    initialiseCurlOnce();
    // A failed init leaves m_curl null, and perform then throws instead of using it.
    m_curl = curl_easy_init();
}

CurlSession::~CurlSession()
{
    curl_easy_cleanup(m_curl);
}

CurlSession::Response CurlSession::perform(const QByteArray &method, const QByteArray &url,
                                           const QList<QByteArray> &headers, const QByteArray &body,
                                           const QString &operation)
{
    if (!m_curl)
        throw CloudError(
            QStringLiteral("No se pudo iniciar la conexión con el almacenamiento en la nube (%1)").arg(operation));

    curl_easy_reset(m_curl);   // keeps the open connections
    char errorText[CURL_ERROR_SIZE] = {};
    Response response;

    curl_slist *headerList = nullptr;
    for (const QByteArray &header : headers)
        headerList = curl_slist_append(headerList, header.constData());
    // An empty Expect header keeps curl from waiting for "100 Continue" before sending a body.
    headerList = curl_slist_append(headerList, "Expect:");
    const bool sendsBody = method != "GET" && method != "DELETE";
    if (sendsBody && !hasHeader(headers, "Content-Type"))
        headerList = curl_slist_append(headerList, "Content-Type:");   // curl would add a form type

    curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headerList);
    // Timeouts work without signals, which curl needs when handles are used from several threads.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, m_limits.connectSeconds);
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, m_limits.totalSeconds);
    // A transfer slower than 1 byte a second for stallSeconds counts as stalled and ends with a
    // timeout.
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, m_limits.stallSeconds);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &response.headers);
    if (m_cancelled) {
        curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, &m_cancelled);
    }
    if (method == "GET") {
        curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
    } else if (method == "DELETE") {
        curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, "DELETE");
    } else {
        // The size is given explicitly so bodies containing zero bytes are sent whole. curl reads
        // this buffer in place, and it lives until perform returns.
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        if (method != "POST")
            curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    const CURLcode code = curl_easy_perform(m_curl);
    // The error buffer is a local array and the header list is freed next, so both are unset on
    // the handle before the function returns.
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headerList);
    if (code != CURLE_OK) {
        // Once any of the request went out, the service may have received and acted on it.
        long sent = 0;
        curl_easy_getinfo(m_curl, CURLINFO_REQUEST_SIZE, &sent);
        // E.g. a failed connect has sent 0 bytes, so answerLost is false. A timeout while waiting
        // for the answer comes after the request went out, so it is true.
        const bool answerLost = sent > 0;
        if (code == CURLE_ABORTED_BY_CALLBACK)
            throw CloudError(QStringLiteral("Operación cancelada (%1)").arg(operation), 0, answerLost);
        if (code == CURLE_OPERATION_TIMEDOUT)
            throw CloudError(QStringLiteral("El almacenamiento en la nube no respondió a tiempo (%1)").arg(operation), 0,
                             answerLost);
        const QString reason = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
        throw CloudError(
            QStringLiteral("No se pudo conectar con el almacenamiento en la nube (%1: %2)").arg(operation, reason), 0,
            answerLost);
    }
    // Any status, 404 or 500 as well, reaches the caller here.
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}
