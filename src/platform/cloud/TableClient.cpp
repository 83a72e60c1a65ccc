/*
 * Runs table-service operations as single signed HTTP requests. Impl::send stamps the current
 * date, builds the OData headers and the SharedKey Authorization over verb, content type, date and
 * the endpoint's signed path, then hands the request to CurlSession. Queries throw CloudError on
 * any status other than 200 and parse the body with EntityJsonReader. Row writes return a
 * WriteAnswer built from the status and either the ETag or the service's error message instead of
 * throwing. The bool helpers reduce these to accepted or not.
 */
#include "TableClient.h"

#include "CloudError.h"
#include "CurlSession.h"
#include "EntityJsonReader.h"
#include "EntityJsonWriter.h"
#include "EntityTag.h"
#include "SharedKeySigner.h"
#include "StorageEndpoint.h"
#include "TableFilter.h"
#include "TableProperty.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

CurlSession::Limits tableLimits(const CloudSettings &settings)
{
    // The request limit is at least 1 second, and the first limit is that value capped at 10; a
    // limit of 30 gives {10, 30, 30}.
    const long limit = qMax(1, settings.requestTimeoutSeconds);
    return {qMin(10L, limit), limit, limit};
}

QByteArray tableName(const QString &table)
{
    // Tables are always addressed in upper case, matching the name createTable stores.
    return QUrl::toPercentEncoding(table.toUpper());
}

// Key inside an entity path: quotes doubled, then percent-encoded.
QByteArray keyLiteral(const QString &key)
{
    // For example, O'Brien becomes O''Brien and then O%27%27Brien.
    QString doubled = key;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QUrl::toPercentEncoding(doubled);
}

QString serviceMessage(const CurlSession::Response &response)
{
    // Looks for odata.error.message.value, then odata.error.code, then the x-ms-error-code header.
    // A body that is not JSON yields an empty object and falls through to the header.
    const QJsonObject error =
        QJsonDocument::fromJson(response.body).object().value(QLatin1String("odata.error")).toObject();
    QString message = error.value(QLatin1String("message")).toObject().value(QLatin1String("value")).toString();
    if (message.isEmpty())
        message = error.value(QLatin1String("code")).toString();
    if (message.isEmpty())
        message = QString::fromUtf8(response.header("x-ms-error-code"));
    return message.section(QLatin1Char('\n'), 0, 0).trimmed();   // without the request id and time lines
}

bool isSuccess(const CurlSession::Response &response)
{
    return response.status >= 200 && response.status < 300;
}

TableClient::WriteAnswer writeAnswer(const CurlSession::Response &response)
{
    TableClient::WriteAnswer answer;
    answer.status = response.status;
    if (isSuccess(response))
        answer.timestamp = EntityTag::timestampOf(response.header("ETag"));
    else
        answer.reason = serviceMessage(response);
    return answer;
}

} // namespace

struct TableClient::Impl {
    Impl(const CloudSettings &settings, std::function<bool()> cancelled)
        : endpoint(settings.tableEndpoint), signer(settings.accountName, settings.accountKey),
          session(tableLimits(settings), std::move(cancelled))
    {
    }

    CurlSession::Response send(const QByteArray &verb, const QByteArray &resource, const QByteArray &query,
                               const QByteArray &body, const QString &operation,
                               const QList<QByteArray> &extraHeaders = {})
    {
        const QByteArray date = SharedKeySigner::httpDate(QDateTime::currentDateTimeUtc());
        // GET carries no body, so it signs an empty content type; the Content-Type header is added
        // below only when one was signed.
        const QByteArray contentType = verb == "GET" ? QByteArray() : QByteArrayLiteral("application/json");
        QList<QByteArray> headers{
            "x-ms-date: " + date,
            "x-ms-version: 2021-12-02",
            "Accept: application/json;odata=minimalmetadata",
            "DataServiceVersion: 3.0",
            "MaxDataServiceVersion: 3.0;NetFx",
            "Authorization: " + signer.tableAuthorization(verb, contentType, date, endpoint.path(resource)),
        };
        if (!contentType.isEmpty())
            headers.append("Content-Type: " + contentType);
        headers += extraHeaders;
        // The extra headers come after the signed ones and are not covered by the table signature.
        return session.perform(verb, endpoint.url(resource, query), headers, body, operation);
    }

    StorageEndpoint endpoint;
    SharedKeySigner signer;
    CurlSession session;
};

TableClient::TableClient(const CloudSettings &settings, std::function<bool()> cancelled)
    : d(new Impl(settings, std::move(cancelled)))
{
}

TableClient::~TableClient()
{
    delete d;
}

TableClient::QueryResult TableClient::queryEntities(const QString &table, const QString &filter, int top,
                                                    const QString &nextPartitionKey, const QString &nextRowKey)
{
    QList<QByteArray> parameters;
    if (!filter.isEmpty())
        parameters.append("$filter=" + QUrl::toPercentEncoding(filter));
    if (top > 0)
        parameters.append("$top=" + QByteArray::number(top));
    if (!nextPartitionKey.isEmpty())
        parameters.append("NextPartitionKey=" + QUrl::toPercentEncoding(nextPartitionKey));
    if (!nextRowKey.isEmpty())
        parameters.append("NextRowKey=" + QUrl::toPercentEncoding(nextRowKey));

    const QString operation = QStringLiteral("consulta de la tabla %1").arg(table.toUpper());
    // The "()" suffix addresses the table's entities; the parameters were percent-encoded one by
    // one before being joined with &.
    const CurlSession::Response response = d->send("GET", tableName(table) + "()", parameters.join('&'), {}, operation);
    if (response.status != 200) {
        throw CloudError(QStringLiteral("El almacenamiento en la nube rechazó la petición (%1): %2 (HTTP %3)")
                             .arg(operation, serviceMessage(response))
                             .arg(response.status),
                         int(response.status));
    }

    QueryResult result;
    // When the body is not a valid answer, the reader's message is kept, with the operation and
    // the 200 status added.
    try {
        result.rows = EntityJsonReader(response.body).readRows();
    } catch (const CloudError &error) {
        throw CloudError(QStringLiteral("%1 (%2)").arg(error.message(), operation), int(response.status));
    }
    result.nextPartitionKey = QString::fromUtf8(response.header("x-ms-continuation-NextPartitionKey"));
    result.nextRowKey = QString::fromUtf8(response.header("x-ms-continuation-NextRowKey"));
    // serverTime is invalid when the Date header is absent or malformed.
    result.serverTime = SharedKeySigner::parseHttpDate(response.header("Date"));
    return result;
}

TableClient::WriteAnswer TableClient::insert(const QString &table, const CloudRow &row)
{
    const QString operation = QStringLiteral("inserción en la tabla %1").arg(table.toUpper());
    // With return-no-content the answer carries no entity, and writeAnswer needs only its status
    // and ETag.
    return writeAnswer(d->send("POST", tableName(table), {}, EntityJsonWriter::write(row), operation,
                               {"Prefer: return-no-content"}));
}

TableClient::WriteAnswer TableClient::replace(const QString &table, const CloudRow &row, const QByteArray &ifMatch)
{
    return write("PUT", table, row, ifMatch);
}

TableClient::WriteAnswer TableClient::merge(const QString &table, const CloudRow &row, const QByteArray &ifMatch)
{
    return write("MERGE", table, row, ifMatch);
}

TableClient::WriteAnswer TableClient::write(const QByteArray &verb, const QString &table, const CloudRow &row,
                                            const QByteArray &ifMatch)
{
    // The entity path, such as ORDERS(PartitionKey='a',RowKey='O%27%27Brien'), names the row by
    // the keys it carries.
    const QByteArray resource = tableName(table) + "(PartitionKey='"
                                + keyLiteral(row.value(TableProperty::PartitionKey)) + "',RowKey='"
                                + keyLiteral(row.value(TableProperty::RowKey)) + "')";
    const QString operation = QStringLiteral("actualización en la tabla %1").arg(table.toUpper());
    // ifMatch is sent as given; "*" matches any stored version.
    return writeAnswer(d->send(verb, resource, {}, EntityJsonWriter::write(row), operation, {"If-Match: " + ifMatch}));
}

std::optional<CloudRow> TableClient::readEntity(const QString &table, const QString &partitionKey, const QString &rowKey)
{
    // Both keys are compared for equality with a top of 1, so at most one row comes back; any
    // continuation of the page is ignored.
    const TableFilter filter = TableFilter::equal(TableProperty::PartitionKey, partitionKey)
                                   .andAlso(TableFilter::equal(TableProperty::RowKey, rowKey));
    QList<CloudRow> rows = queryEntities(table, filter.text(), 1).rows;
    if (rows.isEmpty())
        return std::nullopt;
    return rows.takeFirst();
}

bool TableClient::insertEntity(const QString &table, const CloudRow &row)
{
    return insert(table, row).accepted();
}

bool TableClient::updateEntity(const QString &table, const CloudRow &row)
{
    // "*" drops the version check, so a stored row is replaced whatever its version.
    return replace(table, row, "*").accepted();
}

bool TableClient::createTable(const QString &table)
{
    CloudRow body;
    body.setColumn(QStringLiteral("TableName"), table.toUpper());
    const QString operation = QStringLiteral("creación de la tabla %1").arg(table.toUpper());
    // The table is created through an insert into the Tables set, with a body holding the single
    // TableName column.
    const CurlSession::Response response = d->send("POST", "Tables", {}, EntityJsonWriter::write(body), operation,
                                                   {"Prefer: return-no-content"});
    // 409 means the table already exists, which counts as success.
    return isSuccess(response) || response.status == 409;
}
