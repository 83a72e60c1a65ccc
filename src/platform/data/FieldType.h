#pragma once

#include <QString>

// Field kinds, decided by a column's declared SQL type (see fieldTypeFromDeclared).
enum class TFieldType { ftUnknown, ftString, ftMemo, ftFloat, ftBoolean, ftDateTime, ftDate, ftTime, ftBlob,
                        ftInteger, ftLargeint, ftAutoInc };

// NVARCHAR(n)/VARCHAR(n)/CHAR(n)/TEXT -> ftString (size n, 255 when not given), MEMO/CLOB -> ftMemo,
// FLOAT/REAL/DOUBLE/NUMERIC/DECIMAL -> ftFloat, BIT/BOOLEAN/BOOL -> ftBoolean, DATETIME/TIMESTAMP -> ftDateTime,
// DATE -> ftDate, TIME -> ftTime, BLOB -> ftBlob, INTEGER/INT/SMALLINT -> ftInteger, BIGINT -> ftLargeint.
// Case-insensitive. Empty or unknown -> ftUnknown (callers then decide by the stored value).
TFieldType fieldTypeFromDeclared(const QString &declaredType, int *size = nullptr);
