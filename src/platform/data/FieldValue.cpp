/*
 * Converts field values into each kind's stored form: ISO text for date kinds, int or qlonglong
 * for integers, double, bool, QByteArray for blobs, or QString. Values come in from three places:
 * raw storage values (fromStorage), caller QVariants (fromVariant) and user text (fromText). It
 * also reads StoredValue back as a variant, display text, number, boolean or date-time, and orders
 * values for sorting. fromStorage never throws and returns the raw value when it cannot convert,
 * while fromVariant and fromText throw DataError. The to* readers treat null as zero, false or a
 * null date. They fall back to fromText on the stored text, so unreadable text throws there too.
 */
#include "FieldValue.h"

#include "DataError.h"
#include "DateTimeText.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {
bool isFloating(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

bool isNumeric(const QVariant &value)
{
    return FieldValue::isIntegral(value) || isFloating(value);
}

bool readBoolean(const QString &text, bool *value)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("t") || word == QLatin1String("y") || word == QLatin1String("1"))
        *value = true;
    else if (word == QLatin1String("false") || word == QLatin1String("f") || word == QLatin1String("n") || word == QLatin1String("0"))
        *value = false;
    else
        return false;
    return true;
}

QVariant integerOf(TFieldType type, qlonglong value, const QVariant &original)
{
    if (type == TFieldType::ftLargeint)
        return value;
    // Only ftLargeint takes the full qlonglong range; the other integer kinds must fit an int or
    // throw.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw DataError(QStringLiteral("«%1» está fuera del intervalo de un entero").arg(original.toString()));
    return int(value);
}

DataError conversionError(const QVariant &value)
{
    return DataError(QStringLiteral("No se puede convertir «%1» al tipo del campo").arg(value.toString()));
}
}

bool FieldValue::isNumber(TFieldType type)
{
    return type == TFieldType::ftFloat || type == TFieldType::ftInteger || type == TFieldType::ftLargeint
           || type == TFieldType::ftAutoInc;
}

bool FieldValue::isDate(TFieldType type)
{
    return type == TFieldType::ftDateTime || type == TFieldType::ftDate || type == TFieldType::ftTime;
}

QVariant FieldValue::fromStorage(TFieldType type, const QVariant &raw)
{
    // A null raw value stays null for every kind.
    if (isNull(raw))
        return QVariant();
    const int kind = raw.typeId();
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
        if (kind == QMetaType::QString)
            return raw;
        if (kind == QMetaType::QByteArray)
            return QString::fromUtf8(raw.toByteArray());
        return raw.toString();
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: {
        bool ok = true;
        qlonglong value = 0;
        // Accepts a qlonglong, trimmed integer text, or a double that rounds into the qlonglong
        // range, so 2.6 becomes 3. Any other raw value is returned unchanged.
        if (kind == QMetaType::LongLong)
            value = raw.toLongLong();
        else if (kind == QMetaType::QString)
            value = raw.toString().trimmed().toLongLong(&ok);
        else if (const std::optional<qlonglong> whole = kind == QMetaType::Double ? rounded(raw.toDouble()) : std::nullopt)
            value = *whole;
        else
            ok = false;
        if (!ok)
            return raw;
        if (type == TFieldType::ftLargeint)
            return value;
        // Unlike integerOf, an int-kind value too wide for int is kept as qlonglong rather than
        // rejected.
        const bool fits = value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
        return fits ? QVariant(int(value)) : QVariant(value);
    }
    case TFieldType::ftFloat: {
        if (kind == QMetaType::Double)
            return raw;
        if (kind == QMetaType::LongLong)
            return double(raw.toLongLong());
        bool ok = false;
        const double value = raw.toString().trimmed().toDouble(&ok);
        return ok ? QVariant(value) : raw;
    }
    case TFieldType::ftBoolean: {
        if (kind == QMetaType::LongLong || kind == QMetaType::Double)
            return raw.toDouble() != 0;
        bool value = false;
        // Text such as "Y" or " 0 " becomes a bool, while unreadable text stays a string.
        return kind == QMetaType::QString && readBoolean(raw.toString(), &value) ? QVariant(value) : raw;
    }
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
    case TFieldType::ftTime: {
        if (kind != QMetaType::QString)
            return raw;
        // ISO text with a 'T' or a short time is rewritten in toIso form; unreadable text is kept
        // as it is.
        const QString iso = DateTimeText::normalizedIso(raw.toString());
        return iso.isNull() ? raw : QVariant(iso);
    }
    case TFieldType::ftBlob:
        return kind == QMetaType::QString ? QVariant(raw.toString().toUtf8()) : raw;
    case TFieldType::ftUnknown:
        break;
    }
    return raw;
}

// Guesses a kind from a raw value when the declared type is unknown. Any raw type not listed gives
// ftUnknown.
TFieldType FieldValue::typeOfStorage(const QVariant &raw)
{
    switch (raw.typeId()) {
    case QMetaType::QString:
        return TFieldType::ftString;
    case QMetaType::LongLong:
        return TFieldType::ftLargeint;
    case QMetaType::Double:
        return TFieldType::ftFloat;
    case QMetaType::QByteArray:
        return TFieldType::ftBlob;
    default:
        return TFieldType::ftUnknown;
    }
}

QVariant FieldValue::fromVariant(TFieldType type, const QVariant &value)
{
    if (isNull(value))
        return QVariant();
    const int kind = value.typeId();
    // Strings of every kind go through fromText, so blank text for a number becomes null and bad
    // text throws.
    if (kind == QMetaType::QString)
        return fromText(type, value.toString());
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
        if (kind == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (isFloating(value))
            return formatFloat(value.toDouble());
        if (kind == QMetaType::QDateTime)
            return DateTimeText::toDisplay(value.toDate(), value.toTime());
        if (kind == QMetaType::QDate)
            return DateTimeText::toDisplay(value.toDate(), QTime(0, 0));
        if (kind == QMetaType::QByteArray)
            return QString::fromUtf8(value.toByteArray());
        return value.toString();
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
        // A bool becomes 1 or 0, and a double is rounded half away from zero before the range
        // check.
        if (kind == QMetaType::Bool)
            return integerOf(type, value.toBool() ? 1 : 0, value);
        if (isIntegral(value))
            return integerOf(type, value.toLongLong(), value);
        if (isFloating(value)) {
            if (const std::optional<qlonglong> whole = rounded(value.toDouble()))
                return integerOf(type, *whole, value);
            throw DataError(QStringLiteral("«%1» está fuera del intervalo de un entero").arg(value.toString()));
        }
        // Kinds not handled above, such as a QDate for a number field, end at the conversion error
        // after the switch.
        break;
    case TFieldType::ftFloat:
        if (kind == QMetaType::Bool)
            return value.toBool() ? 1.0 : 0.0;
        if (isNumeric(value))
            return value.toDouble();
        if (kind == QMetaType::QDateTime)
            return DateTimeText::toDays(value.toDate(), value.toTime());
        break;
    case TFieldType::ftBoolean:
        if (kind == QMetaType::Bool)
            return value.toBool();
        if (isNumeric(value))
            return value.toDouble() != 0;
        break;
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
        if (kind == QMetaType::QDateTime) {
            // A local time that a daylight-saving change skips is invalid as an instant but still a clock value.
            const QDateTime dateTime = value.toDateTime();
            // A QDateTime with an invalid date becomes null.
            return dateTime.date().isValid() ? QVariant(DateTimeText::toIso(dateTime.date(), dateTime.time())) : QVariant();
        }
        if (kind == QMetaType::QDate)
            return DateTimeText::toIso(value.toDate(), QTime(0, 0));
        // A time alone is stored on DayZero, so 14:30 becomes "1899-12-30 14:30:00.000".
        if (kind == QMetaType::QTime)
            return DateTimeText::toIso(QDate(1899, 12, 30), value.toTime());
        // Numbers are read as day counts, so 1.5 becomes "1899-12-31 12:00:00.000".
        if (isNumeric(value))
            return DateTimeText::toIso(DateTimeText::fromDays(value.toDouble()));
        break;
    case TFieldType::ftBlob:
        return kind == QMetaType::QByteArray ? value : QVariant(value.toString().toUtf8());
    case TFieldType::ftUnknown:
        return value;
    }
    throw conversionError(value);
}

QVariant FieldValue::fromText(TFieldType type, const QString &text)
{
    // Kinds for which isText holds keep the text untouched, including surrounding spaces and empty
    // text.
    if (isText(type))
        return text;
    if (type == TFieldType::ftBlob)
        return text.toUtf8();
    if (type == TFieldType::ftUnknown)
        return text;
    const QString trimmed = text.trimmed();
    // Blank text is null for number, boolean and date kinds rather than an error.
    if (trimmed.isEmpty())
        return QVariant();
    switch (type) {
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: {
        bool ok = false;
        const qlonglong value = trimmed.toLongLong(&ok);
        if (!ok)
            throw unreadable(type, text);
        return integerOf(type, value, text);
    }
    case TFieldType::ftFloat: {
        QLocale locale;
        // Uses the default locale's decimal separator, and any group separator makes the text
        // unreadable.
        locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        bool ok = false;
        const double value = locale.toDouble(trimmed, &ok);
        if (!ok)
            throw unreadable(type, text);
        return value;
    }
    case TFieldType::ftBoolean: {
        bool value = false;
        if (!readBoolean(trimmed, &value))
            throw unreadable(type, text);
        return value;
    }
    // Every other kind is read as a date: day-first text first, then ISO.
    default: {
        QDate date;
        QTime time;
        if (!DateTimeText::parseDisplay(trimmed, &date, &time)) {
            // Only ftTime also accepts a bare time such as "14:30", which is read as falling on
            // DayZero.
            if (type != TFieldType::ftTime || !DateTimeText::parseIso(QStringLiteral("1899-12-30 ") + trimmed, &date, &time))
                throw unreadable(type, text);
        }
        // An ftDate value keeps any time part its text carries.
        return DateTimeText::toIso(date, time);
    }
    }
}

DataError FieldValue::unreadable(TFieldType type, const QString &text)
{
    switch (type) {
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
        return DataError(QStringLiteral("«%1» no es un valor entero válido").arg(text));
    case TFieldType::ftFloat:
        return DataError(QStringLiteral("«%1» no es un valor numérico válido").arg(text));
    case TFieldType::ftBoolean:
        return DataError(QStringLiteral("«%1» no es un valor booleano válido").arg(text));
    default:
        return DataError(QStringLiteral("«%1» no es una fecha válida").arg(text));
    }
}

bool FieldValue::readDate(TFieldType type, const StoredValue &stored, QDate *date, QTime *time)
{
    // Date kinds are stored as ISO text; a stored value that is no such text is read as a display text.
    return isDate(type) && stored.isText() && DateTimeText::parseIso(stored.textView(), date, time);
}

// Date kinds whose stored text reads as ISO come back as QDateTime; everything else is left to
// StoredValue.
QVariant FieldValue::toVariant(TFieldType type, const StoredValue &stored)
{
    QDate date;
    QTime time;
    if (readDate(type, stored, &date, &time))
        return QDateTime(date, time);
    return stored.toVariant();
}

QString FieldValue::toText(TFieldType type, const StoredValue &stored)
{
    // Non-text stored values are formatted by their own kind, whatever the field type.
    switch (stored.kind()) {
    case StoredValue::Kind::Null:
        return QString();
    case StoredValue::Kind::Boolean:
        return stored.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case StoredValue::Kind::Float:
        return formatFloat(stored.toDouble());
    case StoredValue::Kind::Bytes:
        return QString::fromUtf8(stored.bytesView());
    case StoredValue::Kind::Integer:
    case StoredValue::Kind::LargeInt:
        return QString::number(stored.toLongLong());
    default:
        break;
    }
    QDate date;
    QTime time;
    if (readDate(type, stored, &date, &time)) {
        // ftTime shows only the clock, ftDate drops the time, and ftDateTime shows both.
        if (type == TFieldType::ftTime)
            return time.toString(QStringLiteral("hh:mm:ss"));
        return DateTimeText::toDisplay(date, type == TFieldType::ftDate ? QTime(0, 0) : time);
    }
    // Text that does not read as a date is returned as stored.
    return stored.toString();
}

double FieldValue::toFloat(TFieldType type, const StoredValue &stored)
{
    if (stored.isNull())
        return 0;
    if (stored.isNumeric() || stored.isBoolean())
        return stored.toDouble();
    QDate date;
    QTime time;
    if (readDate(type, stored, &date, &time))
        return DateTimeText::toDays(date, time);
    // Other text is parsed as a locale float, so unreadable text throws and blank text gives 0.
    return fromText(TFieldType::ftFloat, stored.toString()).toDouble();
}

qlonglong FieldValue::toInteger(TFieldType type, const StoredValue &stored)
{
    if (stored.isNull())
        return 0;
    if (stored.isIntegral() || stored.isBoolean())
        return stored.toLongLong();
    // Floats and date kinds go through toFloat and are rounded, so a date-time at day 2.75 gives
    // 3.
    if (stored.isFloating() || isDate(type)) {
        const double value = toFloat(type, stored);
        if (const std::optional<qlonglong> whole = rounded(value))
            return *whole;
        throw DataError(QStringLiteral("«%1» está fuera del intervalo de un entero").arg(formatFloat(value)));
    }
    // Remaining text is parsed as an integer, and blank text gives 0.
    return fromText(TFieldType::ftLargeint, stored.toString()).toLongLong();
}

bool FieldValue::toBoolean(TFieldType, const StoredValue &stored)
{
    if (stored.isNull())
        return false;
    if (stored.isBoolean())
        return stored.toBool();
    if (stored.isNumeric())
        return stored.toDouble() != 0;
    return fromText(TFieldType::ftBoolean, stored.toString()).toBool();
}

QDateTime FieldValue::toDateTime(TFieldType type, const StoredValue &stored)
{
    if (stored.isNull())
        return QDateTime();
    QDate date;
    QTime time;
    if (readDate(type, stored, &date, &time))
        return QDateTime(date, time);
    if (stored.isNumeric())
        return DateTimeText::fromDays(stored.toDouble());
    // Non-ISO text is read as day-first or ISO text. Unreadable text throws, and blank text gives
    // an invalid QDateTime.
    const QVariant iso = fromText(TFieldType::ftDateTime, stored.toString());
    DateTimeText::parseIso(iso.toString(), &date, &time);
    return QDateTime(date, time);
}

int FieldValue::compare(const StoredValue &left, const StoredValue &right)
{
    const bool leftNull = left.isNull(), rightNull = right.isNull();
    // Nulls sort before every value, and two nulls are equal.
    if (leftNull || rightNull)
        return int(rightNull) - int(leftNull);
    const bool leftNumber = left.isNumeric() || left.isBoolean();
    const bool rightNumber = right.isNumeric() || right.isBoolean();
    if (leftNumber && rightNumber) {
        // Any floating side forces a double comparison. Otherwise integers are compared exactly,
        // keeping qlonglong precision.
        if (left.isFloating() || right.isFloating()) {
            const double a = left.toDouble(), b = right.toDouble();
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        const qlonglong a = left.toLongLong(), b = right.toLongLong();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (left.isBytes() && right.isBytes())
        return left.bytesView().compare(right.bytesView());
    if (left.isText() && right.isText())
        return QAnyStringView::compare(left.textView(), right.textView(), Qt::CaseInsensitive);
    // Mixed kinds compare as text, so the number 10 sorts before the text "9".
    return left.toString().compare(right.toString(), Qt::CaseInsensitive);
}

bool FieldValue::isIntegral(const QVariant &value)
{
    // Bool is not listed, which is why callers test QMetaType::Bool before isIntegral.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

QString FieldValue::formatFloat(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as 0.3.
    return locale.toString(value, 'g', 15);
}

std::optional<qlonglong> FieldValue::rounded(double value)
{
    // std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double whole = std::round(value);
    // -2^63 and 2^63 are exact doubles: every double in between converts.
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
        return std::nullopt;
    return qlonglong(whole);
}
