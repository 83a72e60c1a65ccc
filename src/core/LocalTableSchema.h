#pragma once

#include "CloudRow.h"

#include <QString>
#include <QStringList>

class TFDConnection;

// A local table made or widened from the user's cloud schema row of that table: one column per column of
// the row whose name can be a field's (the row's own keys give the table's), typed by its schema word.
class LocalTableSchema {
public:
    // The schema row of table among a user's schema rows (the last of several); null when none.
    static const CloudRow *rowOf(const QList<CloudRow> &schemas, const QString &table);
    static void create(TFDConnection *connection, const QString &table, const CloudRow &schema);
    // Adds the columns the table lacks (names compared without regard to case); answers their names.
    static QStringList extend(TFDConnection *connection, const QString &table, const CloudRow &schema);

private:
    static QList<CloudColumn> columnsOf(const CloudRow &schema);
    static QString definition(const CloudColumn &column);
};
