/*
 * Keeps two small SQLite tables through the shared connection: SYNCSTATE, holding one watermark
 * row per table name with its partition, and SYNCUNFILLED, holding one row per upper-cased table
 * and column whose cached values are missing. Marking columns unfilled also drops that table's
 * watermark, so watermark answers invalid and the next pull takes the table whole. markFilled then
 * clears those columns. Watermarks are written, and checked on reading, in one fixed UTC text
 * form.
 */
#include "SyncStateTable.h"

#include "CloudNames.h"
#include "TFDConnection.h"

const QString SyncStateTable::TableName = QStringLiteral("SYNCSTATE");
const QString SyncStateTable::UnfilledTableName = QStringLiteral("SYNCUNFILLED");

void SyncStateTable::create()
{
    // IF NOT EXISTS makes repeated calls harmless. TableName is the primary key, so setWatermark's
    // INSERT OR REPLACE keeps one row per table whatever its partition.
    m_connection->ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS %1(TableName NVARCHAR(255) PRIMARY KEY, "
                                         "PartitionKey NVARCHAR(255), Watermark NVARCHAR(30))")
                              .arg(TableName));
    // The composite key lets markUnfilled's INSERT OR IGNORE skip a column that is already marked.
    m_connection->ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS %1(TableName NVARCHAR(255), ColumnName NVARCHAR(255), "
                                         "PRIMARY KEY(TableName, ColumnName))")
                              .arg(UnfilledTableName));
}

void SyncStateTable::markUnfilled(const QString &table, const QStringList &columns)
{
    // An empty list leaves the watermark in place, since no column has become missing.
    if (columns.isEmpty())
        return;
    auto lock = m_connection->lock();
    for (const QString &column : columns)
        m_connection->ExecSQL(QStringLiteral("INSERT OR IGNORE INTO %1(TableName, ColumnName) VALUES (?, ?)").arg(UnfilledTableName),
                              {table.toUpper(), column});
    // Removing the watermark, matched without regard to case, makes watermark() answer invalid, so
    // the next pull brings every row and with it the new columns' values.
    m_connection->ExecSQL(QStringLiteral("DELETE FROM %1 WHERE upper(TableName) = ?").arg(TableName), {table.toUpper()});
}

QStringList SyncStateTable::unfilled(const QString &table) const
{
    auto lock = m_connection->lock();
    // Before create has run the table may be absent; then the answer is an empty list instead of a
    // failed query.
    if (!m_connection->GetTableNames().contains(UnfilledTableName))
        return {};
    SqlStatement columns = m_connection->Prepare(
        QStringLiteral("SELECT ColumnName FROM %1 WHERE TableName = ? ORDER BY ColumnName").arg(UnfilledTableName));
    // markUnfilled stores names upper-cased, so the lookup upper-cases too; results come sorted by
    // column name.
    columns.bind(1, table.toUpper());
    QStringList names;
    while (columns.step())
        names << columns.column(0).toString();
    return names;
}

void SyncStateTable::markFilled(const QString &table, const QStringList &columns)
{
    auto lock = m_connection->lock();
    // Deleting a column that was never marked does nothing; the table name is upper-cased to match
    // markUnfilled's rows.
    for (const QString &column : columns)
        m_connection->ExecSQL(QStringLiteral("DELETE FROM %1 WHERE TableName = ? AND ColumnName = ?").arg(UnfilledTableName),
                              {table.toUpper(), column});
}

QString SyncStateTable::text(const QDateTime &moment)
{
    // Always UTC with three millisecond digits and a literal Z, so every stored watermark has the
    // same form whatever the time zone of moment.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QDateTime SyncStateTable::watermark(const QString &table, const QString &partition) const
{
    const QVariant stored = m_connection->ExecSQLScalar(
        QStringLiteral("SELECT Watermark FROM %1 WHERE TableName = ? AND PartitionKey = ?").arg(TableName),
        {table, partition});
    const QString written = stored.toString();
    QDateTime moment = QDateTime::fromString(written, Qt::ISODateWithMs);
    // Round-trip check: a stored value without the millisecond digits parses as valid but writes
    // back with ".000", so it differs and counts as no watermark; a missing row yields no parsable
    // text.
    if (!moment.isValid() || text(moment) != written)
        return QDateTime();
    return moment.toUTC();
}

void SyncStateTable::setWatermark(const QString &table, const QString &partition, const QDateTime &since)
{
    // Replaces the table's one row, also when partition differs from the one stored.
    m_connection->ExecSQL(
        QStringLiteral("INSERT OR REPLACE INTO %1(TableName, PartitionKey, Watermark) VALUES (?, ?, ?)").arg(TableName),
        {table, partition, text(since)});
}

bool SyncStateTable::holdsOtherPartition(const QString &partition, const QStringList &tables) const
{
    auto lock = m_connection->lock();
    const QStringList present = m_connection->GetTableNames();
    QStringList checked = tables;
    // The state table itself is checked first, so a watermark recorded for another partition
    // counts too.
    checked.prepend(TableName);
    for (const QString &table : checked) {
        // Tables not in the cache, or without a PartitionKey column (compared without case),
        // cannot tell and are skipped.
        if (!present.contains(table)
            || !m_connection->GetFieldNames(table).contains(CloudNames::PartitionKey, Qt::CaseInsensitive))
            continue;
        // Rows whose PartitionKey is empty, or NULL (a comparison with NULL is not true), do not
        // count as another partition; the table name is bracket-quoted.
        const QString sql = QStringLiteral("SELECT EXISTS(SELECT 1 FROM [%1] "
                                           "WHERE PartitionKey <> ? AND PartitionKey <> '')")
                                .arg(table);
        if (m_connection->ExecSQLScalar(sql, {partition}).toLongLong() != 0)
            return true;
    }
    return false;
}

TableFilter SyncStateTable::changedSince(const QDateTime &since)
{
    // Strictly greater, so a row stamped exactly at since is not pulled again.
    return TableFilter::greaterThan(CloudNames::Timestamp, since);
}
