/*
 * Registers the date and time routines on a ScriptRegistry, each as a lambda that converts its
 * arguments with ScriptValue's date and integer conversions and answers a ScriptValue. Date-times
 * travel as doubles whose whole part counts days and whose fraction is the time of day. The
 * helpers below turn QDate and QTime into such doubles and back, so calendar steps (months, years,
 * week numbers) are left to QDate and plain offsets are done by arithmetic on the double. Invalid
 * encodings raise ScriptRuntimeError with the class name EConvertError.
 */
#include "ScriptDateFunctions.h"

#include "ScriptFormatting.h"
#include "ScriptMessages.h"
#include "ScriptRegistry.h"
#include "ScriptRuntimeError.h"

#include <QDate>

#include <cmath>

using Type = ScriptValue::Type;
using Args = QList<ScriptValue>;

namespace {

// Milliseconds in a day, 24 × 60 × 60 × 1000; a time's milliseconds divided by it give the day
// fraction, e.g. 43,200,000 ms (noon) gives 0.5.
constexpr double kMsecsPerDay = 86400000.0;

// Answers the value of the date's midnight, converted through ScriptValue::dateValueOf so it
// follows the same rule as every other date value here.
double dayOf(const QDate &date)
{
    return ScriptValue::dateValueOf(QDateTime(date, QTime(0, 0)));
}

// QDate also accepts negative years and years beyond 9999, so the range check narrows it; month 2
// with day 30 fails isValid, and either case raises EConvertError instead of answering a value.
double encodeDate(qint64 year, qint64 month, qint64 day)
{
    const QDate date{int(year), int(month), int(day)};
    if (!date.isValid() || year < 1 || year > 9999)
        throw ScriptRuntimeError(ScriptMessages::tr("Invalid argument to date encode"), QStringLiteral("EConvertError"));
    return dayOf(date);
}

// QTime rejects hours above 23, minutes or seconds above 59 and milliseconds above 999; a valid
// time becomes a fraction, e.g. 18:00 is 64,800,000 / 86,400,000 = 0.75.
double encodeTime(qint64 hour, qint64 minute, qint64 second, qint64 msec)
{
    const QTime time{int(hour), int(minute), int(second), int(msec)};
    if (!time.isValid())
        throw ScriptRuntimeError(ScriptMessages::tr("Invalid argument to time encode"), QStringLiteral("EConvertError"));
    return time.msecsSinceStartOfDay() / kMsecsPerDay;
}

// The date part of a value replaced, its time of day kept.
double withDate(double value, const QDate &date)
{
    // The fraction is taken as a magnitude and given the new day's sign, so the time of day
    // survives a negative day: 45000.25 moved to day -3 gives -3.25, moved to day 45031 gives
    // 45031.25.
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

// A missing count reads as 1, so IncDay(d) adds one day and IncMonth(d) one month.
qint64 optionalCount(const Args &a, qsizetype index)
{
    return a.size() > index ? a[index].toInt() : 1;
}

// A day-count difference without the rounding noise of the fractions.
double span(const Args &a)
{
    // The absolute difference makes argument order irrelevant and results non-negative; the 1e-9
    // lifts values such as 5.9999999999 hours, left by subtracting fractions, just above the whole
    // number so the callers' trunc keeps that unit.
    return std::fabs(a[0].toDateValue() - a[1].toDateValue()) + 1e-9;
}

} // namespace

void ScriptDateFunctions::install(ScriptRegistry &registry)
{

    registry.addFunction("Now", 0, 0, [](Args &) { return ScriptValue::fromDateTime(QDateTime::currentDateTime()); });
    registry.addFunction("Date", 0, 0, [](Args &) { return dateValue(dayOf(QDate::currentDate())); });
    registry.addAlias("Today", "Date");
    registry.addFunction("Yesterday", 0, 0, [](Args &) { return dateValue(dayOf(QDate::currentDate()) - 1); });
    registry.addFunction("Tomorrow", 0, 0, [](Args &) { return dateValue(dayOf(QDate::currentDate()) + 1); });
    registry.addFunction("Time", 0, 0, [](Args &) { return dateValue(QTime::currentTime().msecsSinceStartOfDay() / kMsecsPerDay); });
    registry.addFunction("FormatDateTime", 2, 2, [](Args &a) {
        return ScriptValue(ScriptFormatting::formatDateTime(a[0].toText(), a[1].toDateValue()));
    });
    registry.addFunction("DateToStr", 1, 1, [](Args &a) { return ScriptValue(ScriptFormatting::formatDateTime(QStringLiteral("dd/mm/yyyy"), a[0].toDateValue())); });
    registry.addFunction("TimeToStr", 1, 1, [](Args &a) { return ScriptValue(ScriptFormatting::formatDateTime(QStringLiteral("hh:nn:ss"), a[0].toDateValue())); });
    registry.addFunction("DateTimeToStr", 1, 1, [](Args &a) { return ScriptValue(ScriptFormatting::formatDateTime(QStringLiteral("c"), a[0].toDateValue())); });
    // Wrapping the text in a fresh ScriptValue makes toDateValue parse it as text whatever the
    // argument's type; StrToDateDef below relies on a failed parse raising ScriptRuntimeError.
    registry.addFunction("StrToDateTime", 1, 1, [](Args &a) { return dateValue(ScriptValue(a[0].toText()).toDateValue()); });
    registry.addFunction("StrToDate", 1, 1, [](Args &a) { return dateValue(std::trunc(ScriptValue(a[0].toText()).toDateValue())); });
    registry.addFunction("StrToTime", 1, 1, [](Args &a) {
        const double value = ScriptValue(a[0].toText()).toDateValue();
        // Subtracting the truncated day keeps the input's sign, so -1.25 answers -0.25, whereas
        // TimeOf answers the magnitude 0.25.
        return dateValue(value - std::trunc(value));
    });
    // Only the parse of the first argument is guarded; the default is converted in the handler, is
    // not truncated, and a failure converting it propagates.
    registry.addFunction("StrToDateDef", 2, 2, [](Args &a) {
        try {
            return dateValue(std::trunc(ScriptValue(a[0].toText()).toDateValue()));
        } catch (const ScriptRuntimeError &) {
            return dateValue(a[1].toDateValue());
        }
    });
    registry.addFunction("EncodeDate", 3, 3, [](Args &a) { return dateValue(encodeDate(a[0].toInt(), a[1].toInt(), a[2].toInt())); });
    registry.addFunction("EncodeTime", 4, 4, [](Args &a) { return dateValue(encodeTime(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt())); });
    // The date part and the time fraction are added, e.g. a day value plus 0.5 for 12:00; either
    // part being invalid raises EConvertError before the sum.
    registry.addFunction("EncodeDateTime", 7, 7, [](Args &a) {
        return dateValue(encodeDate(a[0].toInt(), a[1].toInt(), a[2].toInt()) + encodeTime(a[3].toInt(), a[4].toInt(), a[5].toInt(), a[6].toInt()));
    });
    // Writes year, month and day into argument slots 1 to 3; the trailing mask has bits 1, 2 and 3
    // set, the same positions the lambda assigns.
    registry.addFunction("DecodeDate", 4, 4, [](Args &a) {
        const QDate date = dateOf(a[0]);
        a[1] = ScriptValue(date.year());
        a[2] = ScriptValue(date.month());
        a[3] = ScriptValue(date.day());
        return ScriptValue();
    }, 2u | 4u | 8u);
    registry.addFunction("DecodeTime", 5, 5, [](Args &a) {
        const QTime time = timeOf(a[0]);
        a[1] = ScriptValue(time.hour());
        a[2] = ScriptValue(time.minute());
        a[3] = ScriptValue(time.second());
        a[4] = ScriptValue(time.msec());
        return ScriptValue();
    }, 2u | 4u | 8u | 16u);
    registry.addFunction("DateOf", 1, 1, [](Args &a) { return dateValue(std::trunc(a[0].toDateValue())); });
    registry.addFunction("TimeOf", 1, 1, [](Args &a) {
        const double value = a[0].toDateValue();
        return dateValue(std::fabs(value - std::trunc(value)));
    });

    // moving in time
    registry.addFunction("IncDay", 1, 2, [](Args &a) { return dateValue(a[0].toDateValue() + double(optionalCount(a, 1))); });
    registry.addFunction("IncWeek", 1, 2, [](Args &a) { return dateValue(a[0].toDateValue() + 7.0 * double(optionalCount(a, 1))); });
    // QDate::addMonths moves to the last valid day when the target day does not exist, so January
    // 31 plus one month is February 28 or 29; withDate puts the original time of day back.
    registry.addFunction("IncMonth", 1, 2, [](Args &a) {
        const double value = a[0].toDateValue();
        return dateValue(withDate(value, dateOf(a[0]).addMonths(int(optionalCount(a, 1)))));
    });
    registry.addFunction("IncYear", 1, 2, [](Args &a) {
        const double value = a[0].toDateValue();
        return dateValue(withDate(value, dateOf(a[0]).addYears(int(optionalCount(a, 1)))));
    });
    // Hours, minutes and seconds are fractions of a day (1/24, 1/1440, 1/86400), added with no
    // calendar rules.
    registry.addFunction("IncHour", 1, 2, [](Args &a) { return dateValue(a[0].toDateValue() + double(optionalCount(a, 1)) / 24.0); });
    registry.addFunction("IncMinute", 1, 2, [](Args &a) { return dateValue(a[0].toDateValue() + double(optionalCount(a, 1)) / 1440.0); });
    registry.addFunction("IncSecond", 1, 2, [](Args &a) { return dateValue(a[0].toDateValue() + double(optionalCount(a, 1)) / 86400.0); });

    // parts
    registry.addFunction("DayOfWeek", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).dayOfWeek() % 7 + 1); });
    // QDate::dayOfWeek answers 1 for Monday to 7 for Sunday, kept here; DayOfWeek above maps it
    // with % 7 + 1, so Sunday (7) gives 1 and Monday (1) gives 2.
    registry.addFunction("DayOfTheWeek", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).dayOfWeek()); });
    registry.addFunction("DayOfTheMonth", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).day()); });
    registry.addFunction("DayOfTheYear", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).dayOfYear()); });
    // QDate::weekNumber is the ISO 8601 week, so early January days can answer 52 or 53.
    registry.addFunction("WeekOfTheYear", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).weekNumber()); });
    registry.addFunction("YearOf", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).year()); });
    registry.addFunction("MonthOf", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).month()); });
    registry.addFunction("DayOf", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).day()); });
    registry.addFunction("HourOf", 1, 1, [](Args &a) { return ScriptValue(timeOf(a[0]).hour()); });
    registry.addFunction("MinuteOf", 1, 1, [](Args &a) { return ScriptValue(timeOf(a[0]).minute()); });
    registry.addFunction("SecondOf", 1, 1, [](Args &a) { return ScriptValue(timeOf(a[0]).second()); });
    registry.addFunction("MilliSecondOf", 1, 1, [](Args &a) { return ScriptValue(timeOf(a[0]).msec()); });
    registry.addFunction("DaysInMonth", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).daysInMonth()); });
    // Tests the first day of the given year and month, so month 13 raises EConvertError instead of
    // answering a count.
    registry.addFunction("DaysInAMonth", 2, 2, [](Args &a) {
        const QDate date{int(a[0].toInt()), int(a[1].toInt()), 1};
        if (!date.isValid())
            throw ScriptRuntimeError(ScriptMessages::tr("Invalid month"), QStringLiteral("EConvertError"));
        return ScriptValue(date.daysInMonth());
    });
    registry.addFunction("DaysInYear", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]).daysInYear()); });
    registry.addFunction("IsLeapYear", 1, 1, [](Args &a) { return ScriptValue(QDate::isLeapYear(int(a[0].toInt()))); });
    registry.addFunction("StartOfTheMonth", 1, 1, [](Args &a) {
        const QDate date = dateOf(a[0]);
        return dateValue(dayOf(QDate(date.year(), date.month(), 1)));
    });
    // 86,399,999 / 86,400,000 is 23:59:59.999, one millisecond before the next midnight; the other
    // end-of routines add the same fraction.
    registry.addFunction("EndOfTheMonth", 1, 1, [](Args &a) {
        const QDate date = dateOf(a[0]);
        return dateValue(dayOf(QDate(date.year(), date.month(), date.daysInMonth())) + 86399999.0 / kMsecsPerDay);
    });
    registry.addFunction("StartOfTheYear", 1, 1, [](Args &a) { return dateValue(dayOf(QDate(dateOf(a[0]).year(), 1, 1))); });
    registry.addFunction("EndOfTheYear", 1, 1, [](Args &a) {
        return dateValue(dayOf(QDate(dateOf(a[0]).year(), 12, 31)) + 86399999.0 / kMsecsPerDay);
    });
    registry.addFunction("StartOfTheDay", 1, 1, [](Args &a) { return dateValue(std::trunc(a[0].toDateValue())); });
    registry.addFunction("EndOfTheDay", 1, 1, [](Args &a) { return dateValue(std::trunc(a[0].toDateValue()) + 86399999.0 / kMsecsPerDay); });

    // comparing
    registry.addFunction("DaysBetween", 2, 2, [](Args &a) { return ScriptValue(ScriptValue::integerOf(std::trunc(span(a)))); });
    registry.addFunction("WeeksBetween", 2, 2, [](Args &a) { return ScriptValue(ScriptValue::integerOf(std::trunc(span(a) / 7.0))); });
    // 30.4375 is 365.25 / 12, an average month, so a span of 60 days answers 1.
    registry.addFunction("MonthsBetween", 2, 2, [](Args &a) { return ScriptValue(ScriptValue::integerOf(std::trunc(span(a) / 30.4375))); });
    registry.addFunction("YearsBetween", 2, 2, [](Args &a) { return ScriptValue(ScriptValue::integerOf(std::trunc(span(a) / 365.25))); });
    // A quarter day times 24 should give 6; without span's 1e-9, a difference of fractions just
    // under 0.25 would truncate to 5.
    registry.addFunction("HoursBetween", 2, 2, [](Args &a) { return ScriptValue(ScriptValue::integerOf(std::trunc(span(a) * 24.0))); });
    registry.addFunction("MinutesBetween", 2, 2, [](Args &a) { return ScriptValue(ScriptValue::integerOf(std::trunc(span(a) * 1440.0))); });
    registry.addFunction("SecondsBetween", 2, 2, [](Args &a) { return ScriptValue(ScriptValue::integerOf(std::trunc(span(a) * 86400.0))); });
    // Compares whole days only, answering -1, 0 or 1; two times on the same day answer 0.
    registry.addFunction("CompareDate", 2, 2, [](Args &a) {
        const double x = std::trunc(a[0].toDateValue()), y = std::trunc(a[1].toDateValue());
        return ScriptValue(qint64(x < y ? -1 : x > y ? 1 : 0));
    });
    registry.addFunction("CompareDateTime", 2, 2, [](Args &a) {
        const double x = a[0].toDateValue(), y = a[1].toDateValue();
        return ScriptValue(qint64(x < y ? -1 : x > y ? 1 : 0));
    });
    registry.addFunction("SameDate", 2, 2, [](Args &a) { return ScriptValue(std::trunc(a[0].toDateValue()) == std::trunc(a[1].toDateValue())); });
    registry.addFunction("IsToday", 1, 1, [](Args &a) { return ScriptValue(dateOf(a[0]) == QDate::currentDate()); });
}
