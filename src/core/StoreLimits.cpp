/*
 * Estimates a row's size as the store counts it and reports the first limit it goes over.
 * Per-value limits are checked as each column is visited; the column count and total bytes are
 * checked after the loop. The TDataSet overload converts the fields to a CloudRow and reuses the
 * same check. check raises StoreLimitError with the message.
 */
#include "StoreLimits.h"

#include "CloudNames.h"
#include "CloudValueConverter.h"
#include "StoreLimitError.h"
#include "TDataSet.h"
#include "TField.h"
#include "TFields.h"

namespace {
using CloudNames::Timestamp;

bool isKey(const QString &name)
{
    return name == CloudNames::PartitionKey || name == CloudNames::RowKey;
}

// Bytes of a value as the store counts them.
qsizetype valueBytes(const CloudColumn &column, qsizetype binaryBytes)
{
    // Binary values are counted in decoded bytes plus 4.
    if (column.type == CloudValueConverter::TypeBinary)
        return 4 + binaryBytes;
    if (column.type == CloudValueConverter::TypeBoolean)
        return 1;
    if (column.type == CloudValueConverter::TypeInt32)
        return 4;
    if (column.type == CloudValueConverter::TypeDouble || column.type == CloudValueConverter::TypeDateTime
        || column.type == QLatin1String("Edm.Int64"))
        return 8;
    if (column.type == QLatin1String("Edm.Guid"))
        return 16;
    // Text and any other type cost 4 plus two bytes per UTF-16 unit; "abc" costs 10.
    return 4 + 2 * column.value.size();
}
}

QString StoreLimits::problem(const CloudRow &row)
{
    // Starts at 1 for the store's Timestamp. Any Timestamp in the row is skipped, so it is not
    // counted twice.
    int columns = 1;   // the store's own "Timestamp"
    qsizetype rowBytes = 4;
    for (const CloudColumn &column : row.columns) {
        if (column.name == Timestamp)
            continue;
        ++columns;
        // Keys add only their UTF-16 bytes, with no name or overhead, and are not held to the
        // value limits.
        if (isKey(column.name)) {
            rowBytes += 2 * column.value.size();
            continue;
        }
        qsizetype binaryBytes = 0;
        if (column.type == CloudValueConverter::TypeBinary) {
            // Decoded from base64 so the limit applies to stored bytes: 90000 base64 characters
            // decode to 67500 bytes, over 65536, and (67500+1023)/1024 reports 66 KB.
            binaryBytes = QByteArray::fromBase64(column.value.toLatin1()).size();
            if (binaryBytes > MaxBinaryBytes)
                return QStringLiteral("«%1» ocupa %2 KB y el almacenamiento en la nube admite como máximo 64 KB por valor.")
                    .arg(column.name)
                    .arg((binaryBytes + 1023) / 1024);
        } else if (column.value.size() > MaxTextLength) {
            return QStringLiteral("«%1» tiene %2 caracteres y el almacenamiento en la nube admite como máximo 32 K "
                                  "(%3) caracteres por valor.")
                .arg(column.name)
                .arg(column.value.size())
                .arg(MaxTextLength);
        }
        // Example: column "Nombre" holding "abc" adds 8 + 12 + 10 = 30 bytes.
        rowBytes += 8 + 2 * column.name.size() + valueBytes(column, binaryBytes);
    }
    if (columns > MaxColumns)
        return QStringLiteral("La fila tiene %1 columnas y el almacenamiento en la nube admite como máximo %2 por fila "
                              "(con PartitionKey, RowKey y Timestamp).")
            .arg(columns)
            .arg(MaxColumns);
    if (rowBytes > MaxRowBytes)
        return QStringLiteral("La fila ocupa %1 KB y el almacenamiento en la nube admite como máximo 1 MB por fila.")
            .arg((rowBytes + 1023) / 1024);
    return QString();
}

QString StoreLimits::problem(TDataSet *D)
{
    CloudRow row;
    TFields *fields = D->Fields();
    for (int i = 0; i < fields->Count(); ++i) {
        TField *field = fields->Fields(i);
        if (field->FieldName() != Timestamp)
            row.columns << CloudValueConverter::toCloud(field->FieldName(), field->Value(), field->DataType());
    }
    return problem(row);
}

void StoreLimits::check(const CloudRow &row)
{
    if (const QString message = problem(row); !message.isEmpty())
        throw StoreLimitError(message);
}

void StoreLimits::check(TDataSet *D)
{
    if (const QString message = problem(D); !message.isEmpty())
        throw StoreLimitError(message);
}
