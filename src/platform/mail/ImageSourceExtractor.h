#pragma once

#include <QString>
#include <QStringList>

// Finds the image sources of an HTML text.
class ImageSourceExtractor {
public:
    // The double-quoted src value of every <img ...> tag, in document order, duplicates kept.
    // Tags with an unquoted or single-quoted source add nothing.
    static QStringList extract(const QString &html);
    // Whether a source names a local image: an existing file, or a text with ":\" or "file://".
    static bool isLocal(const QString &source);
    // The file path of a local source: every "file://" (any case) and every double quote removed.
    static QString filePath(const QString &source);
};
