/*
 * Refusal answers the first check that fails, in this order: table, type, name shape, length,
 * reserved word, then duplicate. So a name that is both reserved and already present is reported
 * as reserved. IsPlainName also filters column names that come from cloud rows.
 */
#include "FieldDefinitionCheck.h"

#include "CloudNames.h"
#include "SchemaColumnType.h"
#include "TFDConnection.h"

#include <QRegularExpression>

namespace {
// The longest column name the cloud table service takes.
constexpr int MaxNameLength = 255;

// Columns that every row carries, in the local tables and in the cloud.
bool isRowColumn(const QString &name)
{
    // Compared without regard to case, so "rowkey" or "DELETED" are refused too.
    for (const QString &column : {CloudNames::PartitionKey, CloudNames::RowKey, CloudNames::Timestamp, QStringLiteral("Deleted")}) {
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
}

QString FieldDefinitionCheck::Refusal(const QString &tabla, const QString &campo, const QString &tipo,
                                      const QStringList &tables, const QStringList &columns)
{
    // Table names are compared with case, unlike column names.
    if (!tables.contains(tabla))
        return QStringLiteral("La tabla «%1» no existe. Elija una tabla de la lista.").arg(tabla);
    const QStringList types = SchemaColumnType::fieldTypes();
    if (!types.contains(tipo))
        return QStringLiteral("El tipo «%1» no existe. Elija uno de estos: %2.").arg(tipo, types.join(QStringLiteral(", ")));
    if (!IsPlainName(campo))
        return QStringLiteral("«%1» no sirve como nombre de campo: empiece por una letra y use solo letras, "
                              "números y el guion bajo (_), sin espacios ni otros signos.")
            .arg(campo);
    // The length is counted in UTF-16 code units.
    if (campo.size() > MaxNameLength)
        return QStringLiteral("El nombre del campo es demasiado largo: como mucho %1 caracteres.").arg(MaxNameLength);
    if (isRowColumn(campo) || TFDConnection::IsKeyword(campo))
        return QStringLiteral("«%1» es una palabra reservada: elija otro nombre para el campo.").arg(campo);
    if (columns.contains(campo, Qt::CaseInsensitive))
        return QStringLiteral("La tabla %1 ya tiene un campo llamado «%2».").arg(tabla, campo);
    return QString();
}

bool FieldDefinitionCheck::IsPlainName(const QString &name)
{
    // Anchored, so the whole name must match. Marks are allowed only after the first character, as
    // are digits, so "2campo" is refused. Compiled once.
    static const QRegularExpression identifier(QStringLiteral("^[\\p{L}_][\\p{L}\\p{Mn}\\p{Mc}\\p{Nd}_]*$"));
    return identifier.match(name).hasMatch();
}
