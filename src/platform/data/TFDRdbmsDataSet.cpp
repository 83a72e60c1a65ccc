/*
 * Gives table-backed datasets a connection they follow: setting one closes the dataset and
 * subscribes it to the connection's closed signal. writeRecord and deleteRow turn posted and
 * deleted records into TableWriter calls.
 */
#include "TFDRdbmsDataSet.h"

#include "DataError.h"
#include "FieldValue.h"
#include "TFDConnection.h"
#include "TableWriter.h"

void TFDRdbmsDataSet::setConnection(TFDConnection *connection)
{
    if (connection == m_connection)
        return;
    // Drops every link from the old connection so its closing no longer closes this dataset.
    if (m_connection)
        disconnect(m_connection, nullptr, this, nullptr);
    Close();
    m_connection = connection;
    if (connection)
        connect(connection, &TFDConnection::closed, this, &TDataSet::Close);
}

TFDConnection *TFDRdbmsDataSet::requireConnection() const
{
    if (!m_connection)
        throw DataError(QStringLiteral("%1: no tiene conexión").arg(objectName()));
    return m_connection;
}

void TFDRdbmsDataSet::writeRecord(const QString &table, const QStringList &columns, Record &record, const Record *before,
                                  const QStringList &keys, const QVariantList &keyValues)
{
    TFDConnection *connection = requireConnection();
    // Held through the insert and the read-back so both see the same row.
    auto lock = connection->lock();
    TableWriter writer(connection, table);
    QStringList written;
    QVariantList values;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).isEmpty())
            continue;
        const QVariant &value = record.values.at(i);
        // An insert writes only non-null values, leaving defaults to the table; an edit writes
        // only values differing from before.
        if (before ? value != before->values.at(i) : !FieldValue::isNull(value)) {
            written << columns.at(i);
            values << value;
        }
    }
    if (before) {
        // An edit with no changed column issues no UPDATE.
        if (!written.isEmpty())
            writer.update(written, values, keys, keyValues);
        return;
    }
    record.rowId = writer.insert(written, values);
    QStringList readBack;
    QVector<int> fields;
    for (int i = 0; i < columns.size(); ++i) {
        if (!columns.at(i).isEmpty()) {
            readBack << columns.at(i);
            fields << i;
        }
    }
    // Reads back all mapped columns by the new rowid, converting each to its field's type, so
    // defaults and generated keys appear in the record.
    const QVariantList stored = writer.read(record.rowId, readBack);
    for (int i = 0; i < stored.size(); ++i)
        record.values[fields.at(i)] = FieldValue::fromStorage(FieldDefs().at(fields.at(i)).DataType, stored.at(i));
}

void TFDRdbmsDataSet::deleteRow(const QString &table, const QStringList &keys, const QVariantList &keyValues)
{
    TFDConnection *connection = requireConnection();
    TableWriter(connection, table).remove(keys, keyValues);
}
