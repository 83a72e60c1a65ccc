/*
 * Guesses a script's dialect by scoring each trimmed line at most once, Pascal tested first: a
 * line opening with a Pascal-only word or comment mark, or holding := anywhere, counts for Pascal;
 * otherwise one opening with a Basic-only form counts for Basic.
 */
#include "ScriptDialectChooser.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool startsWithAny(const QString &line, const QRegularExpression &words)
{
    return words.match(line).hasMatch();
}

} // namespace

ScriptDialect ScriptDialectChooser::likelyDialect(const QString &source)
{
    static const QRegularExpression basicStart(
        QStringLiteral("^(dim|redim|sub|call|set|print|next|wend|loop|elseif|rem|option|on\\s+error|select\\s+case"
                       "|end\\s+(sub|function|if|select|with|while)|exit\\s+(sub|function))\\b|^'"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression pascalStart(
        QStringLiteral("^(begin|var|type|uses|program|procedure|repeat|until)\\b|^end\\s*[;.]|^\\{|^\\(\\*|^//"),
        QRegularExpression::CaseInsensitiveOption);
    int basic = 0;
    int pascal = 0;
    for (const QString &raw : source.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (startsWithAny(line, pascalStart) || line.contains(QLatin1String(":=")))
            ++pascal;
        else if (startsWithAny(line, basicStart))
            ++basic;
    }
    // Ties, an empty source included, go to Pascal.
    return basic > pascal ? ScriptDialect::Basic : ScriptDialect::Pascal;
}
