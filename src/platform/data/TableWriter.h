#pragma once

#include <QStringList>
#include <QVariant>

class TFDConnection;

// Writes rows of one table of a connection. Rows are found by the values of key columns ("rowid"
// included); values are bound as SqlStatement converts them.
class TableWriter {
public:
    TableWriter(TFDConnection *connection, const QString &table) : m_connection(connection), m_table(table) {}

    qint64 insert(const QStringList &columns, const QVariantList &values);   // the new row's rowid
    // Throws DataError when no row has the key.
    void update(const QStringList &columns, const QVariantList &values, const QStringList &keys,
                const QVariantList &keyValues);
    void remove(const QStringList &keys, const QVariantList &keyValues);
    QVariantList read(qint64 rowId, const QStringList &columns);   // raw storage values

private:
    QString where(const QStringList &keys, const QVariantList &keyValues, QVariantList &bound) const;

    TFDConnection *m_connection;
    QString m_table;
};
