#pragma once

#include "CloudSettings.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

// Synchronous client of the blob service (SharedKey signing) over libcurl. Throws CloudError on
// transport failures.
class BlobClient {
public:
    // cancelled is asked about once a second while a request runs; the request ends with CloudError soon
    // after it answers true.
    explicit BlobClient(const CloudSettings &settings, std::function<bool()> cancelled = {});
    ~BlobClient();
    BlobClient(const BlobClient &) = delete;
    BlobClient &operator=(const BlobClient &) = delete;

    // Put Block Blob; extra headers such as ("x-ms-blob-content-type", "application/zip"). True when stored.
    bool putBlockBlob(const QString &container, const QString &name, const QByteArray &bytes,
                      const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // True and the bytes when the blob exists; false for 404.
    bool getBlob(const QString &container, const QString &name, QByteArray &bytes);
    // True when deleted; false for 404.
    bool deleteBlob(const QString &container, const QString &name);
    // True when created or already there.
    bool createContainer(const QString &container);

private:
    struct Impl;
    Impl *d;
};
