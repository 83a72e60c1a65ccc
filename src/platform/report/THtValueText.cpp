/*
 * Converts values for HTML templates in both directions. fieldValue turns a dataset field into a
 * ScriptValue. plain and formatted turn a ScriptValue into display text, and appendEscaped and
 * escaped write text with HTML entities. Date values are counted in days from DayZero, and
 * splitDays turns them into a QDate and QTime for both kinds of output. formatted hands an empty
 * pattern, and any type it does not treat itself, to plain.
 */
#include "THtValueText.h"

#include "DateTimeFormat.h"
#include "DateTimeText.h"
#include "FieldValue.h"
#include "FloatFormat.h"
#include "TDataSet.h"
#include "TField.h"

#include <cmath>

namespace {
// Day 0 of script date values: 2.5 is 1900-01-01 at 12:00.
const QDate DayZero(1899, 12, 30);
constexpr qint64 MSecsPerDay = 86400000;

// The day and time of a script date value, without time zones (they would only cost time here).
void splitDays(double days, QDate *date, QTime *time)
{
    // The fraction is taken with fabs, so for negative days the time still counts forward from
    // midnight: -1.25 gives 1899-12-29 at 06:00.
    qint64 whole = qint64(std::trunc(days));
    qint64 msecs = qRound64(std::fabs(days - double(whole)) * MSecsPerDay);
    // Rounding can reach a whole day, and QTime cannot hold that. For 0.99999999999, msecs rounds
    // to 86400000, so the day becomes 1 and the time 00:00.
    if (msecs >= MSecsPerDay) {
        msecs -= MSecsPerDay;
        whole += days >= 0 ? 1 : -1;
    }
    *date = DayZero.addDays(whole);
    *time = QTime::fromMSecsSinceStartOfDay(int(msecs));
}
}

ScriptValue THtValueText::fieldValue(const TField *field)
{
    if (field->IsNull())
        return ScriptValue::null();
    switch (field->DataType()) {
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
        // Dates are stored as ISO text: read it directly.
        const StoredValue stored = field->DataSet()->storedValue(field->Index());
        QDate date;
        QTime time;
        // When the stored value is not text, or its text does not parse as ISO, the field's own
        // AsDateTime conversion at the next return is used instead.
        if (stored.isText() && DateTimeText::parseIso(stored.textView(), &date, &time))
            return ScriptValue::dateTime(DateTimeText::toDays(date, time));
        return ScriptValue::fromDateTime(field->AsDateTime());
    }
    case TFieldType::ftTime:
        return ScriptValue::fromDateTime(field->AsDateTime());
    case TFieldType::ftFloat:
        return ScriptValue(field->AsFloat());
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
        // All integer kinds are widened to one 64-bit script integer.
        return ScriptValue(qint64(field->AsLargeInt()));
    case TFieldType::ftBoolean:
        return ScriptValue(field->AsBoolean());
    default:
        // Every other field type reaches scripts as its string form.
        return ScriptValue(field->AsString());
    }
}

QString THtValueText::plain(const ScriptValue &value)
{
    switch (value.type()) {
    case ScriptValue::Type::Empty:
    case ScriptValue::Type::Null:
        return QString();
    case ScriptValue::Type::Float:
        return FieldValue::formatFloat(value.toFloat());
    case ScriptValue::Type::DateTime: {
        QDate date;
        QTime time;
        splitDays(value.toDateValue(), &date, &time);
        return DateTimeText::toDisplay(date, time);
    }
    default:
        return value.toText();
    }
}

QString THtValueText::formatted(const ScriptValue &value, const QString &pattern)
{
    if (pattern.isEmpty())
        return plain(value);
    switch (value.type()) {
    case ScriptValue::Type::Empty:
    case ScriptValue::Type::Null:
        return QString();
    case ScriptValue::Type::Integer:
    case ScriptValue::Type::Float:
        // Integers go through the float pattern as well, by way of toFloat.
        return FloatFormat::format(pattern, value.toFloat());
    case ScriptValue::Type::DateTime: {
        QDate date;
        QTime time;
        splitDays(value.toDateValue(), &date, &time);
        // Built as UTC so that formatting applies no time-zone shift to the split date and time.
        return DateTimeFormat::format(pattern, QDateTime(date, time, Qt::UTC));
    }
    case ScriptValue::Type::Text: {
        bool isNumber = false;
        const double number = value.textPtr()->toDouble(&isNumber);
        return isNumber ? FloatFormat::format(pattern, number) : *value.textPtr();
    }
    default:
        return plain(value);
    }
}

void THtValueText::appendEscaped(QString &out, QStringView text)
{
    // plainStart is the first character not yet copied, so runs without special characters are
    // appended in one piece. For "a<b", "a" is copied before "&lt;", and "b" is copied by the tail
    // append after the loop.
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char *entity = nullptr;
        switch (c) {
        case u'&': entity = "&amp;"; break;
        case u'<': entity = "&lt;"; break;
        case u'>': entity = "&gt;"; break;
        case u'"': entity = "&quot;"; break;
        case u'\'': entity = "&#39;"; break;
        default: continue;
        }
        out += text.mid(plainStart, i - plainStart);
        out += QLatin1String(entity);
        plainStart = i + 1;
    }
    out += text.mid(plainStart);
}

QString THtValueText::escaped(QStringView text)
{
    QString out;
    // The input size is a lower bound, since each entity only lengthens the text.
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}
