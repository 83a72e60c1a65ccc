#pragma once

#include <QList>
#include <QString>

// One column of a cloud table row: name, value as text and the service's type word (empty for text).
struct CloudColumn {
    QString name;
    QString value;
    QString type;
};

// A row of a cloud table as the table client gives and takes it: an ordered list of columns,
// "PartitionKey", "RowKey" and "Timestamp" first when read from the service.
class CloudRow {
public:
    QList<CloudColumn> columns;

    // Adds the column, or with replace replaces value and type of the column of that exact name.
    void setColumn(const QString &name, const QString &value, const QString &type = QString(), bool replace = true);
    void deleteColumn(const QString &name);
    // Index of the column with that name, -1 when absent.
    int indexOf(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // Value of the column with that exact name; empty when absent.
    QString value(const QString &name) const;
    int count() const { return columns.size(); }
};
