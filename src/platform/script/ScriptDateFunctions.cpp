#include "ScriptDateFunctions.h"

#include "ScriptFormatting.h"
#include "ScriptRegistry.h"
#include "ScriptRuntimeError.h"

#include <QDate>

#include <cmath>

using Type = ScriptValue::Type;
using Args = QList<ScriptValue>;

namespace {

constexpr double kMsecsPerDay = 86400000.0;

double dayOf(const QDate &date)
{
    return ScriptValue::dateValueOf(QDateTime(date, QTime(0, 0)));
}

double encodeDate(qint64 year, qint64 month, qint64 day)
{
    const QDate date{int(year), int(month), int(day)};
    if (!date.isValid() || year < 1 || year > 9999)
        throw ScriptRuntimeError(QStringLiteral("Invalid argument to date encode"), QStringLiteral("EConvertError"));
    return dayOf(date);
}

double encodeTime(qint64 hour, qint64 minute, qint64 second, qint64 msec)
{
    const QTime time{int(hour), int(minute), int(second), int(msec)};
    if (!time.isValid())
        throw ScriptRuntimeError(QStringLiteral("Invalid argument to time encode"), QStringLiteral("EConvertError"));
    return time.msecsSinceStartOfDay() / kMsecsPerDay;
}

// The date part of a value replaced, its time of day kept.
double withDate(double value, const QDate &date)
{
    const double fraction = std::fabs(value - std::trunc(value));
    const double day = std::trunc(dayOf(date));
    return day < 0 ? day - fraction : day + fraction;
}

ScriptValue dateValue(double days)
{
    return ScriptValue::dateTime(days);
}

QDate dateOf(const ScriptValue &value)
{
    return value.toDateTime().date();
}

QTime timeOf(const ScriptValue &value)
{
    return value.toDateTime().time();
}

qint64 optionalCount(const Args &a, qsizetype index)
{
    return a.size() > index ? a[index].toInt() : 1;
}

// A day-count difference without the rounding noise of the fractions.
double span(const Args &a)
{
    return std::fabs(a[0].toDateValue() - a[1].toDateValue()) + 1e-9;
}

} // namespace

void ScriptDateFunctions::install(ScriptRegistry &registry)
{
    auto add = [&](const char *name, int minArgs, int maxArgs, ScriptHostFunction::Body body, quint32 byRef = 0) {
        registry.addFunction({QString::fromLatin1(name), minArgs, maxArgs, Type::Empty, byRef, std::move(body)});
    };
    auto alias = [&](const char *name, const char *existing) {
        ScriptHostFunction function = registry.function(registry.functionIndex(QString::fromLatin1(existing).toLower()));
        function.name = QString::fromLatin1(name);
        registry.addFunction(function);
    };

    add("Now", 0, 0, [](Args &) { return ScriptValue::fromDateTime(QDateTime::currentDateTime()); });
    add("Date", 0, 0, [](Args &) { return dateValue(dayOf(QDate::currentDate())); });
    alias("Today", "Date");
    add("Yesterday", 0, 0, [](Args &) { return dateValue(dayOf(QDate::currentDate()) - 1); });
    add("Tomorrow", 0, 0, [](Args &) { return dateValue(dayOf(QDate::currentDate()) + 1); });
    add("Time", 0, 0, [](Args &) { return dateValue(QTime::currentTime().msecsSinceStartOfDay() / kMsecsPerDay); });
    add("FormatDateTime", 2, 2, [](Args &a) {
        return ScriptValue(ScriptFormatting::formatDateTime(a[0].toText(), a[1].toDateValue()));
    });
    add("DateToStr", 1, 1, [](Args &a) { return ScriptValue(ScriptFormatting::formatDateTime(QStringLiteral("dd/mm/yyyy"), a[0].toDateValue())); });
    add("TimeToStr", 1, 1, [](Args &a) { return ScriptValue(ScriptFormatting::formatDateTime(QStringLiteral("hh:nn:ss"), a[0].toDateValue())); });
    add("DateTimeToStr", 1, 1, [](Args &a) { return ScriptValue(ScriptFormatting::formatDateTime(QStringLiteral("c"), a[0].toDateValue())); });
    add("StrToDateTime", 1, 1, [](Args &a) { return dateValue(ScriptValue(a[0].toText()).toDateValue()); });
    add("StrToDate", 1, 1, [](Args &a) { return dateValue(std::trunc(ScriptValue(a[0].toText()).toDateValue())); });
    add("StrToTime", 1, 1, [](Args &a) {
        const double value = ScriptValue(a[0].toText()).toDateValue();
        return dateValue(value - std::trunc(value));
    });
    add("StrToDateDef", 2, 2, [](Args &a) {
        try {
            return dateValue(std::trunc(ScriptValue(a[0].toText()).toDateValue()));
        } catch (const ScriptRuntimeError &) {
            return dateValue(a[1].toDateValue());
        }
    });
    add("EncodeDate", 3, 3, [](Args &a) { return dateValue(encodeDate(a[0].toInt(), a[1].toInt(), a[2].toInt())); });
    add("EncodeTime", 4, 4, [](Args &a) { return dateValue(encodeTime(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt())); });
    add("EncodeDateTime", 7, 7, [](Args &a) {
        return dateValue(encodeDate(a[0].toInt(), a[1].toInt(), a[2].toInt()) + encodeTime(a[3].toInt(), a[4].toInt(), a[5].toInt(), a[6].toInt()));
    });
    add("DecodeDate", 4, 4, [](Args &a) {
        const QDate date = dateOf(a[0]);
        a[1] = ScriptValue(date.year());
        a[2] = ScriptValue(date.month());
        a[3] = ScriptValue(date.day());
        return ScriptValue();
    }, 2u | 4u | 8u);
    add("DecodeTime", 5, 5, [](Args &a) {
        const QTime time = timeOf(a[0]);
        a[1] = ScriptValue(time.hour());
        a[2] = ScriptValue(time.minute());
        a[3] = ScriptValue(time.second());
        a[4] = ScriptValue(time.msec());
        return ScriptValue();
    }, 2u | 4u | 8u | 16u);
    add("DateOf", 1, 1, [](Args &a) { return dateValue(std::trunc(a[0].toDateValue())); });
    add("TimeOf", 1, 1, [](Args &a) {
        const double value = a[0].toDateValue();
        return dateValue(std::fabs(value - std::trunc(value)));
    });

    // moving in time
    add("IncDay", 1, 2, [](Args &a) { return dateValue(a[0].toDateValue() + double(optionalCount(a, 1))); });
    add("IncWeek", 1, 2, [](Args &a) { return dateValue(a[0].toDateValue() + 7.0 * double(optionalCount(a, 1))); });
    add("IncMonth", 1, 2, [](Args &a) {
        const double value = a[0].toDateValue();
        return dateValue(withDate(value, dateOf(a[0]).addMonths(int(optionalCount(a, 1)))));
    });
    add("IncYear", 1, 2, [](Args &a) {
        const double value = a[0].toDateValue();
        return dateValue(withDate(value, dateOf(a[0]).addYears(int(optionalCount(a, 1)))));
    });
    add("IncHour", 1, 2, [](Args &a) { return dateValue(a[0].toDateValue() + double(optionalCount(a, 1)) / 24.0); });
    add("IncMinute", 1, 2, [](Args &a) { return dateValue(a[0].toDateValue() + double(optionalCount(a, 1)) / 1440.0); });
    add("IncSecond", 1, 2, [](Args &a) { return dateValue(a[0].toDateValue() + double(optionalCount(a, 1)) / 86400.0); });

    // parts
    add("DayOfWeek", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).dayOfWeek() % 7 + 1); });
    add("DayOfTheWeek", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).dayOfWeek()); });
    add("DayOfTheMonth", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).day()); });
    add("DayOfTheYear", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).dayOfYear()); });
    add("WeekOfTheYear", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).weekNumber()); });
    add("YearOf", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).year()); });
    add("MonthOf", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).month()); });
    add("DayOf", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).day()); });
    add("HourOf", 1, 1, [](Args &a) { return ScriptValue(timeOf(a[0]).hour()); });
    add("MinuteOf", 1, 1, [](Args &a) { return ScriptValue(timeOf(a[0]).minute()); });
    add("SecondOf", 1, 1, [](Args &a) { return ScriptValue(timeOf(a[0]).second()); });
    add("MilliSecondOf", 1, 1, [](Args &a) { return ScriptValue(timeOf(a[0]).msec()); });
    add("DaysInMonth", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).daysInMonth()); });
    add("DaysInAMonth", 2, 2, [](Args &a) {
        const QDate date{int(a[0].toInt()), int(a[1].toInt()), 1};
        if (!date.isValid())
            throw ScriptRuntimeError(QStringLiteral("Invalid month"), QStringLiteral("EConvertError"));
        return ScriptValue(date.daysInMonth());
    });
    add("DaysInYear", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).daysInYear()); });
    add("IsLeapYear", 1, 1, [](Args &a) { return ScriptValue(QDate::isLeapYear(int(a[0].toInt()))); });
    add("StartOfTheMonth", 1, 1, [](Args &a) {
        const QDate date = dateOf(a[0]);
        return dateValue(dayOf(QDate(date.year(), date.month(), 1)));
    });
    add("EndOfTheMonth", 1, 1, [](Args &a) {
        const QDate date = dateOf(a[0]);
        return dateValue(dayOf(QDate(date.year(), date.month(), date.daysInMonth())) + 86399999.0 / kMsecsPerDay);
    });
    add("StartOfTheYear", 1, 1, [](Args &a) { return dateValue(dayOf(QDate(dateOf(a[0]).year(), 1, 1))); });
    add("EndOfTheYear", 1, 1, [](Args &a) {
        return dateValue(dayOf(QDate(dateOf(a[0]).year(), 12, 31)) + 86399999.0 / kMsecsPerDay);
    });
    add("StartOfTheDay", 1, 1, [](Args &a) { return dateValue(std::trunc(a[0].toDateValue())); });
    add("EndOfTheDay", 1, 1, [](Args &a) { return dateValue(std::trunc(a[0].toDateValue()) + 86399999.0 / kMsecsPerDay); });

    // comparing
    add("DaysBetween", 2, 2, [](Args &a) { return ScriptValue(qint64(std::trunc(span(a)))); });
    add("WeeksBetween", 2, 2, [](Args &a) { return ScriptValue(qint64(std::trunc(span(a) / 7.0))); });
    add("MonthsBetween", 2, 2, [](Args &a) { return ScriptValue(qint64(std::trunc(span(a) / 30.4375))); });
    add("YearsBetween", 2, 2, [](Args &a) { return ScriptValue(qint64(std::trunc(span(a) / 365.25))); });
    add("HoursBetween", 2, 2, [](Args &a) { return ScriptValue(qint64(std::trunc(span(a) * 24.0))); });
    add("MinutesBetween", 2, 2, [](Args &a) { return ScriptValue(qint64(std::trunc(span(a) * 1440.0))); });
    add("SecondsBetween", 2, 2, [](Args &a) { return ScriptValue(qint64(std::trunc(span(a) * 86400.0))); });
    add("CompareDate", 2, 2, [](Args &a) {
        const double x = std::trunc(a[0].toDateValue()), y = std::trunc(a[1].toDateValue());
        return ScriptValue(qint64(x < y ? -1 : x > y ? 1 : 0));
    });
    add("CompareDateTime", 2, 2, [](Args &a) {
        const double x = a[0].toDateValue(), y = a[1].toDateValue();
        return ScriptValue(qint64(x < y ? -1 : x > y ? 1 : 0));
    });
    add("SameDate", 2, 2, [](Args &a) { return ScriptValue(std::trunc(a[0].toDateValue()) == std::trunc(a[1].toDateValue())); });
    add("IsToday", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]) == QDate::currentDate()); });
}
