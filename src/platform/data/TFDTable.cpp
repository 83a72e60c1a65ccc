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
    ResultSetReader reader(statement, true);
    setData(reader.fieldDefs(), reader.takeRecords());
    m_openTable = m_tableName;
}

void TFDTable::postRecord(Record &record, const Record *before)
{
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
