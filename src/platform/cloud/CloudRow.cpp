/*
 * Edits and looks up a row's columns by name, with linear scans over the column list.
 */
#include "CloudRow.h"

void CloudRow::setColumn(const QString &name, const QString &value, const QString &type, bool replace)
{
    // Without replace the column is appended even when one of that name exists, so a row can hold
    // duplicates and lookups find the first.
    if (replace) {
        const int at = indexOf(name);
        if (at >= 0) {
            columns[at].value = value;
            columns[at].type = type;
            return;
        }
    }
    columns.append(CloudColumn{name, value, type});
}

void CloudRow::deleteColumn(const QString &name)
{
    columns.removeIf([&name](const CloudColumn &column) { return column.name == name; });
}

int CloudRow::indexOf(const QString &name, Qt::CaseSensitivity cs) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(name, cs) == 0)
            return i;
    }
    return -1;
}

QString CloudRow::value(const QString &name) const
{
    const int at = indexOf(name);
    return at < 0 ? QString() : columns.at(at).value;
}
