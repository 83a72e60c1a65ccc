/*
 * Writes to one table by building SQL text with quoted identifiers and positional placeholders,
 * then binding values starting at 1. Each public method holds the connection's lock from preparing
 * the statement through stepping it and reading its result. update and remove share where(), which
 * appends key values to the bound list after any SET values, matching placeholder order in the
 * SQL.
 */
#include "TableWriter.h"

#include "DataError.h"
#include "FieldValue.h"
#include "TFDConnection.h"

namespace {
QStringList quoted(const QStringList &names)
{
    QStringList result;
    for (const QString &name : names)
        result << TFDConnection::QuoteName(name);
    return result;
}
}

qint64 TableWriter::insert(const QStringList &columns, const QVariantList &values)
{
    // The lock stays held until return, so reading lastInsertRowId cannot interleave with another
    // statement taken under the same lock.
    auto lock = m_connection->lock();
    QString sql = QStringLiteral("INSERT INTO %1").arg(TFDConnection::QuoteName(m_table));
    // With no columns the row gets every column's default.
    if (columns.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (%1) VALUES (%2)")
                   .arg(quoted(columns).join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    SqlStatement statement = m_connection->Prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        statement.bind(i + 1, values.at(i));
    statement.step();
    return statement.lastInsertRowId();
}

void TableWriter::update(const QStringList &columns, const QVariantList &values, const QStringList &keys,
                         const QVariantList &keyValues)
{
    auto lock = m_connection->lock();
    QStringList assignments;
    for (const QString &column : columns)
        assignments << TFDConnection::QuoteName(column) + QStringLiteral("=?");
    // SET values first, then where() appends key values, matching placeholder order in the
    // statement.
    QVariantList bound = values;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(TFDConnection::QuoteName(m_table), assignments.join(QLatin1Char(',')), where(keys, keyValues, bound));
    SqlStatement statement = m_connection->Prepare(sql);
    for (int i = 0; i < bound.size(); ++i)
        statement.bind(i + 1, bound.at(i));
    statement.step();
    // No changed row means no row matched the key.
    if (statement.changes() == 0)
        throw DataError(QStringLiteral("El registro ya no está en la tabla %1").arg(m_table));
}

void TableWriter::remove(const QStringList &keys, const QVariantList &keyValues)
{
    auto lock = m_connection->lock();
    QVariantList bound;
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(TFDConnection::QuoteName(m_table), where(keys, keyValues, bound));
    SqlStatement statement = m_connection->Prepare(sql);
    for (int i = 0; i < bound.size(); ++i)
        statement.bind(i + 1, bound.at(i));
    // A key that matches no row deletes nothing and is not reported.
    statement.step();
}

QVariantList TableWriter::read(qint64 rowId, const QStringList &columns)
{
    // No columns means no query and an empty result.
    if (columns.isEmpty())
        return {};
    auto lock = m_connection->lock();
    SqlStatement statement = m_connection->Prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(quoted(columns).join(QLatin1Char(',')), TFDConnection::QuoteName(m_table)));
    statement.bind(1, rowId);
    QVariantList values;
    // No row with that rowid gives an empty list; otherwise one value per column, in order.
    if (statement.step()) {
        for (int i = 0; i < columns.size(); ++i)
            values << statement.column(i);
    }
    return values;
}

QString TableWriter::where(const QStringList &keys, const QVariantList &keyValues, QVariantList &bound) const
{
    QStringList conditions;
    for (int i = 0; i < keys.size(); ++i) {
        // A null key compares with IS NULL and binds nothing, since "=?" with null matches no row:
        // keys id and name with name null give id=? AND name IS NULL, binding only id's value.
        if (FieldValue::isNull(keyValues.at(i))) {
            conditions << TFDConnection::QuoteName(keys.at(i)) + QStringLiteral(" IS NULL");
        } else {
            conditions << TFDConnection::QuoteName(keys.at(i)) + QStringLiteral("=?");
            bound << keyValues.at(i);
        }
    }
    return conditions.join(QStringLiteral(" AND "));
}
