#pragma once

#include "DataError.h"
#include "FieldType.h"
#include "StoredValue.h"

#include <QString>
#include <QVariant>

#include <optional>

// Conversions of one field kind's values. A dataset stores each value in its kind's form: QString for
// texts, int for ftInteger/ftAutoInc, qlonglong for ftLargeint, double, bool, QByteArray for blobs and
// the ISO text of DateTimeText for date kinds. A value that could not be read in its kind's form is
// kept as it came. Null is an invalid QVariant.
class FieldValue {
public:
    static bool isNull(const QVariant &value) { return !value.isValid() || value.isNull(); }

    // From a SQLite storage value; never fails.
    static QVariant fromStorage(TFieldType type, const QVariant &raw);
    // The kind a column of unknown declared type gets from a stored value.
    static TFieldType typeOfStorage(const QVariant &raw);

    // From any value a caller assigns; throws DataError when it cannot be converted.
    static QVariant fromVariant(TFieldType type, const QVariant &value);
    // From text in the default locale's conventions; empty text is null for every kind but texts.
    static QVariant fromText(TFieldType type, const QString &text);
    // The error for a text that does not read as a value of a number, Boolean or date kind.
    static DataError unreadable(TFieldType type, const QString &text);

    static QVariant toVariant(TFieldType type, const StoredValue &stored);   // dates as QDateTime
    static QString toText(TFieldType type, const StoredValue &stored);       // "" for null
    // The date and time of a stored date kind's value; false when it holds no ISO text.
    static bool readDate(TFieldType type, const StoredValue &stored, QDate *date, QTime *time);

    static double toFloat(TFieldType type, const StoredValue &stored);
    static qlonglong toInteger(TFieldType type, const StoredValue &stored);
    static bool toBoolean(TFieldType type, const StoredValue &stored);
    static QDateTime toDateTime(TFieldType type, const StoredValue &stored);

    static bool isText(TFieldType type) { return type == TFieldType::ftString || type == TFieldType::ftMemo; }
    static bool isNumber(TFieldType type);
    static bool isDate(TFieldType type);

    // Orders two stored values of the same kind: texts without regard to case, dates by their ISO text.
    static int compare(const StoredValue &left, const StoredValue &right);
    static QString formatFloat(double value);
    // Whether a variant holds one of the integer types.
    static bool isIntegral(const QVariant &value);
    // value rounded half away from zero, when the result fits in 64 bits.
    static std::optional<qlonglong> rounded(double value);
};
