/*
 * Turns a prepared SELECT into field definitions and a RecordStore. The constructor first builds
 * one definition per result column from its name, declared type, table and origin. It then steps
 * every row, storing each value through read in the form its field kind favours. Columns whose
 * declared type gave no kind are settled by decide once all rows are in, and decide converts
 * values read before the kind was known.
 */
#include "ResultSetReader.h"

#include "DateTimeText.h"
#include "FieldValue.h"
#include "TFDConnection.h"

#include <algorithm>
#include <limits>

namespace {
using ColumnType = SqlStatement::ColumnType;

// The kind of StoredValue a field kind keeps the values of its first-value kind in.
StoredValue::Kind nativeKind(TFieldType type)
{
    switch (type) {
    case TFieldType::ftLargeint:
        return StoredValue::Kind::LargeInt;
    case TFieldType::ftFloat:
        return StoredValue::Kind::Float;
    case TFieldType::ftBlob:
        return StoredValue::Kind::Bytes;
    default:
        return StoredValue::Kind::Text;
    }
}
}

ResultSetReader::ResultSetReader(SqlStatement &statement, bool leadingRowId, bool readRows)
{
    // With a leading rowid, result column 0 is not a field, so field c maps to column c + 1.
    const int first = leadingRowId ? 1 : 0;
    const int count = statement.columnCount() - first;
    QStringList names;
    QVector<int> undecided;
    for (int c = 0; c < count; ++c) {
        const int column = first + c;
        TFieldDef def;
        def.Name = statement.columnName(column);
        // Names are compared without case: a second "id" or "ID" becomes "id_1" or "ID_1", a third
        // "id_2", and a suffixed name that is itself taken moves on to the next number.
        for (int n = 1; names.contains(def.Name, Qt::CaseInsensitive); ++n)
            def.Name = statement.columnName(column) + QLatin1Char('_') + QString::number(n);
        names << def.Name;
        def.DataType = fieldTypeFromDeclared(statement.columnDeclaredType(column), &def.Size);
        // No kind came from the declaration, so the field index is kept and the field is decided
        // after the rows are read.
        if (def.DataType == TFieldType::ftUnknown)
            undecided << c;
        m_defs << def;
        m_tables << statement.columnTableName(column);
        m_origins << statement.columnOriginName(column);
    }

    m_records = RecordStore(count);
    if (!readRows)
        return;
    // The connection's mutex is held until the last row has been read.
    const SqlStatement::DatabaseHold hold(statement);
    while (statement.step()) {
        const int record = m_records.append();
        if (leadingRowId)
            m_records.setRowId(record, statement.columnInteger(0));
        for (int c = 0; c < count; ++c)
            read(statement, first + c, record, c);
    }
    for (const int c : undecided)
        decide(c);
}

// Only fields left ftUnknown make this false; that state remains when the reader was built without
// readRows.
bool ResultSetReader::kindsDeclared() const
{
    return std::none_of(m_defs.begin(), m_defs.end(),
                        [](const TFieldDef &def) { return def.DataType == TFieldType::ftUnknown; });
}

void ResultSetReader::read(SqlStatement &statement, int column, int record, int field)
{
    const TFieldType type = m_defs.at(field).DataType;
    const ColumnType storage = statement.columnType(column);
    // The common pairs of field kind and storage class are read in place; the rest as fromStorage reads them.
    switch (storage) {
    case ColumnType::Null:
        m_records.setNull(record, field);
        return;
    case ColumnType::Integer: {
        const qint64 value = statement.columnInteger(column);
        // Undecided fields keep each storage class's own form, here and for the other classes, so
        // that decide can judge them later.
        switch (type) {
        case TFieldType::ftLargeint:
        case TFieldType::ftUnknown:
            m_records.setLargeInt(record, field, value);
            return;
        case TFieldType::ftInteger:
        case TFieldType::ftAutoInc:
            // ftInteger and ftAutoInc store an int only when the value fits: 3000000000 is above
            // 2147483647 and is stored as a LargeInt instead.
            if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                m_records.setInteger(record, field, int(value));
            else
                m_records.setLargeInt(record, field, value);
            return;
        case TFieldType::ftFloat:
            m_records.setFloat(record, field, double(value));
            return;
        case TFieldType::ftBoolean:
            m_records.setBoolean(record, field, value != 0);
            return;
        default:
            break;
        }
        break;
    }
    case ColumnType::Float: {
        const double value = statement.columnFloat(column);
        if (type == TFieldType::ftFloat || type == TFieldType::ftUnknown) {
            m_records.setFloat(record, field, value);
            return;
        }
        if (type == TFieldType::ftBoolean) {
            m_records.setBoolean(record, field, value != 0);
            return;
        }
        break;
    }
    case ColumnType::Text:
        if (FieldValue::isText(type) || type == TFieldType::ftUnknown) {
            m_records.setUtf8(record, field, statement.columnText(column));
            return;
        }
        // Date kinds keep ISO text. Text that is already normalized, or for which normalizedIso
        // gives a null string, is stored as read; any other text is stored in its normalized form.
        if (FieldValue::isDate(type)) {
            const QByteArrayView text = statement.columnText(column);
            const QString iso = DateTimeText::isNormalizedIso(QUtf8StringView(text))
                                    ? QString()
                                    : DateTimeText::normalizedIso(QString::fromUtf8(text));
            if (iso.isNull())
                m_records.setUtf8(record, field, text);
            else
                m_records.setText(record, field, iso);
            return;
        }
        break;
    case ColumnType::Blob:
        if (type == TFieldType::ftBlob || type == TFieldType::ftUnknown) {
            m_records.setBytes(record, field, statement.columnBlob(column));
            return;
        }
        if (FieldValue::isText(type)) {
            m_records.setUtf8(record, field, statement.columnBlob(column));
            return;
        }
        break;
    }
    // Every pair not handled above, such as integer storage for a text field, goes through the
    // general QVariant conversion.
    m_records.set(record, field, FieldValue::fromStorage(type, statement.column(column)));
}

void ResultSetReader::decide(int field)
{
    TFieldDef &def = m_defs[field];
    // Stops at the first record whose value yields a kind; records that leave it ftUnknown are
    // passed over.
    for (int record = 0; record < m_records.size() && def.DataType == TFieldType::ftUnknown; ++record)
        def.DataType = FieldValue::typeOfStorage(m_records.value(record, field).toVariant());
    // When no record gave a kind (no rows, or none giving one) or the kind came out as text, the
    // field is ftString of size 255.
    if (def.DataType == TFieldType::ftUnknown || def.DataType == TFieldType::ftString) {
        def.DataType = TFieldType::ftString;
        def.Size = 255;
    }
    // Values read raw take the kind's form unless they already have it.
    const StoredValue::Kind native = nativeKind(def.DataType);
    // Example: a first value 5 makes the field ftLargeint, and a later row read as text "7" has
    // Kind::Text rather than LargeInt, so it is rewritten by fromStorage; nulls are left alone.
    for (int record = 0; record < m_records.size(); ++record) {
        const StoredValue value = m_records.value(record, field);
        if (!value.isNull() && value.kind() != native)
            m_records.set(record, field, FieldValue::fromStorage(def.DataType, value.toVariant()));
    }
}
