/*
 * Builds filter text by concatenation. Every value passes through literal() or a fixed datetime
 * format, so only property names go in unquoted.
 */
#include "TableFilter.h"

namespace {
QString literal(const QString &value)
{
    // For example, it's becomes 'it''s'.
    return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}
}

TableFilter TableFilter::equal(const QString &property, const QString &value)
{
    return TableFilter(property + QStringLiteral(" eq ") + literal(value));
}

TableFilter TableFilter::greaterThan(const QString &property, const QDateTime &moment)
{
    // UTC with milliseconds, such as datetime'2024-01-31T12:30:05.123Z'.
    return TableFilter(property + QStringLiteral(" gt datetime'")
                       + moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")) + QLatin1Char('\''));
}

TableFilter TableFilter::textRange(const QString &property, const QString &from, const QString &before)
{
    return TableFilter(property + QStringLiteral(" ge ") + literal(from) + QStringLiteral(" and ") + property
                       + QStringLiteral(" lt ") + literal(before));
}

TableFilter TableFilter::andAlso(const TableFilter &other) const
{
    // An empty side returns the other side unchanged, so no dangling "and" appears.
    if (m_text.isEmpty())
        return other;
    if (other.m_text.isEmpty())
        return *this;
    return TableFilter(m_text + QStringLiteral(" and ") + other.m_text);
}
