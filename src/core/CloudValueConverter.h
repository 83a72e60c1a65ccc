#pragma once

#include "CloudRow.h"
#include "FieldType.h"

#include <QDateTime>
#include <QVariant>

// The SQL time-stamp record of a date-time (fraction = milliseconds).
struct SQLTimeStamp {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Fraction = 0;
    QDateTime toDateTime() const;
};

SQLTimeStamp ToSQLTimeStamp(const QDateTime &value);

// Conversions between local column values and the texts and type words of cloud columns.
class CloudValueConverter {
public:
    static const QString TypeDateTime;
    static const QString TypeDouble;
    static const QString TypeInt32;
    static const QString TypeBoolean;
    static const QString TypeBinary;

    // Lengthens a service time stamp to 28 characters by inserting "0" before its last character.
    static QString lengthenTimestamp(QString text);
    // Local value of a cloud column for a local column of the given kind (dates as the cache's text). Throws DataError when
    // the text cannot be read (a number that does not parse or is not finite, a date that is no ISO date, bad Base64).
    static QVariant toLocal(const QString &text, const QString &typeWord, TFieldType localKind);
    // Cloud text and type word of a local value of the given kind.
    static CloudColumn toCloud(const QString &name, const QVariant &value, TFieldType localKind);

    // True when two cloud values of a column stand for the same value (a number, date, Boolean or Base64
    // text may be written in more than one way).
    static bool sameValue(const CloudColumn &a, const CloudColumn &b);

    // The number rule: the locale's reading, then with the first "." made ",".
    // False as well for what is no finite number ("Infinity", "NaN").
    static bool readNumber(const QString &text, double *value);
    // The date rule: ".999" run cut to ".999Z", ISO 8601 taken as written; the zero date gives null.
    // Date-times come back in the cache's text form: "yyyy-mm-dd", or "yyyy-mm-dd hh:mm:ss.zzz".
    static QVariant readDateTime(const QString &text);
    // The locale's shortest text of a number (15 significant digits, no grouping).
    static QString floatText(double value);
};
