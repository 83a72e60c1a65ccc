/*
 * Implements conversions, the bridge to and from Qt values, copying and destruction of
 * ScriptValue. The live union member is always the one m_type names, so copyFrom, moveFrom and
 * destroy switch on m_type and build or tear down that member in place, while trivial kinds move
 * as raw bytes. Text reads as a number through readInteger and then readNumber, date-times count
 * days from kDayZero, and arrays and records unfold into QVariant recursively up to
 * kMaxVariantDepth levels. dispose releases deep trees of arrays and records through one
 * per-thread pending list instead of recursion.
 */
#include "ScriptValue.h"

#include "ScriptArray.h"
#include "ScriptMessages.h"
#include "ScriptObjectHandles.h"
#include "ScriptRecord.h"
#include "ScriptRuntimeError.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include <cmath>
#include <cstring>

namespace {

// Day 0 of the date-time count: 1.0 is 1899-12-31, and a fraction of 0.25 is 06:00.
const QDate kDayZero(1899, 12, 30);
constexpr double kMsecsPerDay = 86400000.0;

// Trims first, then reads "$" followed by hex digits as hexadecimal ("$FF" gives 255) and anything
// else as decimal; false unless the rest is a whole integer, so "1.5" fails here.
bool readInteger(const QString &text, qint64 &out)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1Char('$')))
        out = t.mid(1).toLongLong(&ok, 16);
    else
        out = t.toLongLong(&ok, 10);
    return ok;
}

// Reads "1.5", "1,5" and the grouped forms "1.234,5" and "1,234.5".
bool readNumber(const QString &text, double &out)
{
    QString t = text.trimmed();
    const qsizetype comma = t.lastIndexOf(QLatin1Char(','));
    const qsizetype point = t.lastIndexOf(QLatin1Char('.'));
    // When both separators occur, the last one is the decimal point and every copy of the other is
    // removed as grouping: in "1.234,5" the comma comes last, so the point goes and the comma
    // becomes a point, giving 1234.5. A lone comma is a decimal point, so "1,5" reads 1.5.
    if (comma >= 0 && point >= 0) {
        t.remove(comma > point ? QLatin1Char('.') : QLatin1Char(','));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (comma >= 0) {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

// Arrays nested deeper than this do not convert to Qt values.
constexpr int kMaxVariantDepth = 64;

QVariant variantOf(const ScriptValue &value, int depth);

QVariant listVariant(const ScriptArray &array, int depth)
{
    // depth counts levels below the value toVariant began with; an array more than 64 levels in
    // raises EConvertError instead of recursing further.
    if (depth > kMaxVariantDepth)
        throw ScriptRuntimeError(ScriptMessages::tr("Arrays nested too deeply"), QStringLiteral("EConvertError"));
    QVariantList list;
    list.reserve(qsizetype(array.count()));
    for (const ScriptValue &item : array.items())
        list.append(variantOf(item, depth + 1));
    return list;
}

QVariant recordVariant(const ScriptRecord &record, int depth)
{
    if (depth > kMaxVariantDepth)
        throw ScriptRuntimeError(ScriptMessages::tr("Records nested too deeply"), QStringLiteral("EConvertError"));
    QVariantMap map;
    for (size_t i = 0; i < record.fields().size(); ++i)
        map.insert(record.type().fieldNames[i], variantOf(record.fields()[i], depth + 1));
    return map;
}

QVariant variantOf(const ScriptValue &value, int depth)
{
    // Arrays and records unfold here with the depth passed on; every other value converts through
    // toVariant.
    if (const ScriptArray *array = value.toArray())
        return listVariant(*array, depth);
    if (const ScriptRecord *record = value.toRecord())
        return recordVariant(*record, depth);
    return value.toVariant();
}

// The pending list of the outermost dispose running on this thread, or null when none runs; a
// nested dispose adds to it instead of starting its own.
thread_local std::vector<ScriptValue> *t_disposing = nullptr;

QString floatText(double v)
{
    // NaN and the infinities get fixed spellings before QString::number is asked.
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Up to 15 significant digits; an exponent is rewritten with a capital E and no plus sign or
    // leading zeros: "1e+20" becomes "1E20" and "1.5e-07" becomes "1.5E-7".
    QString s = QString::number(v, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e < 0)
        return s;
    return s.left(e) + QLatin1Char('E') + QString::number(s.mid(e + 1).toInt());
}

} // namespace

// Placement new is needed because no member of the union is alive yet; m_type is set first so it
// names the member being built. The default branch copies trivial kinds as raw bytes.
void ScriptValue::copyFrom(const ScriptValue &other)
{
    m_type = other.m_type;
    switch (m_type) {
    case Type::Text: new (&m_text) QString(other.m_text); break;
    case Type::Object: new (&m_object) QPointer<QObject>(other.m_object); break;
    case Type::Array: new (&m_array) std::shared_ptr<ScriptArray>(other.m_array); break;
    case Type::Record: new (&m_record) std::shared_ptr<ScriptRecord>(other.m_record); break;
    default: copyRaw(other); break;
    }
}

// The source keeps its type and a moved-from member (an empty string or a null pointer), which its
// own destructor still releases.
void ScriptValue::moveFrom(ScriptValue &&other) noexcept
{
    m_type = other.m_type;
    switch (m_type) {
    case Type::Text: new (&m_text) QString(std::move(other.m_text)); break;
    case Type::Object: new (&m_object) QPointer<QObject>(std::move(other.m_object)); break;
    case Type::Array: new (&m_array) std::shared_ptr<ScriptArray>(std::move(other.m_array)); break;
    case Type::Record: new (&m_record) std::shared_ptr<ScriptRecord>(std::move(other.m_record)); break;
    default: copyRaw(other); break;
    }
}

// Setting Empty afterwards keeps a later destructor or assignment from destroying the member a
// second time.
void ScriptValue::destroy() noexcept
{
    switch (m_type) {
    case Type::Text: m_text.~QString(); break;
    case Type::Object: m_object.~QPointer<QObject>(); break;
    case Type::Array: m_array.~shared_ptr<ScriptArray>(); break;
    case Type::Record: m_record.~shared_ptr<ScriptRecord>(); break;
    default: break;
    }
    m_type = Type::Empty;
}

void ScriptValue::assignFrom(const ScriptValue &other)
{
    // The copy is taken before destroy so other stays valid even when it lives inside what this
    // value releases, such as an item of this value's own array.
    ScriptValue copy(other);
    destroy();
    moveFrom(std::move(copy));
}

void ScriptValue::assignFrom(ScriptValue &&other) noexcept
{
    destroy();
    moveFrom(std::move(other));
}

ScriptValue ScriptValue::null()
{
    ScriptValue v;
    v.m_type = Type::Null;
    return v;
}

ScriptValue ScriptValue::dateTime(double days)
{
    ScriptValue v;
    v.m_type = Type::DateTime;
    v.m_float = days;
    return v;
}

ScriptValue ScriptValue::fromDateTime(const QDateTime &value)
{
    // An invalid QDateTime becomes day 0 rather than an error.
    return value.isValid() ? dateTime(dateValueOf(value)) : dateTime(0);
}

ScriptValue ScriptValue::fromList(const QList<ScriptValue> &items)
{
    // Items are appended in order from index 0.
    auto array = std::make_shared<ScriptArray>(0, 0, Type::Empty);
    for (const ScriptValue &item : items)
        array->append(item);
    return ScriptValue(std::move(array));
}

ScriptValue ScriptValue::fromVariant(const QVariant &value)
{
    if (!value.isValid())
        return null();
    const QMetaType type = value.metaType();
    // Pointers to QObject subclasses carry their own meta type ids, so the flag is tested before
    // the switch; the pointer is read straight from the variant's data.
    if (type.flags().testFlag(QMetaType::PointerToQObject))
        return ScriptValue(*static_cast<QObject *const *>(value.constData()));
    switch (type.id()) {
    case QMetaType::Nullptr:
        return null();
    case QMetaType::Bool:
        return ScriptValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return ScriptValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return ScriptValue(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
    case QMetaType::Char:
        return ScriptValue(value.toString());
    case QMetaType::QDateTime:
        return fromDateTime(value.toDateTime());
    case QMetaType::QDate:
        // A date alone gives a whole day count and a time alone a fraction of a day: 18:00 gives
        // 0.75.
        return dateTime(kDayZero.daysTo(value.toDate()));
    case QMetaType::QTime:
        return dateTime(value.toTime().msecsSinceStartOfDay() / kMsecsPerDay);
    case QMetaType::QVariant:
        // A variant held inside a variant is unwrapped and converted again.
        return fromVariant(value.value<QVariant>());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QList<ScriptValue> items;
        // Items convert one by one, so a list of lists gives nested arrays.
        for (const QVariant &item : value.toList())
            items.append(fromVariant(item));
        return fromList(items);
    }
    default:
        break;
    }
    // For types the switch does not list: enumerations become integers, anything else that
    // converts to text becomes text, and the rest becomes null.
    if (type.flags().testFlag(QMetaType::IsEnumeration))
        return ScriptValue(value.toLongLong());
    if (value.canConvert<QString>())
        return ScriptValue(value.toString());
    return null();
}

ScriptValue ScriptValue::defaultOf(Type type)
{
    switch (type) {
    case Type::Integer: return ScriptValue(qint64(0));
    case Type::Float: return ScriptValue(0.0);
    case Type::Boolean: return ScriptValue(false);
    case Type::Text: return ScriptValue(QString());
    case Type::DateTime: return dateTime(0);
    case Type::Object: return nil();
    // Empty, Null, Array and Record give Empty; fresh arrays and records come from
    // ScriptType::initialValue instead.
    default: return ScriptValue();
    }
}

qint64 ScriptValue::convertedToInt() const
{
    switch (type()) {
    case Type::Integer: return m_int;
    // std::nearbyint rounds in the current rounding mode, by default to nearest with ties to even:
    // 2.5 gives 2 and 3.5 gives 4; integerOf then raises ERangeError beyond 64 bits.
    case Type::Float: return integerOf(std::nearbyint(m_float));
    case Type::Boolean: return m_bool ? 1 : 0;
    case Type::DateTime: return integerOf(std::nearbyint(m_float));
    case Type::Text: {
        const QString &t = m_text;
        qint64 i = 0;
        // The integer reading comes first so large values and "$" hex keep every digit; only then
        // is the text read as a float and rounded, so "2,5" gives 2.
        if (readInteger(t, i))
            return i;
        double d = 0;
        if (readNumber(t, d))
            return integerOf(std::nearbyint(d));
        throw convertError(t, ScriptMessages::tr("'%1' is not a valid integer value"));
    }
    case Type::Object:
        // The handle that stands for the object, which toObject turns back into the same object.
        return ScriptObjectHandles::handleOf(toObject());
    case Type::Array:
        throw ScriptRuntimeError(ScriptMessages::tr("An array is not a number"), QStringLiteral("EConvertError"));
    case Type::Record:
        throw ScriptRuntimeError(ScriptMessages::tr("A record is not a number"), QStringLiteral("EConvertError"));
    default:
        // Empty and Null read as 0.
        return 0;
    }
}

double ScriptValue::convertedToFloat() const
{
    switch (type()) {
    case Type::Integer: return double(m_int);
    case Type::Float: return m_float;
    case Type::DateTime: return m_float;
    case Type::Text: {
        const QString &t = m_text;
        double d = 0;
        if (readNumber(t, d))
            return d;
        throw convertError(t, ScriptMessages::tr("'%1' is not a valid floating point value"));
    }
    default:
        // Boolean, Object, Array, Record, Empty and Null go through toInt: True gives 1.0, Empty
        // gives 0.0, and an array or a record raises.
        return double(toInt());
    }
}

bool ScriptValue::convertedToBool() const
{
    switch (type()) {
    case Type::Boolean: return m_bool;
    case Type::Integer: return m_int != 0;
    case Type::Float: return m_float != 0;
    case Type::DateTime: return m_float != 0;
    case Type::Object: return toObject() != nullptr;
    // An array is true when it holds at least one item.
    case Type::Array: return toArray()->count() > 0;
    case Type::Record: throw ScriptRuntimeError(ScriptMessages::tr("A record is not a boolean"), QStringLiteral("EConvertError"));
    case Type::Text: {
        // Checked in order: "true" and "false" in any case, then blank text as false, then any
        // number by whether it is non-zero, so " 0,0 " is false.
        const QString t = m_text.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.isEmpty())
            return false;
        double d = 0;
        if (readNumber(t, d))
            return d != 0;
        throw convertError(t, ScriptMessages::tr("'%1' is not a valid boolean value"));
    }
    default:
        return false;
    }
}

QString ScriptValue::toText() const
{
    switch (type()) {
    case Type::Text: return m_text;
    case Type::Integer: return integerText(m_int);
    case Type::Float: return floatText(m_float);
    case Type::Boolean: return m_bool ? QStringLiteral("True") : QStringLiteral("False");
    case Type::DateTime: {
        const double days = m_float;
        const QDateTime dt = dateTimeOf(days);
        // A whole day count shows the date alone, and a count whose whole part is 0 shows the time
        // alone: 0.5 shows "12:00:00", while 45000.25 shows both. Day 0 itself is whole and shows
        // "30/12/1899".
        if (days == std::trunc(days))
            return dt.toString(QStringLiteral("dd/MM/yyyy"));
        if (std::trunc(days) == 0)
            return dt.toString(QStringLiteral("HH:mm:ss"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case Type::Object:
        // nil reads as empty text; a live object raises.
        if (!toObject())
            return QString();
        throw ScriptRuntimeError(ScriptMessages::tr("An object is not a text"), QStringLiteral("EConvertError"));
    case Type::Array:
        throw ScriptRuntimeError(ScriptMessages::tr("An array is not a text"), QStringLiteral("EConvertError"));
    case Type::Record:
        throw ScriptRuntimeError(ScriptMessages::tr("A record is not a text"), QStringLiteral("EConvertError"));
    default:
        return QString();
    }
}

double ScriptValue::toDateValue() const
{
    if (type() == Type::DateTime)
        return m_float;
    if (type() == Type::Text) {
        const QString t = m_text.trimmed();
        // Formats are tried in this order, each first as a date-time and then as a time of day;
        // the first that parses wins, and text that matches none raises EConvertError.
        for (const char *format : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd HH:mm:ss.zzz",
                                   "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd", "HH:mm:ss", "HH:mm"}) {
            const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
            if (dt.isValid())
                return dateValueOf(dt);
            const QTime time = QTime::fromString(t, QLatin1String(format));
            if (time.isValid())
                return time.msecsSinceStartOfDay() / kMsecsPerDay;
        }
        throw convertError(t, ScriptMessages::tr("'%1' is not a valid date and time"));
    }
    // Any other value reads as a day count, so the integer 1 is 1899-12-31.
    return toFloat();
}

QDateTime ScriptValue::toDateTime() const
{
    return dateTimeOf(toDateValue());
}

QObject *ScriptValue::toObject() const
{
    if (m_type == Type::Object)
        return m_object.data();
    if (type() == Type::Empty || type() == Type::Null)
        return nullptr;
    // An integer stands for an object only when ScriptObjectHandles knows it; an unknown handle
    // raises like any other non-object.
    if (type() == Type::Integer) {
        bool known = false;
        QObject *object = ScriptObjectHandles::objectOf(m_int, &known);
        if (known)
            return object;
    }
    throw ScriptRuntimeError(ScriptMessages::tr("%1 is not an object").arg(typeName(type())), QStringLiteral("EConvertError"));
}

ScriptArray *ScriptValue::toArray() const
{
    if (m_type == Type::Array)
        return m_array.get();
    return nullptr;
}

QList<ScriptValue> ScriptValue::toList() const
{
    QList<ScriptValue> list;
    if (const ScriptArray *array = toArray())
        list = QList<ScriptValue>(array->items().begin(), array->items().end());
    else if (type() != Type::Empty && type() != Type::Null)
        list.append(*this);
    return list;
}

QVariant ScriptValue::toVariant() const
{
    switch (type()) {
    case Type::Integer: return QVariant(m_int);
    case Type::Float: return QVariant(m_float);
    case Type::Boolean: return QVariant(m_bool);
    case Type::Text: return QVariant(m_text);
    case Type::DateTime: return QVariant(toDateTime());
    case Type::Object: return QVariant::fromValue(toObject());
    // Arrays and records start at depth 0 and unfold into a QVariantList and a QVariantMap.
    case Type::Array: return listVariant(*toArray(), 0);
    case Type::Record: return recordVariant(*toRecord(), 0);
    default:
        return QVariant();
    }
}

ScriptValue ScriptValue::convertedTo(Type target) const
{
    // Converting to the value's own type, or to Empty as variant, returns the value unchanged.
    if (target == type() || target == Type::Empty)
        return *this;
    switch (target) {
    case Type::Integer: return ScriptValue(toInt());
    case Type::Float: return ScriptValue(toFloat());
    case Type::Boolean: return ScriptValue(toBool());
    case Type::Text: return ScriptValue(toText());
    case Type::DateTime: return dateTime(toDateValue());
    case Type::Object: return ScriptValue(toObject());
    case Type::Array:
        // Only Empty, Null and nil convert to an array, and each gives a new empty one.
        if (type() == Type::Empty || type() == Type::Null || (type() == Type::Object && !toObject()))
            return fromList({});
        throw ScriptRuntimeError(ScriptMessages::tr("%1 is not an array").arg(typeName(type())), QStringLiteral("EConvertError"));
    case Type::Record:
        // Only a record converts to a record, and a record has already returned unchanged above.
        throw ScriptRuntimeError(ScriptMessages::tr("%1 is not a record").arg(typeName(type())), QStringLiteral("EConvertError"));
    default:
        // Null as the target keeps the value as it is.
        return *this;
    }
}

bool ScriptValue::operator==(const ScriptValue &other) const
{
    // Values of different types are never equal, so 1 and 1.0 differ, and so do a Float and a
    // DateTime with the same m_float; NaN differs even from itself.
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Integer: return m_int == other.m_int;
    case Type::Float:
    case Type::DateTime: return m_float == other.m_float;
    case Type::Boolean: return m_bool == other.m_bool;
    case Type::Text: return m_text == other.m_text;
    // Objects compare by the pointers the guards hold now, so two guards of a deleted object are
    // both null and therefore equal.
    case Type::Object: return m_object.data() == other.m_object.data();
    // Arrays and records compare by identity: two arrays with the same items differ unless they
    // are the same array.
    case Type::Array: return m_array == other.m_array;
    case Type::Record: return m_record == other.m_record;
    default: return true;
    }
}

QString ScriptValue::typeName(Type type)
{
    // Indexed by the enum's value, so the names must follow the order of ScriptValue::Type.
    static const char *const names[] = {"Empty", "Null", "Integer", "Float", "Boolean", "Text", "DateTime", "Object", "Array", "Record"};
    return QLatin1String(names[int(type)]);
}

double ScriptValue::dateValueOf(const QDateTime &value)
{
    const double days = double(kDayZero.daysTo(value.date()));
    const double fraction = value.time().msecsSinceStartOfDay() / kMsecsPerDay;
    // Before day 0 the fraction is subtracted, so its magnitude is always the time of day:
    // 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime ScriptValue::dateTimeOf(double days)
{
    // Far beyond any calendar date: no date, rather than an integer overflow.
    if (!(std::fabs(days) < 1e9))
        return QDateTime();
    // The whole part is the day and the magnitude of the rest is the time: -1.25 gives day -1 and
    // 21600000 ms, which is 06:00.
    qint64 day = qint64(std::trunc(days));
    qint64 msecs = std::llround(std::fabs(days - double(day)) * kMsecsPerDay);
    // Rounding can reach a full day: 0.9999999999 gives 86400000 ms, which becomes midnight of the
    // next day, counted away from zero.
    if (msecs >= qint64(kMsecsPerDay)) {
        msecs -= qint64(kMsecsPerDay);
        day += days < 0 ? -1 : 1;
    }
    return QDateTime(kDayZero.addDays(day), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

ScriptValue ScriptValue::copied(int depth) const
{
    // A record is always cloned, and so is a static array; a dynamic array stays shared, so after
    // an assignment both variables see the same items.
    if (m_type == Type::Record)
        return ScriptValue(m_record->clone(depth));
    if (m_type == Type::Array && m_array->isStatic())
        return ScriptValue(m_array->clone(depth));
    return *this;
}

void ScriptValue::checkTextLength(qsizetype length)
{
    // Lengths above kMaxTextLength (16 * 1024 * 1024) raise EOutOfMemory.
    if (length > kMaxTextLength)
        throw ScriptRuntimeError(ScriptMessages::tr("Text too long (more than %1 characters)").arg(kMaxTextLength),
                                 QStringLiteral("EOutOfMemory"));
}

ScriptValue ScriptValue::numberInText(const QString &text)
{
    // Most texts fail at their first character or by their length; only those that could be numbers are parsed.
    if (text.size() > 64)
        return ScriptValue();
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i == text.size())
        return ScriptValue();
    // Only a digit, a sign, '.' or '$' can start a number, so other texts stop here without
    // parsing: "  42" reads 42, "1,5" reads 1.5, and "x1" gives Empty.
    const QChar first = text.at(i);
    if (!first.isDigit() && first != QLatin1Char('-') && first != QLatin1Char('+') && first != QLatin1Char('.')
        && first != QLatin1Char('$'))
        return ScriptValue();
    qint64 integer = 0;
    // The integer reading is tried first, so "10" stays the integer 10 rather than 10.0.
    if (readInteger(text, integer))
        return ScriptValue(integer);
    double number = 0;
    if (readNumber(text, number))
        return ScriptValue(number);
    return ScriptValue();
}

bool ScriptValue::isSoleOwner() const
{
    // Only arrays and records can be held alone; every other kind answers false, so dispose and
    // assignable leave them alone.
    if (m_type == Type::Array)
        return m_array.use_count() == 1;
    if (m_type == Type::Record)
        return m_record.use_count() == 1;
    return false;
}

void ScriptValue::dispose(std::vector<ScriptValue> &values) noexcept
{
    // A dispose reached while another is running on this thread, for instance during the
    // destruction in the loop below, hands its solely held values to the outer list and returns,
    // so nesting never grows past one level however deep the tree. Values also held elsewhere are
    // only released by clear.
    if (t_disposing) {
        for (ScriptValue &value : values)
            if (value.isSoleOwner())
                t_disposing->push_back(std::move(value));
        values.clear();
        return;
    }
    std::vector<ScriptValue> pending;
    t_disposing = &pending;
    for (ScriptValue &value : values)
        if (value.isSoleOwner())
            pending.push_back(std::move(value));
    values.clear();
    // Pending values are destroyed one at a time, and values a nested dispose hands over land on
    // pending as well, so the loop ends only when none are left.
    while (!pending.empty()) {
        ScriptValue last = std::move(pending.back());
        pending.pop_back();
    }
    // Reset so that the next dispose on this thread starts its own list.
    t_disposing = nullptr;
}

bool ScriptValue::parseNumber(const QString &text, double &value)
{
    return readNumber(text, value);
}

qint64 ScriptValue::integerOf(double whole)
{
    // -2^63 and 2^63 are exact doubles: every double in between converts.
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
        beyondIntegers(floatText(whole));
    // beyondIntegers never returns, so the cast only sees values in range; NaN fails both
    // comparisons and raises as well.
    return qint64(whole);
}

void ScriptValue::beyondIntegers(const QString &number)
{
    throw ScriptRuntimeError(ScriptMessages::tr("%1 is beyond the range of integers").arg(number), QStringLiteral("ERangeError"));
}

// Returned rather than thrown, so callers write throw convertError(...).
ScriptRuntimeError ScriptValue::convertError(const QString &text, const QString &message)
{
    return ScriptRuntimeError(message.arg(text),
                              QStringLiteral("EConvertError"));
}

QString ScriptValue::integerText(qint64 value)
{
    // 24 units hold the longest result, the 20 characters of -9223372036854775808; digits are
    // written from the end backwards.
    char16_t digits[24];
    char16_t *end = digits + 24;
    char16_t *begin = end;
    // Negating in unsigned arithmetic keeps the most negative value: 0 - quint64(-2^63) is 2^63,
    // which qint64 cannot hold.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    // The do-while writes one digit for 0; -305 writes 5, 0 and 3, and then '-'.
    do {
        *--begin = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--begin = u'-';
    return QString(reinterpret_cast<const QChar *>(begin), end - begin);
}
