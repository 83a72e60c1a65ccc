#pragma once

#include "RecordStore.h"
#include "TFieldDef.h"

#include <QStringList>
#include <QVector>

class SqlStatement;

// Reads every row of a prepared SELECT into field definitions and records. A column's field kind comes
// from its declared type, else from its first non-null value (text: ftString, integer: ftLargeint,
// real: ftFloat, blob: ftBlob), and is ftString when all its values are null. Repeated column names get
// "_1", "_2"... appended. Values take their kind's stored form as FieldValue::fromStorage gives it.
class ResultSetReader {
public:
    // With leadingRowId the first result column is the rowid of each record, not a field. Without
    // readRows only the field definitions are made (kinds that need a value stay ftUnknown).
    ResultSetReader(SqlStatement &statement, bool leadingRowId, bool readRows = true);

    const QVector<TFieldDef> &fieldDefs() const { return m_defs; }
    const QStringList &tableNames() const { return m_tables; }    // per field; empty for expressions
    const QStringList &originNames() const { return m_origins; }  // per field; the table's column name
    RecordStore takeRecords() { return std::move(m_records); }
    // Whether every field's kind came from its column's declared type.
    bool kindsDeclared() const;

private:
    // The column's value of the current row into a field of a record.
    void read(SqlStatement &statement, int column, int record, int field);
    // A column of undecided kind takes the kind of its first value.
    void decide(int field);

    QVector<TFieldDef> m_defs;
    QStringList m_tables;
    QStringList m_origins;
    RecordStore m_records;
};
