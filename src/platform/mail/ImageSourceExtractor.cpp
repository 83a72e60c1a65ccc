/*
 * Finds image sources in HTML with two regular expressions, one picking each <img ...> tag and one
 * reading the first double-quoted src inside it. isLocal and filePath then decide whether a source
 * is a local file and turn it into a path.
 */
#include "ImageSourceExtractor.h"

#include <QFileInfo>
#include <QRegularExpression>

QStringList ImageSourceExtractor::extract(const QString &html)
{
    static const QRegularExpression tagPattern(QStringLiteral("<img[^>]+>"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The lazy group stops at the first closing quote, and only the first match in each tag is
    // used.
    static const QRegularExpression sourcePattern(QStringLiteral("src=\"(.*?)\""),
                                                  QRegularExpression::CaseInsensitiveOption);
    QStringList sources;
    for (const QRegularExpressionMatch &tag : tagPattern.globalMatch(html)) {
        const QRegularExpressionMatch source = sourcePattern.match(tag.captured());
        if (source.hasMatch())
            sources << source.captured(1);
    }
    return sources;
}

bool ImageSourceExtractor::isLocal(const QString &source)
{
    return QFileInfo(source).isFile() || source.contains(QLatin1String(":\\"))
        || source.contains(QLatin1String("file://"), Qt::CaseInsensitive);
}

QString ImageSourceExtractor::filePath(const QString &source)
{
    QString path = source;
    path.remove(QLatin1String("file://"), Qt::CaseInsensitive);
    path.remove(QLatin1Char('"'));
    return path;
}
