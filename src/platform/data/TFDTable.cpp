/*
 * Opens all rows of a named table in rowid order, reading rowid first so each record carries it.
 * Opening records the table name; when the column reader reports declared kinds only the field
 * defs are set, and readDeferredRecords later reads the rows for exactly those columns. Posts and
 * deletes use rowid as the key.
 */
#include "TFDTable.h"

#include "DataError.h"
#include "ResultSetReader.h"
#include "TFDConnection.h"

namespace {
const QStringList RowIdKey = {QStringLiteral("rowid")};
}

void TFDTable::openData()
{
    if (m_tableName.trimmed().isEmpty())
        throw DataError(QStringLiteral("%1: falta el nombre de la tabla").arg(objectName()));
    TFDConnection *connection = requireConnection();
    auto lock = connection->lock();
    SqlStatement statement =
        connection->Prepare(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(TFDConnection::QuoteName(m_tableName)));
    m_openTable = m_tableName;
    // This reader fetches only the column definitions.
    const ResultSetReader columns(statement, true, false);
    if (columns.kindsDeclared()) {
        setDeferredData(columns.fieldDefs());
        return;
    }
    ResultSetReader reader(statement, true);
    setData(reader.fieldDefs(), reader.takeRecords());
}

RecordStore TFDTable::readDeferredRecords()
{
    // The columns the dataset opened with, whatever the table has gained since.
    QStringList columns;
    for (const TFieldDef &def : FieldDefs())
        columns << TFDConnection::QuoteName(def.Name);
    TFDConnection *connection = requireConnection();
    auto lock = connection->lock();
    // Selects the opened fields by name, so columns added to the table since opening are left out.
    SqlStatement statement = connection->Prepare(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                                                     .arg(columns.join(QLatin1Char(',')), TFDConnection::QuoteName(m_openTable)));
    ResultSetReader reader(statement, true);
    // A dropped or renamed column changes the count or fails the prepare, instead of shifting
    // values into the wrong fields.
    if (reader.fieldDefs().size() != FieldDefs().size())
        throw DataError(QStringLiteral("%1: las columnas de la tabla %2 han cambiado").arg(objectName(), m_openTable));
    return reader.takeRecords();
}

void TFDTable::postRecord(Record &record, const Record *before)
{
    // Every field maps to its own column, and the row is found by the rowid read at open.
    writeRecord(m_openTable, GetFieldNames(), record, before, RowIdKey, {record.rowId});
}

void TFDTable::deleteRecord(const Record &record)
{
    deleteRow(m_openTable, RowIdKey, {record.rowId});
}

QVariant TFDTable::recordIdentity(int record) const
{
    return records().rowId(record);
}
