/*
 * Wraps a row's percent-encoded Timestamp in a fixed weak-ETag prefix and suffix, and unwraps it
 * again.
 */
#include "EntityTag.h"

#include <QUrl>

namespace {
const QByteArray Prefix = QByteArrayLiteral("W/\"datetime'");
const QByteArray Suffix = QByteArrayLiteral("'\"");
}

QByteArray EntityTag::forTimestamp(const QString &timestamp)
{
    if (timestamp.isEmpty())
        return QByteArrayLiteral("*");
    return Prefix + QUrl::toPercentEncoding(timestamp) + Suffix;
}

QString EntityTag::timestampOf(const QByteArray &tag)
{
    // The size test rejects tags where the prefix and suffix share their single quote, such as the
    // prefix followed by just one double quote.
    if (!tag.startsWith(Prefix) || !tag.endsWith(Suffix) || tag.size() < Prefix.size() + Suffix.size())
        return QString();
    return QUrl::fromPercentEncoding(tag.mid(Prefix.size(), tag.size() - Prefix.size() - Suffix.size()));
}
