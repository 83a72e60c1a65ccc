#pragma once

#include "CloudRow.h"
#include "CloudSettings.h"

#include <QList>
#include <QString>

#include <functional>

// One change of a column of a user's schema row ("schema", RowKey the table's name), made so that other
// devices' changes of the same row are kept and a change sent again is not made twice.
class SchemaChange {
public:
    QString table;
    QString field;
    QString type;        // the schema word; not used by "DELETE"
    QString operation;   // "INSERT", "UPDATE" (the column gets type) or "DELETE" (the column goes)

    // Reads the partition's schema rows into rows, makes the change in the table's row and writes it only
    // while the cloud row is as read; a row another device changed meanwhile is read again and the change
    // made on it. A row that already holds the change counts as written. True when the cloud row holds the
    // change (rows then shows it); false when there is no row for the table, the operation is none of the
    // three, the cloud refuses, or "INSERT" meets a column of that name holding another word. Throws
    // CloudError when the cloud could not be reached; with answerLost() it may hold the change.
    bool apply(const CloudSettings &settings, const QString &partition, const std::function<bool()> &stopped,
               QList<CloudRow> &rows) const;

private:
    enum class State { Absent, Applied, Conflicting };
    State stateOf(const CloudRow &row) const;
};
