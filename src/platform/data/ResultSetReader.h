#pragma once

#include "TDataSet.h"
#include "TFieldDef.h"

#include <QStringList>
#include <QVector>

class SqlStatement;

// Reads every row of a prepared SELECT into field definitions and records. A column's field kind comes
// from its declared type, else from its first non-null value (text: ftString, integer: ftLargeint,
// real: ftFloat, blob: ftBlob), and is ftString when all its values are null. Repeated column names get
// "_1", "_2"... appended.
class ResultSetReader {
public:
    // With leadingRowId the first result column is the rowid of each record, not a field.
    ResultSetReader(SqlStatement &statement, bool leadingRowId);

    const QVector<TFieldDef> &fieldDefs() const { return m_defs; }
    const QStringList &tableNames() const { return m_tables; }    // per field; empty for expressions
    const QStringList &originNames() const { return m_origins; }  // per field; the table's column name
    QVector<TDataSet::Record> takeRecords() { return std::move(m_records); }

private:
    QVector<TFieldDef> m_defs;
    QStringList m_tables;
    QStringList m_origins;
    QVector<TDataSet::Record> m_records;
};
