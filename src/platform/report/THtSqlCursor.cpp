/*
 * Steps through a prepared SQL statement row by row while holding the connection's lock. The
 * constructor records each column's name and its field type from the declared type, then execute
 * resets the statement, binds the saved values from position 1 and steps to the first row. m_recNo
 * counts the rows stepped since the last execute, and valueAt converts the current row's raw
 * column into a script value.
 */
#include "THtSqlCursor.h"

#include "DateTimeText.h"
#include "FieldValue.h"
#include "ScriptRuntimeError.h"

THtSqlCursor::THtSqlCursor(std::unique_lock<std::recursive_mutex> lock, SqlStatement statement, QVariantList values,
                           QObject *parent)
    : QObject(parent), m_lock(std::move(lock)), m_statement(std::move(statement)), m_values(std::move(values))
{
    for (int i = 0; i < m_statement.columnCount(); ++i) {
        m_names << m_statement.columnName(i);
        m_types << fieldTypeFromDeclared(m_statement.columnDeclaredType(i));
    }
    execute();
}

void THtSqlCursor::execute()
{
    m_statement.reset();
    for (int i = 0; i < m_values.size(); ++i)
        m_statement.bind(i + 1, m_values.at(i));
    m_recNo = 0;
    step();
    // m_empty is fixed by the first step of each execute.
    m_empty = m_eof;
}

void THtSqlCursor::step()
{
    m_eof = !m_statement.step();
    if (!m_eof)
        ++m_recNo;
}

void THtSqlCursor::First()
{
    // When the cursor already stands on row 1 and that row exists, First does nothing; in every
    // other case the statement runs again.
    if (m_recNo != 1 || m_eof)
        execute();
}

void THtSqlCursor::Next()
{
    if (!m_eof)
        step();
}

int THtSqlCursor::RecordCount()
{
    // Counted once and cached. Reading to the end and executing again leaves the cursor on its
    // first row, whichever row it stood on before; with three rows m_recNo ends at 3.
    if (!m_count) {
        while (!m_eof)
            step();
        m_count = m_recNo;
        execute();
    }
    return *m_count;
}

QString THtSqlCursor::FieldName(int index) const
{
    if (index < 0 || index >= m_names.size())
        throw ScriptRuntimeError(QStringLiteral("La consulta no tiene la columna %1").arg(index));
    return m_names.at(index);
}

QVariant THtSqlCursor::Value(const QString &name) const
{
    const int index = indexOf(name);
    if (index < 0)
        throw ScriptRuntimeError(QStringLiteral("La consulta no tiene la columna '%1'").arg(name));
    return valueAt(index).toVariant();
}

int THtSqlCursor::indexOf(const QString &name) const
{
    // An exact match wins over one without regard to case, so columns "a" and "A" can each be
    // reached by their exact name.
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i) == name)
            return i;
    }
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

ScriptValue THtSqlCursor::valueAt(int index) const
{
    if (m_eof)
        return ScriptValue::null();
    const QVariant raw = m_statement.column(index);
    const TFieldType type = m_types.at(index);
    if (FieldValue::isNull(raw))
        return ScriptValue::null();
    // Dates stored as ISO text become day numbers, and an ftDate column drops the time part. Text
    // that does not parse falls through to the plain conversion.
    if (FieldValue::isDate(type) && raw.typeId() == QMetaType::QString) {
        QDate date;
        QTime time;
        if (DateTimeText::parseIso(*static_cast<const QString *>(raw.constData()), &date, &time))
            return ScriptValue::dateTime(DateTimeText::toDays(date, type == TFieldType::ftDate ? QTime(0, 0) : time));
    }
    if (type == TFieldType::ftBoolean)
        return ScriptValue(FieldValue::toBoolean(type, raw));
    return ScriptValue::fromVariant(raw);
}
