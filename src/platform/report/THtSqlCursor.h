#pragma once

#include "FieldType.h"
#include "ScriptValue.h"
#include "TFDConnection.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <mutex>
#include <optional>

// The rows of a template's SQL statement, read one at a time straight from the database: open, it stands
// on the first row (Eof when there is none); Next moves on, First runs the statement again. Templates
// read the current row's columns as Cursor.Column or Cursor.Value('Column'); date columns give dates.
// It holds the connection's lock from opening until it is destroyed, so keep it short-lived.
class THtSqlCursor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Eof READ Eof)
    Q_PROPERTY(bool IsEmpty READ IsEmpty)
    Q_PROPERTY(int FieldCount READ FieldCount)
    Q_PROPERTY(int RecNo READ RecNo)
    Q_PROPERTY(int RecordCount READ RecordCount)
public:
    // statement is prepared on connection, whose lock the caller passes on; values are bound in order.
    THtSqlCursor(std::unique_lock<std::recursive_mutex> lock, SqlStatement statement, QVariantList values, QObject *parent);

    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return m_empty; }
    int FieldCount() const { return int(m_names.size()); }
    int RecNo() const { return m_eof ? 0 : m_recNo; }
    // Counts by reading the rest of the rows and starting again; the cursor returns to the first row.
    int RecordCount();

    Q_INVOKABLE void First();
    Q_INVOKABLE void Next();
    Q_INVOKABLE QString FieldName(int index) const;
    // The current row's value of a column named without regard to case; raises an error for another name.
    Q_INVOKABLE QVariant Value(const QString &name) const;

    // The column's index, -1 when there is none.
    int indexOf(const QString &name) const;
    // Null past the last row.
    ScriptValue valueAt(int index) const;

private:
    void execute();
    void step();

    std::unique_lock<std::recursive_mutex> m_lock;
    SqlStatement m_statement;
    QVariantList m_values;
    QStringList m_names;
    QVector<TFieldType> m_types;
    bool m_eof = true;
    bool m_empty = true;
    int m_recNo = 0;
    std::optional<int> m_count;
};
