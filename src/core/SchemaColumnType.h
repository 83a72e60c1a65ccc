#pragma once

#include <QString>
#include <QStringList>

// Local column type of a schema column, chosen by its name first and then by its schema word; and the
// schema words of the field types that the user's own fields are defined with.
class SchemaColumnType {
public:
    static QString forColumn(const QString &name, const QString &word);
    // The field types of a field definition ("Tipo"), in the order they are offered.
    static QStringList fieldTypes();
    // The schema word of a field type ("Texto" -> "string", ...); another word is its own schema word.
    static QString wordForFieldType(const QString &tipo);
};
