#pragma once

#include "CloudRow.h"
#include "CloudSettings.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

// Synchronous client of the table service (JSON, SharedKey signing) over libcurl.
// Table names are sent in upper case. One object per operation is fine; it holds no connection state
// that must outlive a call. Every request ends within the settings' request limit.
class TableClient {
public:
    // cancelled is asked about once a second while a request runs; the request ends with CloudError soon
    // after it answers true.
    explicit TableClient(const CloudSettings &settings, std::function<bool()> cancelled = {});
    ~TableClient();
    TableClient(const TableClient &) = delete;
    TableClient &operator=(const TableClient &) = delete;

    struct QueryResult {
        QList<CloudRow> rows;
        QString nextPartitionKey;   // x-ms-continuation-NextPartitionKey, empty when absent
        QString nextRowKey;         // x-ms-continuation-NextRowKey, empty when absent
        QDateTime serverTime;       // the answer's Date header (UTC, whole seconds); invalid when absent
    };

    // One page of Query Entities. Throws CloudError on transport failure and on any refusal
    // (non-2xx answer, e.g. a filter the service rejects or a missing table), with the service's message.
    QueryResult queryEntities(const QString &table, const QString &filter, int top,
                              const QString &nextPartitionKey = QString(), const QString &nextRowKey = QString());
    // The service's verdict on a row write: its HTTP status and, when it stored the row, the row's new
    // Timestamp (read from the answer's ETag).
    struct WriteAnswer {
        long status = 0;
        QString timestamp;
        QString reason;   // the service's message for a refusal
        bool accepted() const { return status >= 200 && status < 300; }
    };

    // Insert Entity: 409 when a row with those keys exists. Throws CloudError when no answer came.
    WriteAnswer insert(const QString &table, const CloudRow &row);
    // Update Entity (replace) of the row with the same keys, only while it is at version ifMatch (an
    // EntityTag; "*" for any): 412 when another version is stored, 404 when there is none. Throws
    // CloudError when no answer came.
    WriteAnswer replace(const QString &table, const CloudRow &row, const QByteArray &ifMatch);
    // Merge Entity: like replace, but the stored row keeps the properties that row does not carry.
    WriteAnswer merge(const QString &table, const CloudRow &row, const QByteArray &ifMatch);
    // The row with those keys; none when the table holds no such row. Throws like queryEntities.
    std::optional<CloudRow> readEntity(const QString &table, const QString &partitionKey, const QString &rowKey);

    // True when created; false when the service refuses (e.g. 409 for an existing row).
    // Throws CloudError on transport failure.
    bool insertEntity(const QString &table, const CloudRow &row);
    // Replace with If-Match *; true when stored, false on refusal (e.g. 404). Throws on transport failure.
    bool updateEntity(const QString &table, const CloudRow &row);
    // True when created or already there. Throws on transport failure.
    bool createTable(const QString &table);

private:
    WriteAnswer write(const QByteArray &verb, const QString &table, const CloudRow &row, const QByteArray &ifMatch);

    struct Impl;
    Impl *d;
};
