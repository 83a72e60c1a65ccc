#pragma once

#include "CloudRow.h"
#include "CloudSettings.h"

#include <QDateTime>
#include <QList>

#include <functional>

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
    // True when created; false when the service refuses (e.g. 409 for an existing row).
    // Throws CloudError on transport failure.
    bool insertEntity(const QString &table, const CloudRow &row);
    // Replace with If-Match *; true when stored, false on refusal (e.g. 404). Throws on transport failure.
    bool updateEntity(const QString &table, const CloudRow &row);
    // True when created or already there. Throws on transport failure.
    bool createTable(const QString &table);

private:
    struct Impl;
    Impl *d;
};
