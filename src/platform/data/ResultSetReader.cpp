#include "ResultSetReader.h"

#include "FieldValue.h"
#include "TFDConnection.h"

ResultSetReader::ResultSetReader(SqlStatement &statement, bool leadingRowId)
{
    const int first = leadingRowId ? 1 : 0;
    const int count = statement.columnCount() - first;
    QStringList names;
    QVector<int> undecided;
    for (int c = 0; c < count; ++c) {
        const int column = first + c;
        TFieldDef def;
        def.Name = statement.columnName(column);
        for (int n = 1; names.contains(def.Name, Qt::CaseInsensitive); ++n)
            def.Name = statement.columnName(column) + QLatin1Char('_') + QString::number(n);
        names << def.Name;
        def.DataType = fieldTypeFromDeclared(statement.columnDeclaredType(column), &def.Size);
        if (def.DataType == TFieldType::ftUnknown)
            undecided << c;
        m_defs << def;
        m_tables << statement.columnTableName(column);
        m_origins << statement.columnOriginName(column);
    }

    while (statement.step()) {
        TDataSet::Record record;
        if (leadingRowId)
            record.rowId = statement.column(0).toLongLong();
        record.values.resize(count);
        for (int c = 0; c < count; ++c)
            record.values[c] = FieldValue::fromStorage(m_defs.at(c).DataType, statement.column(first + c));
        m_records.append(std::move(record));
    }

    for (const int c : undecided) {
        TFieldDef &def = m_defs[c];
        for (const TDataSet::Record &record : std::as_const(m_records)) {
            def.DataType = FieldValue::typeOfStorage(record.values.at(c));
            if (def.DataType != TFieldType::ftUnknown)
                break;
        }
        if (def.DataType == TFieldType::ftUnknown || def.DataType == TFieldType::ftString) {
            def.DataType = TFieldType::ftString;
            def.Size = 255;
        }
        for (TDataSet::Record &record : m_records)
            record.values[c] = FieldValue::fromStorage(def.DataType, record.values.at(c));
    }
}
