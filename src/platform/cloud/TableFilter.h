#pragma once

#include <QDateTime>
#include <QString>

// The filter of a table query, built from comparisons of a property with a value. Values are written as
// literals of the filter language (text in single quotes with inner quotes doubled, instants as
// datetime'...'), so no value can change what the filter asks for. Property names are the caller's own.
class TableFilter {
public:
    TableFilter() = default;   // no condition: every row

    // property eq 'value'
    static TableFilter equal(const QString &property, const QString &value);
    // property gt datetime'moment', to the millisecond in UTC
    static TableFilter greaterThan(const QString &property, const QDateTime &moment);
    // property ge 'from' and property lt 'before': texts from "from" on, up to "before" left out
    static TableFilter textRange(const QString &property, const QString &from, const QString &before);

    // Rows that meet both; an empty side adds no condition.
    TableFilter andAlso(const TableFilter &other) const;

    // The text the service takes; empty for every row.
    const QString &text() const { return m_text; }

private:
    explicit TableFilter(const QString &text) : m_text(text) {}

    QString m_text;
};
