/*
 * Builds the text of LIKE patterns and turns LIKE patterns into regular expressions. literal and
 * containing write patterns whose escape character is '\'. matcher reads such a pattern back, so a
 * text passed through containing and then through matcher with escape '\' is found anywhere in a
 * text, in any case.
 */
#include "LikePattern.h"

QString LikePattern::literal(const QString &text)
{
    QString pattern;
    pattern.reserve(text.size());
    // Backslash is escaped as well, or a '\' in the text would escape the character after it; for
    // example "50%_a\b" becomes "50\%\_a\\b".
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

QRegularExpression LikePattern::matcher(const QString &pattern, QChar escape)
{
    QString expression;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // An escape character that ends the pattern has nothing after it, so it falls to the
        // branches below and is taken as itself.
        if (!escape.isNull() && c == escape && i + 1 < pattern.size())
            expression += QRegularExpression::escape(QString(pattern.at(++i)));
        else if (c == QLatin1Char('%'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    // anchoredPattern makes the expression match only whole texts, as LIKE does;
    // DotMatchesEverythingOption lets "%" and "_" also cover line breaks.
    QRegularExpression matcher(QRegularExpression::anchoredPattern(expression),
                               QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    matcher.optimize();
    return matcher;
}
