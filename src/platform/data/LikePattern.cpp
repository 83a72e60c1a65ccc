#include "LikePattern.h"

QString LikePattern::literal(const QString &text)
{
    QString pattern;
    pattern.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

QString LikePattern::containing(const QString &text)
{
    return QLatin1Char('%') + literal(text) + QLatin1Char('%');
}
