/*
 * Converts local dates and times between three text and number forms: the ISO text written by
 * toIso, the day-first display text, and a fractional day count from DayZero. Parsing and writing
 * use hand-written digit readers and writers rather than format strings. The readers share one
 * position that readDigits and readChar advance only on success, and readTime must consume the
 * rest of the text. normalizedIso and isNormalizedIso use isCanonical to accept text that already
 * has the exact shape toIso writes. readAsUtf16 lets the ISO readers take a view of any encoding
 * by widening each byte to one UTF-16 unit.
 */
#include "DateTimeText.h"

#include <QVarLengthArray>

#include <cmath>
#include <type_traits>

namespace {
// Day 0 for toDays and fromDays, so 1899-12-31 is day 1 and 1900-01-01 is day 2.
const QDate DayZero(1899, 12, 30);
const qint64 MSecsPerDay = 86400000;

// Reads exactly `count` digits at `pos`.
bool readDigits(QStringView text, qsizetype &pos, int count, int *value)
{
    // Fails without moving pos when fewer than count characters remain. pos only advances once
    // every digit has passed, so a failed read leaves it where it was.
    if (pos + count > text.size())
        return false;
    int result = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (!c.isDigit())
            return false;
        result = result * 10 + c.digitValue();
    }
    pos += count;
    *value = result;
    return true;
}

bool readChar(QStringView text, qsizetype &pos, QChar c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// "hh:mm[:ss[.fff]]" from pos to the end of text, an optional trailing 'Z' allowed.
bool readTime(QStringView text, qsizetype pos, QTime *time)
{
    int h = 0, m = 0, s = 0, ms = 0;
    if (!readDigits(text, pos, 2, &h) || !readChar(text, pos, QLatin1Char(':')) || !readDigits(text, pos, 2, &m))
        return false;
    if (readChar(text, pos, QLatin1Char(':'))) {
        if (!readDigits(text, pos, 2, &s))
            return false;
        // The first fraction digit is worth 100 ms, the second 10 and the third 1. Later digits
        // have a scale of 0 and add nothing, so ".12345" gives 123 ms.
        if (readChar(text, pos, QLatin1Char('.'))) {
            int scale = 100, digits = 0;
            while (pos < text.size() && text[pos].isDigit()) {
                ms += text[pos].digitValue() * scale;
                scale /= 10;
                ++pos;
                ++digits;
            }
            // A dot with no digits after it makes the time unreadable.
            if (digits == 0)
                return false;
        }
    }
    // A trailing 'Z' is consumed but ignored, because values stay local and no zone conversion
    // happens.
    readChar(text, pos, QLatin1Char('Z'));
    if (pos != text.size())
        return false;
    *time = QTime(h, m, s, ms);
    // QTime validity rejects out-of-range fields that the digit checks let through, such as hour
    // 25 or minute 60.
    return time->isValid();
}

void appendNumber(QString &out, int value, int width)
{
    // Fills from the right, padding with zeros, so 7 at width 2 gives "07". The width must fit the
    // 8-byte buffer.
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(QLatin1StringView(digits, width));
}

// " hh:mm:ss", with ".zzz" when asked.
void appendTime(QString &out, const QTime &time, bool withMilliseconds)
{
    out += QLatin1Char(' ');
    appendNumber(out, time.hour(), 2);
    out += QLatin1Char(':');
    appendNumber(out, time.minute(), 2);
    out += QLatin1Char(':');
    appendNumber(out, time.second(), 2);
    if (withMilliseconds) {
        out += QLatin1Char('.');
        appendNumber(out, time.msec(), 3);
    }
}

bool isMidnight(const QTime &time)
{
    // A null or invalid time counts as midnight, so it writes only the date and gives a fraction
    // of 0 in toDays.
    return !time.isValid() || time.msecsSinceStartOfDay() == 0;
}

// Whether text, read as date and time, is in the form toIso writes.
bool isCanonical(QStringView text, const QTime &time)
{
    // Parsing has already checked the shape, so length alone tells forms apart. "yyyy-MM-dd hh:mm"
    // (16 characters) or a 'T' separator is rewritten. A midnight time written in full (23
    // characters) is also not canonical, because toIso would drop it.
    return isMidnight(time) ? text.size() == 10 : text.size() == 23 && text[10] == QLatin1Char(' ');
}

bool parseIsoUtf16(QStringView text, QDate *date, QTime *time)
{
    qsizetype pos = 0;
    int y = 0, m = 0, d = 0;
    if (!readDigits(text, pos, 4, &y) || !readChar(text, pos, QLatin1Char('-')) || !readDigits(text, pos, 2, &m)
        || !readChar(text, pos, QLatin1Char('-')) || !readDigits(text, pos, 2, &d))
        return false;
    *date = QDate(y, m, d);
    if (!date->isValid())
        return false;
    if (pos == text.size()) {
        *time = QTime(0, 0);
        return true;
    }
    // Either ' ' or 'T' may separate the date from the time, and readTime starts just after it.
    if (text[pos] != QLatin1Char(' ') && text[pos] != QLatin1Char('T'))
        return false;
    return readTime(text, pos + 1, time);
}

// A short text of any encoding as UTF-16 (dates are short and plain ASCII), for the readers above.
template <typename Read> bool readAsUtf16(QAnyStringView text, Read read)
{
    // visit calls the lambda with the view type actually held. Only non-UTF-16 views are copied
    // into a small stack buffer.
    return text.visit([&read](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            return read(view);
        } else {
            QVarLengthArray<char16_t, 32> units;
            for (qsizetype i = 0; i < view.size(); ++i)
                units.append(char16_t(uchar(view.data()[i])));
            return read(QStringView(units.data(), units.size()));
        }
    });
}
}

QString DateTimeText::toIso(const QDate &date, const QTime &time)
{
    QString out;
    // 23 characters is the longest result, "yyyy-MM-dd hh:mm:ss.zzz".
    out.reserve(23);
    appendNumber(out, date.year(), 4);
    out += QLatin1Char('-');
    appendNumber(out, date.month(), 2);
    out += QLatin1Char('-');
    appendNumber(out, date.day(), 2);
    if (!isMidnight(time))
        appendTime(out, time, true);
    return out;
}

QString DateTimeText::toIso(const QDateTime &value)
{
    return toIso(value.date(), value.time());
}

bool DateTimeText::parseIso(QAnyStringView text, QDate *date, QTime *time)
{
    return readAsUtf16(text, [date, time](QStringView units) { return parseIsoUtf16(units, date, time); });
}

QString DateTimeText::normalizedIso(const QString &text)
{
    QDate date;
    QTime time;
    if (!parseIso(text, &date, &time))
        return QString();
    // Canonical input is returned as the same QString rather than being rebuilt.
    return isCanonical(text, time) ? text : toIso(date, time);
}

bool DateTimeText::isNormalizedIso(QAnyStringView text)
{
    return readAsUtf16(text, [](QStringView units) {
        QDate date;
        QTime time;
        return parseIsoUtf16(units, &date, &time) && isCanonical(units, time);
    });
}

QString DateTimeText::toDisplay(const QDate &date, const QTime &time)
{
    QString out;
    out.reserve(19);
    appendNumber(out, date.day(), 2);
    out += QLatin1Char('/');
    appendNumber(out, date.month(), 2);
    out += QLatin1Char('/');
    appendNumber(out, date.year(), 4);
    if (!isMidnight(time))
        appendTime(out, time, false);
    return out;
}

bool DateTimeText::parseDisplay(QStringView text, QDate *date, QTime *time)
{
    // When the day-first prefix does not match, the trimmed text is retried as ISO. Once the
    // prefix matches, an impossible date such as 31/02 fails with no ISO retry.
    text = text.trimmed();
    qsizetype pos = 0;
    int d = 0, m = 0, y = 0;
    if (!readDigits(text, pos, 2, &d) || !readChar(text, pos, QLatin1Char('/')) || !readDigits(text, pos, 2, &m)
        || !readChar(text, pos, QLatin1Char('/')) || !readDigits(text, pos, 4, &y))
        return parseIso(text, date, time);
    *date = QDate(y, m, d);
    if (!date->isValid())
        return false;
    if (pos == text.size()) {
        *time = QTime(0, 0);
        return true;
    }
    // Exactly one space separates the time, which then takes the same forms as in ISO text.
    return readChar(text, pos, QLatin1Char(' ')) && readTime(text, pos, time);
}

double DateTimeText::toDays(const QDate &date, const QTime &time)
{
    // 06:00 gives 21600000 / 86400000 = 0.25.
    const double fraction = double(isMidnight(time) ? 0 : time.msecsSinceStartOfDay()) / MSecsPerDay;
    const qint64 days = DayZero.daysTo(date);
    // Days before day zero keep their time of day as a positive fraction, written after the minus sign.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime DateTimeText::fromDays(double days)
{
    // Far beyond any calendar date: no date, rather than an integer overflow.
    if (!(std::fabs(days) < 1e9))
        return QDateTime();
    qint64 whole = qint64(std::trunc(days));
    // The fraction is read as a positive magnitude, matching toDays. For example, -1.25 gives day
    // -1 (1899-12-29) at 06:00.
    qint64 msecs = qRound64(std::fabs(days - double(whole)) * MSecsPerDay);
    // Rounding can reach a full day, as with 0.99999999999. That day is carried into the whole
    // part, away from zero for negative counts.
    if (msecs >= MSecsPerDay) {
        msecs -= MSecsPerDay;
        whole += days >= 0 ? 1 : -1;
    }
    return QDateTime(DayZero.addDays(whole), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}
