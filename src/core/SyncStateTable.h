#pragma once

#include "TableFilter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TFDConnection;

// The cache's record of its own synchronisation, a small local table that travels in the snapshot: for
// each cloud table, the partition its rows belong to and the lower bound of its next pull.
class SyncStateTable {
public:
    static const QString TableName;   // "SYNCSTATE"

    explicit SyncStateTable(TFDConnection *connection) : m_connection(connection) {}

    void create();   // when missing
    // Lower bound of the next pull of table for partition; invalid when none is recorded or the record
    // is not a date-time in the form setWatermark writes (then the table is pulled whole).
    QDateTime watermark(const QString &table, const QString &partition) const;
    void setWatermark(const QString &table, const QString &partition, const QDateTime &since);
    // True when the record or the rows of any of tables belong to a partition other than partition.
    bool holdsOtherPartition(const QString &partition, const QStringList &tables) const;
    // The filter condition of rows changed after since, written from the date-time itself.
    static TableFilter changedSince(const QDateTime &since);

private:
    static QString text(const QDateTime &moment);

    TFDConnection *m_connection;
};
