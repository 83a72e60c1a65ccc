/*
 * Sends signed requests to the blob service and turns their HTTP statuses into results. Each
 * public call builds the encoded resource path and an operation name for messages. Impl::send then
 * adds date and version headers, signs the request and hands it to one CurlSession, which every
 * call of the client reuses. A status meaning "not there" gives false, an unexpected one throws
 * CloudError with the service's message, and transport failures throw from the session.
 */
#include "BlobClient.h"

#include "CloudError.h"
#include "CurlSession.h"
#include "SharedKeySigner.h"
#include "StorageEndpoint.h"

#include <QUrl>

#include <algorithm>

namespace {

// Snapshots may be large: ten request limits in all, one without progress.
CurlSession::Limits blobLimits(const CloudSettings &settings)
{
    // Limits come from the request timeout, taken as at least 1 second. 60 gives a 10 s connect
    // limit, 600 s overall and 60 s without progress; 5 gives 5, 50 and 5.
    const long limit = qMax(1, settings.requestTimeoutSeconds);
    return {qMin(10L, limit), 10 * limit, limit};
}

// Each segment of the name percent-encoded, the "/" between them kept.
QByteArray blobResource(const QString &container, const QString &name)
{
    // The container is encoded whole, while the blob name keeps its slashes so virtual folders
    // stay in the path.
    return QUrl::toPercentEncoding(container) + '/' + QUrl::toPercentEncoding(name, "/");
}

QString blobOperation(const char *action, const QString &container, const QString &name)
{
    return QStringLiteral("%1 del blob %2/%3").arg(QLatin1String(action), container, name);
}

QString serviceMessage(const CurlSession::Response &response)
{
    // The message is the text of the first Message element of the error body, and 9 is the length
    // of its opening tag. Without that element the x-ms-error-code header is used instead.
    const qsizetype start = response.body.indexOf("<Message>");
    const qsizetype end = response.body.indexOf("</Message>");
    if (start < 0 || end < start)
        return QString::fromUtf8(response.header("x-ms-error-code"));
    const QString message = QString::fromUtf8(response.body.mid(start + 9, end - start - 9));
    return message.section(QLatin1Char('\n'), 0, 0).trimmed();   // without the request id and time lines
}

CloudError refusal(const CurlSession::Response &response, const QString &operation)
{
    return CloudError(QStringLiteral("El almacenamiento en la nube rechazó la petición (%1): %2 (HTTP %3)")
                          .arg(operation, serviceMessage(response))
                          .arg(response.status),
                      int(response.status));
}

} // namespace

struct BlobClient::Impl {
    Impl(const CloudSettings &settings, std::function<bool()> cancelled)
        : endpoint(settings.blobEndpoint), signer(settings.accountName, settings.accountKey),
          session(blobLimits(settings), std::move(cancelled))
    {
    }

    CurlSession::Response send(const QByteArray &verb, const QByteArray &resource, const SharedKeySigner::Pairs &query,
                               SharedKeySigner::Pairs headers, const QByteArray &body, const QString &operation)
    {
        for (auto &header : headers)
            header.second = header.second.trimmed();   // sent and signed alike
        // Date and version join the headers before signing, so the signature covers them.
        headers.emplaceBack("x-ms-date", SharedKeySigner::httpDate(QDateTime::currentDateTimeUtc()));
        headers.emplaceBack("x-ms-version", "2021-12-02");
        // The signer gets the body length, the endpoint's path for the resource and the query
        // pairs unencoded. The URL built below carries the same pairs percent-encoded.
        const QByteArray authorization =
            signer.blobAuthorization(verb, headers, body.size(), endpoint.path(resource), query);
        QList<QByteArray> lines;
        for (const auto &header : headers)
            lines.append(header.first + ": " + header.second);
        lines.append("Authorization: " + authorization);
        QList<QByteArray> parameters;
        for (const auto &parameter : query)
            parameters.append(QUrl::toPercentEncoding(parameter.first) + '='
                              + QUrl::toPercentEncoding(parameter.second));
        return session.perform(verb, endpoint.url(resource, parameters.join('&')), lines, body, operation);
    }

    StorageEndpoint endpoint;
    SharedKeySigner signer;
    CurlSession session;
};

BlobClient::BlobClient(const CloudSettings &settings, std::function<bool()> cancelled)
    : d(new Impl(settings, std::move(cancelled)))
{
}

BlobClient::~BlobClient()
{
    delete d;
}

bool BlobClient::putBlockBlob(const QString &container, const QString &name, const QByteArray &bytes,
                              const QList<QPair<QByteArray, QByteArray>> &headers)
{
    SharedKeySigner::Pairs all{{"x-ms-blob-type", "BlockBlob"}};
    // A caller's Content-Type, matched in any case, is kept; without one the body goes out as
    // application/octet-stream.
    const bool typed = std::any_of(headers.begin(), headers.end(), [](const auto &header) {
        return QByteArrayView(header.first).compare("Content-Type", Qt::CaseInsensitive) == 0;
    });
    if (!typed)
        all.emplaceBack("Content-Type", "application/octet-stream");
    all += headers;
    const CurlSession::Response response = d->send("PUT", blobResource(container, name), {}, all, bytes,
                                                   blobOperation("subida", container, name));
    // Only 201 counts as stored; any other HTTP answer gives false rather than an exception.
    return response.status == 201;
}

bool BlobClient::getBlob(const QString &container, const QString &name, QByteArray &bytes)
{
    const QString operation = blobOperation("descarga", container, name);
    CurlSession::Response response = d->send("GET", blobResource(container, name), {}, {}, {}, operation);
    // 404 is a normal answer meaning no such blob. Any other status but 200 raises, and on 200 the
    // body is moved out rather than copied.
    if (response.status == 404)
        return false;
    if (response.status != 200)
        throw refusal(response, operation);
    bytes = std::move(response.body);
    return true;
}

bool BlobClient::deleteBlob(const QString &container, const QString &name)
{
    const QString operation = blobOperation("borrado", container, name);
    const CurlSession::Response response = d->send("DELETE", blobResource(container, name), {}, {}, {}, operation);
    if (response.status == 404)
        return false;
    if (response.status != 202)
        throw refusal(response, operation);
    return true;
}

bool BlobClient::createContainer(const QString &container)
{
    const CurlSession::Response response =
        d->send("PUT", QUrl::toPercentEncoding(container), {{"restype", "container"}}, {}, {},
                QStringLiteral("creación del contenedor %1").arg(container));
    // 409 is taken as the container already existing; any other status gives false.
    return response.status == 201 || response.status == 409;
}
