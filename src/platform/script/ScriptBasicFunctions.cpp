/*
 * Registers the Basic dialect's built-in functions with a ScriptRegistry. Each entry is given a
 * name, its least and greatest argument counts and a lambda over the evaluated arguments. Helpers
 * in the anonymous namespace hold the date arithmetic, rounding, type naming and dimension lookup
 * that several entries share. Dates travel as double day values, whose fraction is the time of
 * day, and are converted through ScriptValue's date helpers. Bad arguments raise
 * ScriptRuntimeError, most often the shared invalid-call error.
 */
#include "ScriptBasicFunctions.h"

#include "ScriptArray.h"
#include "ScriptMessages.h"
#include "ScriptRegistry.h"
#include "ScriptRuntimeError.h"
#include "ScriptTextFunctions.h"
#include "ScriptTextSearch.h"

#include <QDate>
#include <QLocale>
#include <QRandomGenerator>

#include <cmath>

using Type = ScriptValue::Type;
using Args = QList<ScriptValue>;

namespace {

constexpr double kMsecsPerDay = 86400000.0;

ScriptRuntimeError invalidCall()
{
    return ScriptRuntimeError(ScriptMessages::tr("Invalid procedure call or argument"), QStringLiteral("EInvalidArgument"));
}

double dayOf(const QDate &date)
{
    // A date's day value is taken at midnight, so it carries no fractional part.
    return ScriptValue::dateValueOf(QDateTime(date, QTime(0, 0)));
}

// DateSerial rolls months and days over: DateSerial(2024, 13, 1) is 2025-01-01, DateSerial(2024, 3, 0) 2024-02-29.
double dateSerial(qint64 year, qint64 month, qint64 day)
{
    // Beyond these no date is valid; within them the sums below cannot overflow.
    constexpr qint64 kLimit = 100000000;
    if (year < -kLimit || year > kLimit || month < -kLimit || month > kLimit)
        throw invalidCall();
    // Months are counted from month 0 of year 0, so month overflow and underflow carry into the
    // year; (2024, 13) gives 24288 + 12 = 24300 months, which is month 1 of 2025.
    const qint64 months = year * 12 + (month - 1);
    // Division floors for negative totals. For months = -1, the year is (-1 - 11) / 12 = -1 and
    // the month is ((-1 % 12) + 12) % 12 + 1 = 12.
    const QDate first(int(months >= 0 ? months / 12 : (months - 11) / 12), int(((months % 12) + 12) % 12) + 1, 1);
    if (!first.isValid())
        throw invalidCall();
    // The day is added to the first of the month as a count of days, so any day number rolls over,
    // negative ones included.
    return dayOf(first) + double(day) - 1.0;
}

bool isNumeric(const ScriptValue &value)
{
    if (value.isNumber())
        return true;
    if (value.type() != Type::Text)
        return false;
    double number = 0;
    // Text counts as numeric only when ScriptValue::parseNumber accepts it. Other types, such as
    // Empty or Boolean, do not count.
    return ScriptValue::parseNumber(value.toText(), number);
}

bool isDate(const ScriptValue &value)
{
    if (value.type() == Type::DateTime)
        return true;
    if (value.type() != Type::Text)
        return false;
    // Text is a date when converting it succeeds; the runtime error from a failed conversion is
    // caught and only means false.
    try {
        ScriptValue(value.toText()).toDateValue();
        return true;
    } catch (const ScriptRuntimeError &) {
        return false;
    }
}

// "yyyy" year, "q" quarter, "m" month, "y" day of year, "d" day, "w" weekday, "ww" week, "h", "n", "s".
QString interval(const ScriptValue &value)
{
    // The unit is lowered before the lookup and returned lowered, which is the form dateAdd,
    // dateDiff and datePart compare against.
    const QString text = value.toText().toLower();
    static const QStringList known = {QStringLiteral("yyyy"), QStringLiteral("q"), QStringLiteral("m"), QStringLiteral("y"),
                                      QStringLiteral("d"), QStringLiteral("w"), QStringLiteral("ww"), QStringLiteral("h"),
                                      QStringLiteral("n"), QStringLiteral("s")};
    if (!known.contains(text))
        throw invalidCall();
    return text;
}

double dateAdd(const QString &unit, qint64 count, double value)
{
    // More years, quarters or months than any date spans.
    if ((count < -100000000 || count > 100000000) && (unit == QLatin1String("yyyy") || unit == QLatin1String("q") || unit == QLatin1String("m")))
        throw invalidCall();
    const QDateTime moment = ScriptValue::dateTimeOf(value);
    // The time of day is kept as an absolute fraction and put back with the sign of the new day
    // value; -1.25 keeps 0.25, and a new day of -3 gives -3.25.
    const double fraction = std::fabs(value - std::trunc(value));
    auto withDate = [&](const QDate &date) {
        const double day = dayOf(date);
        return day < 0 ? day - fraction : day + fraction;
    };
    // Year, quarter and month steps go through QDate, which clamps to the month's last valid day,
    // so Jan 31 plus one month gives the end of February.
    if (unit == QLatin1String("yyyy"))
        return withDate(moment.date().addYears(int(count)));
    if (unit == QLatin1String("q"))
        return withDate(moment.date().addMonths(int(count * 3)));
    if (unit == QLatin1String("m"))
        return withDate(moment.date().addMonths(int(count)));
    // Week, hour, minute and second steps add plain fractions of a day. Any other unit ("y", "d",
    // "w") adds whole days.
    if (unit == QLatin1String("ww"))
        return value + 7.0 * double(count);
    if (unit == QLatin1String("h"))
        return value + double(count) / 24.0;
    if (unit == QLatin1String("n"))
        return value + double(count) / 1440.0;
    if (unit == QLatin1String("s"))
        return value + double(count) / 86400.0;
    return value + double(count);
}

qint64 dateDiff(const QString &unit, double from, double to)
{
    const QDate a = ScriptValue::dateTimeOf(from).date(), b = ScriptValue::dateTimeOf(to).date();
    // Calendar units compare only the year, quarter or month fields of the two dates, so 31 Dec to
    // 1 Jan counts as one year.
    if (unit == QLatin1String("yyyy"))
        return b.year() - a.year();
    if (unit == QLatin1String("q"))
        return (b.year() - a.year()) * 4 + (b.month() - 1) / 3 - (a.month() - 1) / 3;
    if (unit == QLatin1String("m"))
        return (b.year() - a.year()) * 12 + b.month() - a.month();
    // Weeks, for both "w" and "ww", are the whole days between the two values divided by 7 and
    // floored: 6 days gives 0 and -1 day gives -1.
    if (unit == QLatin1String("ww") || unit == QLatin1String("w"))
        return qint64(std::floor((std::floor(to) - std::floor(from)) / 7.0));
    // The difference is rounded to whole seconds first and then truncated toward zero, so 59.6
    // seconds rounds to 60 and counts as one minute.
    const double seconds = std::round((to - from) * 86400.0);
    if (unit == QLatin1String("h"))
        return qint64(std::trunc(seconds / 3600.0));
    if (unit == QLatin1String("n"))
        return qint64(std::trunc(seconds / 60.0));
    if (unit == QLatin1String("s"))
        return qint64(seconds);
    // The remaining units ("y", "d") count the midnights crossed, as the difference of the floored
    // values.
    return qint64(std::floor(to) - std::floor(from));
}

qint64 datePart(const QString &unit, double value)
{
    const QDateTime moment = ScriptValue::dateTimeOf(value);
    const QDate date = moment.date();
    if (unit == QLatin1String("yyyy")) return date.year();
    if (unit == QLatin1String("q")) return (date.month() - 1) / 3 + 1;
    if (unit == QLatin1String("m")) return date.month();
    if (unit == QLatin1String("y")) return date.dayOfYear();
    // Qt numbers Monday 1 to Sunday 7; % 7 + 1 makes Sunday 1 and Saturday 7.
    if (unit == QLatin1String("w")) return date.dayOfWeek() % 7 + 1;
    if (unit == QLatin1String("ww")) return date.weekNumber();
    if (unit == QLatin1String("h")) return moment.time().hour();
    if (unit == QLatin1String("n")) return moment.time().minute();
    if (unit == QLatin1String("s")) return moment.time().second();
    return date.day();
}

// Round(x, digits) with ties to even, as Basic rounds.
ScriptValue roundEven(const Args &a)
{
    // With one argument the result is an integer. Values that are not finite or lie beyond about
    // ±9.2e18 cannot fit a qint64 and are rejected.
    if (a.size() < 2) {
        const double x = a[0].toFloat();
        if (!std::isfinite(x) || std::fabs(x) >= 9.2e18)
            throw invalidCall();
        // std::nearbyint uses the current rounding mode, by default ties to even, so 2.5 gives 2
        // and 3.5 gives 4.
        return ScriptValue(qint64(std::nearbyint(x)));
    }
    // With digits, the value is scaled by 10^digits, rounded and scaled back, and stays a float;
    // Round(0.125, 2) scales to 12.5, rounds to 12 and gives 0.12.
    const double scale = std::pow(10.0, double(a[1].toInt()));
    return ScriptValue(std::nearbyint(a[0].toFloat() * scale) / scale);
}

qint64 checkedInt(double x)
{
    // CInt, CLng and CByte all use this, so each accepts the same 64-bit range and none narrows
    // further.
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18)
        throw ScriptRuntimeError(ScriptMessages::tr("Overflow"), QStringLiteral("EOverflow"));
    return qint64(std::nearbyint(x));
}

QString typeName(const ScriptValue &value)
{
    switch (value.type()) {
    case Type::Empty: return QStringLiteral("Empty");
    case Type::Null: return QStringLiteral("Null");
    case Type::Integer: return QStringLiteral("Long");
    case Type::Float: return QStringLiteral("Double");
    case Type::Boolean: return QStringLiteral("Boolean");
    case Type::Text: return QStringLiteral("String");
    case Type::DateTime: return QStringLiteral("Date");
    case Type::Array: return QStringLiteral("Variant()");
    case Type::Record: return QStringLiteral("Record");
    case Type::Object: {
        const QObject *object = value.toObject();
        // An object reports its Qt class name; a null object gives "Nothing".
        return object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("Nothing");
    }
    }
    return QString();
}

// The array of dimension d (1-based) of a multi-dimensional array: the first element's, d - 1 times in.
const ScriptArray *dimension(const ScriptValue &value, qint64 d)
{
    const ScriptArray *array = value.toArray();
    // Only the first element is followed at each level, so a jagged array reports the bounds of
    // its first sub-arrays. A d below 2 returns the array itself.
    for (qint64 i = 1; array && i < d; ++i)
        array = array->count() > 0 ? array->items().front().toArray() : nullptr;
    // An empty level, or a first element that is not an array, gives Subscript out of range.
    if (!array)
        throw ScriptRuntimeError(ScriptMessages::tr("Subscript out of range"), QStringLiteral("ERangeError"));
    return array;
}

} // namespace

void ScriptBasicFunctions::install(ScriptRegistry &registry, const ScriptFormatting::Settings &format)
{
    // The lambdas capture this pointer, so the settings passed in must stay alive for as long as
    // the registered functions can run.
    const ScriptFormatting::Settings *settings = &format;
    // Every entry here leaves byRef at 0.
    auto add = [&](const char *name, int minArgs, int maxArgs, ScriptHostFunction::Body body, quint32 byRef = 0) {
        registry.addFunction(ScriptDialect::Basic, {QString::fromLatin1(name), minArgs, maxArgs, Type::Empty, byRef, std::move(body)});
    };

    // text
    add("Len", 1, 1, [](Args &a) {
        // Null gives Null, Empty gives 0, and anything else gives the length of its text.
        if (a[0].isNull())
            return ScriptValue::null();
        if (a[0].isEmpty())
            return ScriptValue(qint64(0));
        return ScriptValue(qint64(a[0].toText().size()));
    });
    // Negative counts are clamped to 0, so Left("abc", -1) is empty.
    add("Left", 2, 2, [](Args &a) { return ScriptValue(a[0].toText().left(qsizetype(std::max<qint64>(a[1].toInt(), 0)))); });
    add("Right", 2, 2, [](Args &a) { return ScriptValue(a[0].toText().right(qsizetype(std::max<qint64>(a[1].toInt(), 0)))); });
    add("Mid", 2, 3, [](Args &a) {
        const QString text = a[0].toText();
        const qint64 start = a[1].toInt();
        // Start is 1-based and must be at least 1, and a given length may not be negative; without
        // a length, the rest of the text is taken.
        if (start < 1 || (a.size() > 2 && a[2].toInt() < 0))
            throw invalidCall();
        return ScriptValue(ScriptTextFunctions::copy(text, start, a.size() > 2 ? a[2].toInt() : text.size()));
    });
    add("InStr", 2, 4, [](Args &a) {
        // With three or more arguments the first is the 1-based start, which shifts the text and
        // the part one place right.
        const bool withStart = a.size() >= 3;
        const qint64 start = withStart ? a[0].toInt() : 1;
        if (start < 1)
            throw invalidCall();
        const QString text = a[withStart ? 1 : 0].toText(), part = a[withStart ? 2 : 1].toText();
        // A compare mode of 1 means case-insensitive; any other value, or none, compares
        // case-sensitively.
        const Qt::CaseSensitivity cs = a.size() > 3 && a[3].toInt() == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return ScriptValue(qint64(ScriptTextSearch(text, part, cs).indexOf(qsizetype(start - 1)) + 1));
    });
    add("InStrRev", 2, 4, [](Args &a) {
        const QString text = a[0].toText(), part = a[1].toText();
        const qint64 start = a.size() > 2 ? a[2].toInt() : -1;
        const Qt::CaseSensitivity cs = a.size() > 3 && a[3].toInt() == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // Start is the 1-based position at which a match must end, so the search begins at start
        // minus the part's length. InStrRev("abcabc", "bc", 4) searches back from 2, finds "bc" at
        // 1 and gives 2. A negative start covers the whole text.
        const qsizetype from = start < 0 ? text.size() - part.size() : qsizetype(start - part.size());
        // When the start leaves no room for the part, the result is 0 without a search.
        return ScriptValue(qint64(from < 0 ? 0 : ScriptTextSearch(text, part, cs).lastIndexOf(from) + 1));
    });
    add("UCase", 1, 1, [](Args &a) { return ScriptValue(ScriptTextFunctions::changedCase(a[0].toText(), true, true)); });
    add("LCase", 1, 1, [](Args &a) { return ScriptValue(ScriptTextFunctions::changedCase(a[0].toText(), false, true)); });
    add("LTrim", 1, 1, [](Args &a) {
        const QString text = a[0].toText();
        qsizetype i = 0;
        // Only spaces are trimmed here; tabs and other whitespace stay.
        while (i < text.size() && text.at(i) == QLatin1Char(' '))
            ++i;
        return ScriptValue(text.mid(i));
    });
    add("RTrim", 1, 1, [](Args &a) {
        QString text = a[0].toText();
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return ScriptValue(text);
    });
    add("Replace", 3, 6, [](Args &a) {
        const QString text = a[0].toText(), find = a[1].toText(), with = a[2].toText();
        // A count of -1 is passed when none is given.
        const qint64 start = a.size() > 3 ? a[3].toInt() : 1;
        const qint64 count = a.size() > 4 ? a[4].toInt() : -1;
        const Qt::CaseSensitivity cs = a.size() > 5 && a[5].toInt() == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (start < 1)
            throw invalidCall();
        // The text is cut before replacing, so the result also begins at start; Replace("abcabc",
        // "a", "x", 3) gives "cxbc".
        return ScriptValue(ScriptTextFunctions::replaced(text.mid(qsizetype(start - 1)), find, with, cs, count));
    });
    add("Split", 1, 3, [](Args &a) {
        const QString text = a[0].toText();
        const QString delimiter = a.size() > 1 ? a[1].toText() : QStringLiteral(" ");
        const qint64 limit = a.size() > 2 ? a[2].toInt() : -1;
        auto array = std::make_shared<ScriptArray>(0, 0, Type::Text);
        // Empty text gives an empty array, not one that holds an empty string.
        if (text.isEmpty())
            return ScriptValue(std::move(array));
        QStringList parts;
        // An empty delimiter leaves the text whole, as a single element.
        if (delimiter.isEmpty()) {
            parts.append(text);
        } else {
            const ScriptTextSearch search(text, delimiter, Qt::CaseSensitive);
            qsizetype done = 0;
            // Each search resumes after the delimiter just found, so matches never overlap, and
            // adjacent delimiters give empty parts: "a,,b" gives "a", "", "b".
            for (qsizetype at = search.indexOf(0); at >= 0; at = search.indexOf(done)) {
                parts.append(text.mid(done, at - done));
                done = at + delimiter.size();
            }
            parts.append(text.mid(done));
        }
        // With a limit, the parts from the limit on are joined back into the last element;
        // Split("a b c d", " ", 2) gives "a" and "b c d".
        if (limit > 0 && parts.size() > limit) {
            const QStringList rest = parts.mid(qsizetype(limit - 1));
            parts = parts.mid(0, qsizetype(limit - 1));
            parts.append(rest.join(delimiter));
        }
        for (const QString &part : parts)
            array->append(ScriptValue(part));
        return ScriptValue(std::move(array));
    });
    add("Join", 1, 2, [](Args &a) {
        QStringList parts;
        for (const ScriptValue &item : a[0].toList())
            parts.append(item.toText());
        const QString joined = parts.join(a.size() > 1 ? a[1].toText() : QStringLiteral(" "));
        // The length is checked only after joining, against the limit ScriptValue::checkTextLength
        // applies.
        ScriptValue::checkTextLength(joined.size());
        return ScriptValue(joined);
    });
    add("Space", 1, 1, [](Args &a) {
        const qint64 count = std::max<qint64>(a[0].toInt(), 0);
        // The count is checked before the text is allocated, so a huge count fails without
        // building it.
        ScriptValue::checkTextLength(count);
        return ScriptValue(QString(qsizetype(count), QLatin1Char(' ')));
    });
    add("String", 2, 2, [](Args &a) {
        const qint64 count = std::max<qint64>(a[0].toInt(), 0);
        ScriptValue::checkTextLength(count);
        // A number is taken as a character code and text by its first character; empty text fills
        // with spaces.
        const QString c = a[1].isNumber() ? QString(QChar(char16_t(a[1].toInt()))) : a[1].toText();
        return ScriptValue(QString(qsizetype(count), c.isEmpty() ? QLatin1Char(' ') : c.at(0)));
    });
    add("StrReverse", 1, 1, [](Args &a) {
        QString text = a[0].toText();
        std::reverse(text.begin(), text.end());
        return ScriptValue(text);
    });
    add("StrComp", 2, 3, [](Args &a) {
        const int c = a[0].toText().compare(a[1].toText(), a.size() > 2 && a[2].toInt() == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
        // The sign of QString::compare is reduced to -1, 0 or 1.
        return ScriptValue(qint64(c < 0 ? -1 : c > 0 ? 1 : 0));
    });
    add("Asc", 1, 1, [](Args &a) {
        const QString text = a[0].toText();
        if (text.isEmpty())
            throw invalidCall();
        // This is the first UTF-16 code unit, not a code point.
        return ScriptValue(qint64(text.at(0).unicode()));
    });
    add("AscW", 1, 1, [](Args &a) {
        const QString text = a[0].toText();
        if (text.isEmpty())
            throw invalidCall();
        return ScriptValue(qint64(text.at(0).unicode()));
    });
    add("ChrW", 1, 1, [](Args &a) { return ScriptValue(QString(QChar(char16_t(a[0].toInt())))); });
    // The cast to quint64 prints negative numbers as their 64-bit two's complement, so Hex(-1) is
    // sixteen Fs.
    add("Hex", 1, 1, [](Args &a) { return ScriptValue(QString::number(quint64(a[0].toInt()), 16).toUpper()); });
    add("Oct", 1, 1, [](Args &a) { return ScriptValue(QString::number(quint64(a[0].toInt()), 8)); });
    // Reads the leading run of digits and dots after trimming, with a sign allowed only at the
    // start. The result is always a float, and unreadable text gives 0.0: Val("12abc") is 12,
    // Val("1.2.3") is 0.
    add("Val", 1, 1, [](Args &a) {
        const QString text = a[0].toText().trimmed();
        qsizetype end = 0;
        while (end < text.size() && (text.at(end).isDigit() || text.at(end) == QLatin1Char('.')
                                     || (end == 0 && (text.at(end) == QLatin1Char('-') || text.at(end) == QLatin1Char('+')))))
            ++end;
        bool ok = false;
        const double value = text.left(end).toDouble(&ok);
        return ScriptValue(ok ? value : 0.0);
    });

    // conversions
    add("CStr", 1, 1, [](Args &a) { return ScriptValue(a[0].toText()); });
    add("CInt", 1, 1, [](Args &a) { return ScriptValue(checkedInt(a[0].toFloat())); });
    add("CLng", 1, 1, [](Args &a) { return ScriptValue(checkedInt(a[0].toFloat())); });
    add("CByte", 1, 1, [](Args &a) { return ScriptValue(checkedInt(a[0].toFloat())); });
    add("CDbl", 1, 1, [](Args &a) { return ScriptValue(a[0].toFloat()); });
    add("CSng", 1, 1, [](Args &a) { return ScriptValue(a[0].toFloat()); });
    add("CCur", 1, 1, [](Args &a) { return ScriptValue(a[0].toFloat()); });
    add("CBool", 1, 1, [](Args &a) { return ScriptValue(a[0].toBool()); });
    add("CDate", 1, 1, [](Args &a) { return ScriptValue::dateTime(a[0].toDateValue()); });
    // Fix truncates toward zero and Int floors, so Fix(-2.5) is -2 and Int(-2.5) is -3; both stay
    // floats.
    add("Fix", 1, 1, [](Args &a) { return ScriptValue(std::trunc(a[0].toFloat())); });
    add("Int", 1, 1, [](Args &a) { return ScriptValue(std::floor(a[0].toFloat())); });
    add("Sgn", 1, 1, [](Args &a) {
        const double x = a[0].toFloat();
        return ScriptValue(qint64(x > 0 ? 1 : x < 0 ? -1 : 0));
    });
    add("Sqr", 1, 1, [](Args &a) {
        const double x = a[0].toFloat();
        if (x < 0)
            throw invalidCall();
        return ScriptValue(std::sqrt(x));
    });
    add("Log", 1, 1, [](Args &a) {
        const double x = a[0].toFloat();
        if (x <= 0)
            throw invalidCall();
        return ScriptValue(std::log(x));
    });
    // Any argument is ignored; each call draws a new value from the global generator.
    add("Rnd", 0, 1, [](Args &) { return ScriptValue(QRandomGenerator::global()->generateDouble()); });
    add("Round", 1, 2, [](Args &a) { return roundEven(a); });

    // kinds of values
    add("IsNumeric", 1, 1, [](Args &a) { return ScriptValue(isNumeric(a[0])); });
    add("IsDate", 1, 1, [](Args &a) { return ScriptValue(isDate(a[0])); });
    add("IsEmpty", 1, 1, [](Args &a) { return ScriptValue(a[0].isEmpty()); });
    add("IsNull", 1, 1, [](Args &a) { return ScriptValue(a[0].isNull()); });
    add("IsArray", 1, 1, [](Args &a) { return ScriptValue(a[0].type() == Type::Array); });
    add("IsObject", 1, 1, [](Args &a) { return ScriptValue(a[0].type() == Type::Object); });
    add("TypeName", 1, 1, [](Args &a) { return ScriptValue(typeName(a[0])); });
    add("IIf", 3, 3, [](Args &a) { return a[0].toBool() ? a[1] : a[2]; });
    add("Array", 0, -1, [](Args &a) { return ScriptValue::fromList(a); });
    add("UBound", 1, 2, [](Args &a) {
        if (a[0].type() != Type::Array)
            throw ScriptRuntimeError(ScriptMessages::tr("Type mismatch: UBound needs an array"), QStringLiteral("EConvertError"));
        // The optional second argument picks the dimension, 1-based.
        return ScriptValue(dimension(a[0], a.size() > 1 ? a[1].toInt() : 1)->high());
    });
    add("LBound", 1, 2, [](Args &a) {
        if (a[0].type() != Type::Array)
            throw ScriptRuntimeError(ScriptMessages::tr("Type mismatch: LBound needs an array"), QStringLiteral("EConvertError"));
        return ScriptValue(dimension(a[0], a.size() > 1 ? a[1].toInt() : 1)->low());
    });

    // dates
    add("DateSerial", 3, 3, [](Args &a) { return ScriptValue::dateTime(dateSerial(a[0].toInt(), a[1].toInt(), a[2].toInt())); });
    add("TimeSerial", 3, 3, [](Args &a) {
        // Hours, minutes and seconds are summed as seconds and turned into a fraction of a day, so
        // they roll over freely; (1, 90, 0) is 9000 seconds, about 0.104 of a day.
        const double seconds = double(a[0].toInt()) * 3600.0 + double(a[1].toInt()) * 60.0 + double(a[2].toInt());
        return ScriptValue::dateTime(seconds / 86400.0);
    });
    add("DateValue", 1, 1, [](Args &a) { return ScriptValue::dateTime(std::trunc(a[0].toDateValue())); });
    add("TimeValue", 1, 1, [](Args &a) {
        const double value = a[0].toDateValue();
        // Only the absolute fraction is kept, so a negative date gives a positive time of day.
        return ScriptValue::dateTime(std::fabs(value - std::trunc(value)));
    });
    add("Year", 1, 1, [](Args &a) { return ScriptValue(a[0].toDateTime().date().year()); });
    add("Month", 1, 1, [](Args &a) { return ScriptValue(a[0].toDateTime().date().month()); });
    add("Day", 1, 1, [](Args &a) { return ScriptValue(a[0].toDateTime().date().day()); });
    add("Hour", 1, 1, [](Args &a) { return ScriptValue(a[0].toDateTime().time().hour()); });
    add("Minute", 1, 1, [](Args &a) { return ScriptValue(a[0].toDateTime().time().minute()); });
    add("Second", 1, 1, [](Args &a) { return ScriptValue(a[0].toDateTime().time().second()); });
    add("Weekday", 1, 2, [](Args &a) {
        // The first day defaults to 1 (Sunday), and 0 or negative values also mean 1; for a
        // Monday, sundayBased is 2, and with first = 2 the result is 1.
        const qint64 first = a.size() > 1 && a[1].toInt() > 0 ? a[1].toInt() : 1;
        if (first > 7)
            throw invalidCall();
        const qint64 sundayBased = a[0].toDateTime().date().dayOfWeek() % 7 + 1;
        return ScriptValue((sundayBased - first + 7) % 7 + 1);
    });
    add("WeekdayName", 1, 2, [](Args &a) {
        const qint64 day = a[0].toInt();
        if (day < 1 || day > 7)
            throw invalidCall();
        // Maps the Sunday-based day to Qt's Monday-based numbering: 1 gives 7 and 2 gives 1.
        const int qtDay = int((day + 5) % 7 + 1);
        return ScriptValue(QLocale().dayName(qtDay, a.size() > 1 && a[1].toBool() ? QLocale::ShortFormat : QLocale::LongFormat));
    });
    add("MonthName", 1, 2, [](Args &a) {
        const qint64 month = a[0].toInt();
        if (month < 1 || month > 12)
            throw invalidCall();
        return ScriptValue(QLocale().monthName(int(month), a.size() > 1 && a[1].toBool() ? QLocale::ShortFormat : QLocale::LongFormat));
    });
    add("DateAdd", 3, 3, [](Args &a) { return ScriptValue::dateTime(dateAdd(interval(a[0]), a[1].toInt(), a[2].toDateValue())); });
    add("DateDiff", 3, 5, [](Args &a) { return ScriptValue(dateDiff(interval(a[0]), a[1].toDateValue(), a[2].toDateValue())); });
    add("DatePart", 2, 4, [](Args &a) { return ScriptValue(datePart(interval(a[0]), a[1].toDateValue())); });
    // Seconds since midnight, with milliseconds as the fraction.
    add("Timer", 0, 0, [](Args &) { return ScriptValue(QTime::currentTime().msecsSinceStartOfDay() / 1000.0); });
    // FormatDateTime(date, vbGeneralDate / vbLongDate / vbShortDate / vbLongTime / vbShortTime)
    add("FormatDateTime", 1, 2, [](Args &a) {
        const double value = a[0].toDateValue();
        static const char *const patterns[] = {"c", "", "dd/mm/yyyy", "hh:nn:ss", "hh:nn"};
        // The kind indexes patterns, but kind 1 returns the locale's long date first, so its empty
        // pattern is never passed on.
        const qint64 kind = a.size() > 1 ? a[1].toInt() : 0;
        if (kind < 0 || kind > 4)
            throw invalidCall();
        if (kind == 1)
            return ScriptValue(QLocale().toString(ScriptValue::dateTimeOf(value).date(), QLocale::LongFormat));
        return ScriptValue(ScriptFormatting::formatDateTime(QLatin1String(patterns[kind]), value));
    });
    add("FormatNumber", 1, 2, [settings](Args &a) {
        // Digits are clamped to 0..18, default to 2 and are built into the pattern, such as
        // "%.2n".
        const qint64 digits = a.size() > 1 ? std::clamp<qint64>(a[1].toInt(), 0, 18) : 2;
        return ScriptValue(ScriptFormatting::format(QStringLiteral("%.%1n").arg(digits), {ScriptValue(a[0].toFloat())}, *settings));
    });
    add("FormatPercent", 1, 2, [settings](Args &a) {
        const qint64 digits = a.size() > 1 ? std::clamp<qint64>(a[1].toInt(), 0, 18) : 2;
        // The value is multiplied by 100 and a literal percent sign is added through "%%".
        return ScriptValue(ScriptFormatting::format(QStringLiteral("%.%1n%%").arg(digits), {ScriptValue(a[0].toFloat() * 100.0)}, *settings));
    });
    // Format(value, pattern): numbers as FormatFloat, dates as FormatDateTime.
    add("Format", 1, 2, [settings](Args &a) {
        // With no pattern the value is given back as its text.
        if (a.size() < 2)
            return ScriptValue(a[0].toText());
        if (a[0].type() == Type::DateTime)
            return ScriptValue(ScriptFormatting::formatDateTime(a[1].toText(), a[0].toDateValue()));
        return ScriptValue(ScriptFormatting::formatFloat(a[1].toText(), a[0].toFloat(), *settings));
    });
}
