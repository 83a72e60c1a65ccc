/*
 * create and extend both take their columns from columnsOf, which drops names that fail
 * IsPlainName, and type them through definition. A table made and a table widened therefore get
 * the same column text. create ends with a primary key on ROWKEY.
 */
#include "LocalTableSchema.h"

#include "CloudNames.h"
#include "FieldDefinitionCheck.h"
#include "SchemaColumnType.h"
#include "TFDConnection.h"

const CloudRow *LocalTableSchema::rowOf(const QList<CloudRow> &schemas, const QString &table)
{
    const CloudRow *found = nullptr;
    for (const CloudRow &row : schemas) {
        // Compared in upper case; a later match overwrites an earlier one, so the last of several
        // rows is returned.
        if (row.value(CloudNames::RowKey).toUpper() == table.toUpper())
            found = &row;
    }
    return found;
}

QList<CloudColumn> LocalTableSchema::columnsOf(const CloudRow &schema)
{
    // Column names come from a cloud row: one that is no name does not reach the SQL.
    QList<CloudColumn> columns;
    for (const CloudColumn &column : schema.columns) {
        if (FieldDefinitionCheck::IsPlainName(column.name))
            columns << column;
    }
    return columns;
}

QString LocalTableSchema::definition(const CloudColumn &column)
{
    return TFDConnection::QuoteName(column.name) + QLatin1Char(' ') + SchemaColumnType::forColumn(column.name, column.value);
}

void LocalTableSchema::create(TFDConnection *connection, const QString &table, const CloudRow &schema)
{
    // The table name is quoted, and the statement's lines end in CRLF.
    QString sql = QStringLiteral("CREATE TABLE ") + TFDConnection::QuoteName(table) + QStringLiteral("(\r\n");
    for (const CloudColumn &column : columnsOf(schema))
        sql += definition(column) + QStringLiteral(",\r\n");
    sql += QStringLiteral("PRIMARY KEY(`ROWKEY`))\r\n");
    connection->ExecSQL(sql);
}

QStringList LocalTableSchema::extend(TFDConnection *connection, const QString &table, const CloudRow &schema)
{
    // Held across reading the names and every ALTER, so the checks and the additions form one step
    // on the connection.
    auto lock = connection->lock();
    QStringList present = connection->GetFieldNames(table);
    QStringList added;
    for (const CloudColumn &column : columnsOf(schema)) {
        if (present.contains(column.name, Qt::CaseInsensitive))
            continue;
        connection->ExecSQL(QStringLiteral("ALTER TABLE ") + TFDConnection::QuoteName(table) + QStringLiteral(" ADD COLUMN \r\n")
                            + definition(column) + QStringLiteral("\r\n"));
        // Remembered so that a row listing the same column twice, in different case, adds it once.
        present << column.name;
        added << column.name;
    }
    return added;
}
