#pragma once

#include "TableFilter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TFDConnection;

// The cache's record of its own synchronisation, small local tables that travel in the snapshot: for
// each cloud table, the partition its rows belong to and the lower bound of its next pull; and the columns
// a table gained after its rows came, whose values the cloud may hold and the cache does not yet.
class SyncStateTable {
public:
    static const QString TableName;          // "SYNCSTATE"
    static const QString UnfilledTableName;  // "SYNCUNFILLED"

    explicit SyncStateTable(TFDConnection *connection) : m_connection(connection) {}

    void create();   // when missing
    // Lower bound of the next pull of table for partition; invalid when none is recorded or the record
    // is not a date-time in the form setWatermark writes (then the table is pulled whole).
    QDateTime watermark(const QString &table, const QString &partition) const;
    void setWatermark(const QString &table, const QString &partition, const QDateTime &since);
    // Columns of table that its cached rows hold no values for yet: the table's next pull comes whole.
    void markUnfilled(const QString &table, const QStringList &columns);
    QStringList unfilled(const QString &table) const;
    // A whole pull has brought the values of columns.
    void markFilled(const QString &table, const QStringList &columns);
    // True when the record or the rows of any of tables belong to a partition other than partition.
    bool holdsOtherPartition(const QString &partition, const QStringList &tables) const;
    // The filter condition of rows changed after since, written from the date-time itself.
    static TableFilter changedSince(const QDateTime &since);

private:
    static QString text(const QDateTime &moment);

    TFDConnection *m_connection;
};
