#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

struct ScriptType;

// The fields of a record type declared by a script, in declaration order.
struct ScriptRecordType {
    QString name;
    std::vector<QString> fieldNames;
    std::vector<std::shared_ptr<const ScriptType>> fieldTypes;
    QHash<QString, int> fieldIndex;   // lower-case name -> position

    int indexOf(const QString &key) const { return fieldIndex.value(key, -1); }
};
