/*
 * Splits a base URL into the prefix of request URLs and the path the signature covers, both
 * without trailing slashes, so resources join with exactly one slash.
 */
#include "StorageEndpoint.h"

#include <QUrl>

namespace {

QByteArray withoutTrailingSlashes(QByteArray text)
{
    while (text.endsWith('/'))
        text.chop(1);
    return text;
}

} // namespace

StorageEndpoint::StorageEndpoint(const QString &baseUrl)
{
    const QUrl url(baseUrl.trimmed());
    m_base = withoutTrailingSlashes(url.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment));
    // For a base with no path, m_path is empty, so path("TABLE()") gives "/TABLE()".
    m_path = withoutTrailingSlashes(url.path(QUrl::FullyEncoded).toUtf8());
}

QByteArray StorageEndpoint::url(const QByteArray &resource, const QByteArray &query) const
{
    QByteArray result = m_base + '/' + resource;
    if (!query.isEmpty())
        result += '?' + query;
    return result;
}

QByteArray StorageEndpoint::path(const QByteArray &resource) const
{
    return m_path + '/' + resource;
}
