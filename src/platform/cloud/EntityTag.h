#pragma once

#include <QByteArray>
#include <QString>

// The table service's version tag of a row, W/"datetime'<Timestamp, URL-encoded>'": it follows from the
// row's Timestamp, so a cached row carries its tag in its Timestamp.
class EntityTag {
public:
    // The tag of a row stamped timestamp ("2026-12-13T02:46:25.5969671Z"); "*" (any version) when empty.
    static QByteArray forTimestamp(const QString &timestamp);
    // The Timestamp a tag stands for; empty when tag is not of that form.
    static QString timestampOf(const QByteArray &tag);
};
