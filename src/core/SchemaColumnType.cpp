/*
 * Maps the field types offered to the user to schema words, and schema words to local SQL column
 * types. forColumn checks the RowKey and Timestamp names first, whatever the word, and gives
 * NVARCHAR(255) for any word it does not know. wordForFieldType passes an unknown type through
 * unchanged, so forColumn then falls back to NVARCHAR(255).
 */
#include "SchemaColumnType.h"

#include "CloudNames.h"

QString SchemaColumnType::forColumn(const QString &name, const QString &word)
{
    if (name == CloudNames::RowKey)
        return QStringLiteral("NVARCHAR(255)");
    if (name == CloudNames::Timestamp)
        return QStringLiteral("NVARCHAR(30)");
    if (word == QLatin1String("memo"))
        return QStringLiteral("MEMO");
    if (word == QLatin1String("number"))
        return QStringLiteral("FLOAT");
    if (word == QLatin1String("boolean"))
        return QStringLiteral("BIT");
    if (word == QLatin1String("date"))
        return QStringLiteral("DATETIME");
    if (word == QLatin1String("binary"))
        return QStringLiteral("BLOB");
    return QStringLiteral("NVARCHAR(255)");
}

QStringList SchemaColumnType::fieldTypes()
{
    return {QStringLiteral("Texto"), QStringLiteral("Sí/No"), QStringLiteral("Fecha"), QStringLiteral("Número"),
            QStringLiteral("Imagen"), QStringLiteral("Enlace"), QStringLiteral("Memo"), QStringLiteral("Firma")};
}

QString SchemaColumnType::wordForFieldType(const QString &tipo)
{
    // Three field types share "string", so their local column types are the same.
    if (tipo == QLatin1String("Texto") || tipo == QLatin1String("Imagen") || tipo == QLatin1String("Enlace"))
        return QStringLiteral("string");
    if (tipo == QStringLiteral("Número"))
        return QStringLiteral("number");
    if (tipo == QLatin1String("Fecha"))
        return QStringLiteral("date");
    if (tipo == QStringLiteral("Sí/No"))
        return QStringLiteral("boolean");
    if (tipo == QLatin1String("Memo"))
        return QStringLiteral("memo");
    if (tipo == QLatin1String("Firma"))
        return QStringLiteral("binary");
    return tipo;
}
