#pragma once

#include <QByteArray>
#include <QString>

// Base URL of a storage service, e.g. https://acct.table.core.windows.net or
// http://127.0.0.1:10002/devstoreaccount1, and the URLs and signed paths of resources below it.
class StorageEndpoint {
public:
    explicit StorageEndpoint(const QString &baseUrl);

    // URL of a percent-encoded resource path ("TABLE()", "container/a%40b") with an encoded query.
    QByteArray url(const QByteArray &resource, const QByteArray &query = QByteArray()) const;
    // The path as sent, which the signature covers: "/devstoreaccount1/TABLE()".
    QByteArray path(const QByteArray &resource) const;

private:
    QByteArray m_base;
    QByteArray m_path;
};
