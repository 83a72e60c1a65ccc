/*
 * Converts values between local field kinds and the cloud's typed text. toCloud writes dates as
 * ISO text with milliseconds and "Z", floats with a point and at least one decimal, booleans as
 * True or False, blobs in Base64, and the rest as untyped text. toLocal reads by the cloud type
 * word first, then fits the value to the local kind; a date at the zero date and midnight reads as
 * null. sameValue compares two columns by the value their type means, not by their text.
 * readNumber accepts plain or locale numbers, and lengthenTimestamp pads timestamps so that
 * comparing their text matches time order.
 */
#include "CloudValueConverter.h"

#include "DataError.h"
#include "DateTimeText.h"
#include "FieldValue.h"

#include <QLocale>

#include <cmath>

const QString CloudValueConverter::TypeDateTime = QStringLiteral("Edm.DateTime");
const QString CloudValueConverter::TypeDouble = QStringLiteral("Edm.Double");
const QString CloudValueConverter::TypeInt32 = QStringLiteral("Edm.Int32");
const QString CloudValueConverter::TypeBoolean = QStringLiteral("Edm.Boolean");
const QString CloudValueConverter::TypeBinary = QStringLiteral("Edm.Binary");

namespace {
// The zero date pairs with midnight: null dates are written as it, and it reads back as null.
const QDateTime zeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

bool isDateKind(TFieldType kind)
{
    return kind == TFieldType::ftDateTime || kind == TFieldType::ftDate || kind == TFieldType::ftTime;
}

// A text assigned to a field converts to the field's kind.
QVariant textToKind(const QString &text, TFieldType kind)
{
    // Blank text becomes null for every kind except blob and the text kinds.
    switch (kind) {
    case TFieldType::ftBoolean: {
        const QString t = text.trimmed().toLower();
        if (t.isEmpty())
            return QVariant();
        // The text is trimmed and lowercased first, so " TRUE " reads as true.
        if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("t"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("f"))
            return false;
        throw FieldValue::unreadable(TFieldType::ftBoolean, text);
    }
    case TFieldType::ftFloat: {
        if (text.trimmed().isEmpty())
            return QVariant();
        double v = 0;
        if (!CloudValueConverter::readNumber(text, &v))
            throw FieldValue::unreadable(TFieldType::ftFloat, text);
        return v;
    }
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc: {
        if (text.trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        // All integer kinds read as 64-bit whole numbers; "1.5" is refused.
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw FieldValue::unreadable(TFieldType::ftInteger, text);
        return v;
    }
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
        if (text.trimmed().isEmpty())
            return QVariant();
        return CloudValueConverter::readDateTime(text);
    case TFieldType::ftBlob:
        // A blob takes the text's UTF-8 bytes as they are.
        return text.toUtf8();
    default:
        return text;
    }
}
}

QDateTime SQLTimeStamp::toDateTime() const
{
    // Fraction is taken as milliseconds, matching ToSQLTimeStamp below.
    return QDateTime(QDate(Year, Month, Day), QTime(Hour, Minute, Second, Fraction));
}

SQLTimeStamp ToSQLTimeStamp(const QDateTime &value)
{
    SQLTimeStamp ts;
    const QDate d = value.date();
    const QTime t = value.time();
    ts.Year = d.year();
    ts.Month = d.month();
    ts.Day = d.day();
    ts.Hour = t.hour();
    ts.Minute = t.minute();
    ts.Second = t.second();
    ts.Fraction = t.msec();
    return ts;
}

QString CloudValueConverter::lengthenTimestamp(QString text)
{
    // A whole second sent without its fraction gets one, so that text order stays time order.
    if (text.size() < 28 && text.size() > 1 && !text.contains(QLatin1Char('.')))
        text.insert(text.size() - 1, QLatin1Char('.'));
    // Empty text stays empty.
    while (!text.isEmpty() && text.size() < 28)
        text.insert(text.size() - 1, QLatin1Char('0'));
    return text;
}

bool CloudValueConverter::readNumber(const QString &text, double *value)
{
    // Plain digits with a point read the same in every locale under the rule below.
    bool plain = false;
    // The first read is locale-free, so "1.5" reads as 1.5 everywhere, while "1,5" falls through
    // to the locale.
    const double quick = text.toDouble(&plain);
    if (plain) {
        // A text that reads as a non-finite value is refused.
        if (!std::isfinite(quick))
            return false;
        *value = quick;
        return true;
    }
    QLocale locale;
    // With group separators refused, "1.234" cannot be read as one thousand and more in a locale
    // whose decimal mark is a comma.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = locale.toDouble(text, &ok);
    // When the locale read fails, the first point becomes a comma and the text is read again.
    if (!ok) {
        QString second = text;
        const int dot = second.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            second[dot] = QLatin1Char(',');
        v = locale.toDouble(second, &ok);
    }
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

QVariant CloudValueConverter::readDateTime(const QString &text)
{
    QString t = text;
    // A fraction starting with .999 is cut to .999 before parsing, so it stays in its second.
    const int cut = t.indexOf(QLatin1String(".999"));
    if (cut >= 0)
        t = t.left(cut) + QLatin1String(".999Z");
    // ISO 8601 in UTC taken as the local clock value: the zone designator is dropped, not applied.
    QDate date;
    QTime time;
    if (!DateTimeText::parseIso(t, &date, &time))
        throw FieldValue::unreadable(TFieldType::ftDateTime, text);
    // The zero date at midnight reads as null, the counterpart of how toCloud writes null.
    if (date == zeroDate().date() && time == QTime(0, 0))
        return QVariant();
    return DateTimeText::toIso(date, time);
}

QString CloudValueConverter::floatText(double value)
{
    // Fifteen significant digits are kept. For example, 1e-7 prints with an exponent, so it is
    // redone as fixed text "0.000000100000000" and trimmed to "0.0000001".
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        s = QString::number(value, 'f', 15);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // The result is local text: its point becomes the locale's decimal mark.
    return s.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QVariant CloudValueConverter::toLocal(const QString &text, const QString &typeWord, TFieldType localKind)
{
    // Int32 reads like Double. For a date field the number is taken as days through fromDays, and
    // then goes through readDateTime, so the zero date becomes null.
    if (typeWord == TypeDouble || typeWord == TypeInt32) {
        double v = 0;
        if (!readNumber(text, &v))
            throw FieldValue::unreadable(TFieldType::ftFloat, text);
        if (isDateKind(localKind))
            return readDateTime(DateTimeText::toIso(DateTimeText::fromDays(v)));
        // Text fields get the number as local text, using floatText.
        if (localKind == TFieldType::ftString || localKind == TFieldType::ftMemo)
            return floatText(v);
        return v;
    }
    if (typeWord == TypeDateTime) {
        const QVariant dt = readDateTime(text);
        if (!dt.isValid() || isDateKind(localKind))
            return dt;
        // A cloud date going into a field that is not a date is converted from the date's text.
        return textToKind(dt.toString(), localKind);
    }
    if (typeWord == TypeBinary) {
        // Invalid Base64 throws DataError; a text field gets the decoded bytes as UTF-8.
        const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw DataError(QStringLiteral("Texto Base64 no válido"));
        if (localKind == TFieldType::ftBlob)
            return *decoded;
        return QString::fromUtf8(*decoded);
    }
    // An unknown or empty type word is read as text for the local kind.
    return textToKind(text, localKind);
}

CloudColumn CloudValueConverter::toCloud(const QString &name, const QVariant &value, TFieldType localKind)
{
    const bool isNull = !value.isValid() || value.isNull();
    switch (localKind) {
    case TFieldType::ftDateTime:
    case TFieldType::ftDate:
    case TFieldType::ftTime: {
        // From the stored text's date and time of day: a local time that a daylight-saving change skips
        // has no instant, so no QDateTime may stand between them.
        QDate date = zeroDate().date();
        QTime time(0, 0);
        if (!isNull)
            DateTimeText::parseIso(FieldValue::fromVariant(localKind, value).toString(), &date, &time);
        return {name, date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + time.toString(QStringLiteral("hh:mm:ss.zzz"))
                          + QLatin1Char('Z'),
                TypeDateTime};
    }
    case TFieldType::ftFloat: {
        // For example, in a comma locale 2.5 gives "2,5", which becomes "2.5"; 3 gives "3", which
        // becomes "3.0".
        QString s = isNull ? QString() : floatText(value.toDouble());
        const int comma = s.indexOf(QLatin1Char(','));
        if (comma >= 0)
            s[comma] = QLatin1Char('.');
        if (!s.contains(QLatin1Char('.')))
            s += QLatin1String(".0");
        return {name, s, TypeDouble};
    }
    case TFieldType::ftBoolean:
        // A null boolean is written as False.
        return {name, (!isNull && value.toBool()) ? QStringLiteral("True") : QStringLiteral("False"), TypeBoolean};
    case TFieldType::ftBlob:
        return {name, QString::fromLatin1(value.toByteArray().toBase64()), TypeBinary};
    default:
        // Other kinds are sent untyped; null becomes empty text.
        return {name, isNull ? QString() : value.toString(), QString()};
    }
}

bool CloudValueConverter::sameValue(const CloudColumn &a, const CloudColumn &b)
{
    // Identical text is equal whatever the type.
    if (a.value == b.value)
        return true;
    // The type comes from a, or from b when a has none, so one typed side is enough.
    const QString &type = a.type.isEmpty() ? b.type : a.type;
    try {
        if (type == TypeDouble || type == TypeInt32) {
            double x = 0;
            double y = 0;
            // Numbers compare by value, so "1.0" equals "1".
            return readNumber(a.value, &x) && readNumber(b.value, &y) && x == y;
        }
        if (type == TypeDateTime)
            return readDateTime(a.value) == readDateTime(b.value);
        if (type == TypeBoolean)
            return a.value.compare(b.value, Qt::CaseInsensitive) == 0;
        if (type == TypeBinary)
            return QByteArray::fromBase64(a.value.toLatin1()) == QByteArray::fromBase64(b.value.toLatin1());
    } catch (const DataError &) {
        return false;
    }
    // Untyped columns with differing text are unequal.
    return false;
}
