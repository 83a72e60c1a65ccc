#pragma once

#include <QString>

// Local column type of a schema column, chosen by its name first and then by its schema word.
class SchemaColumnType {
public:
    static QString forColumn(const QString &name, const QString &word);
    // The schema word of a field definition's type ("Texto" -> "string", ...); empty when unknown.
    static QString wordForFieldType(const QString &tipo);
};
