/*
 * Turns numbers, dates and argument lists into text for the script's standard routines. fixed is
 * the core of every numeric output. It rounds on the decimal digits of a double's
 * 15-significant-digit scientific form instead of on the binary value. format walks a printf-like
 * pattern and sends each specifier to fixed, groupThousands or localized. formatFloat splits a
 * picture pattern into sections, measures its placeholders, then renders through fixed.
 * formatDateTime reads runs of equal letters and calls itself for the compound codes c, t and
 * ddddd. Only the date and time names come from the default QLocale; the Settings supply the
 * number separators.
 */
#include "ScriptFormatting.h"

#include "ScriptMessages.h"
#include "ScriptRuntimeError.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace {

// Says whether a text is nonzero after rounding. Callers use it to drop the sign of a rounded
// "-0.00" and to pick FormatFloat's zero section. Signs, points, separators and '0' are ignored;
// the first digit from 1 to 9 decides.
bool hasNonZeroDigit(const QString &digits)
{
    for (const QChar c : digits)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return true;
    return false;
}

} // namespace

// Works on a string of decimal digits, so that rounding is half away from zero on the digits a
// 15-significant-digit text shows, and no binary tie decides it.
QString ScriptFormatting::fixed(double value, int decimals)
{
    const bool negative = value < 0;
    // With 'e' and precision 14 there is one digit before the point and 14 after, 15 significant
    // digits: 1234.5 gives a mantissa of 1.23450000000000 and an exponent of 3.
    const QString scientific = QString::number(std::fabs(value), 'e', 14);
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    // digits keeps the 15 mantissa digits without the point, and point is the position of the
    // decimal point among them, the exponent plus 1. For 1234.5, point is 4, so "123450000000000"
    // reads as 1234.50000000000.
    QString digits = scientific.left(e).remove(QLatin1Char('.'));
    int point = scientific.mid(e + 1).toInt() + 1;
    // Values below 0.1 put the point before the first digit. For 0.05 the exponent is -2 and point
    // is -1: one '0' is prepended and point becomes 0, so the digits read 0.05.
    if (point < 0) {
        digits.prepend(QString(-point, QLatin1Char('0')));
        point = 0;
    }
    // Large values, such as 1e20 with point 21, need zeros after the 15 digits so that the whole
    // part is complete.
    if (digits.size() < point)
        digits.append(QString(point - digits.size(), QLatin1Char('0')));
    // keep is the count of digits that survive: every whole digit plus the requested decimals.
    const int keep = point + decimals;
    if (digits.size() > keep) {
        // Only the first dropped digit decides the rounding. "12345" kept to 4 digits sees '5' and
        // rounds up to "1235".
        const bool up = digits.at(keep) >= QLatin1Char('5');
        digits.truncate(keep);
        // The carry runs from the right: each '9' becomes '0' until a digit below 9 takes the
        // increment.
        if (up) {
            int i = keep - 1;
            for (; i >= 0; --i) {
                if (digits.at(i) == QLatin1Char('9')) {
                    digits[i] = QLatin1Char('0');
                } else {
                    digits[i] = QChar(digits.at(i).unicode() + 1);
                    break;
                }
            }
            // Every kept digit was a 9, so the carry leaves the front: a '1' is prepended and the
            // point moves one place right. For 9.996 with 2 decimals, "999" becomes "000", then
            // "1000" with point 2, giving "10.00". With keep 0, as for 0.6 with no decimals, the
            // loop does not run and the result is "1".
            if (i < 0) {
                digits.prepend(QLatin1Char('1'));
                ++point;
            }
        }
    } else {
        // Too few digits: zeros are added on the right, so exactly decimals digits follow the
        // point.
        digits.append(QString(keep - digits.size(), QLatin1Char('0')));
    }
    QString whole = digits.left(point);
    // Values below 1 have no whole digits (point 0) and get a single "0" before the point.
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString result = decimals > 0 ? whole + QLatin1Char('.') + digits.mid(point) : whole;
    // A negative value that rounds to zero, such as -0.001 with 2 decimals, is written "0.00"
    // without a sign.
    const bool zero = !hasNonZeroDigit(result);
    return negative && !zero ? QLatin1Char('-') + result : result;
}

// Puts the separator before every digit, except the first, at which the count of digits still to
// come (including that digit) is a multiple of three: "1234567" becomes "1,234,567". The input
// must be bare digits; callers split off the sign and the fraction first.
QString ScriptFormatting::groupThousands(const QString &digits, QChar separator)
{
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.append(separator);
        grouped.append(digits.at(i));
    }
    return grouped;
}

// Takes ScriptValue's own text for the float and changes only its decimal point.
QString ScriptFormatting::floatText(double value, const Settings &settings)
{
    return localized(ScriptValue(value).toText(), settings);
}

// Replaces every '.'. Callers pass texts with at most one point and no thousands separator.
QString ScriptFormatting::localized(const QString &fixedText, const Settings &settings)
{
    QString text = fixedText;
    text.replace(QLatin1Char('.'), settings.decimalSeparator);
    return text;
}

// Copies pattern characters to out. At each '%' it parses one specifier and appends the text of
// one argument. next is the index of the argument that the next specifier or '*' takes. A
// malformed specifier, a missing argument or an argument of the wrong type throws EConvertError
// naming the pattern.
QString ScriptFormatting::format(const QString &pattern, const QList<ScriptValue> &args, const Settings &settings)
{
    QString out;
    qsizetype next = 0;
    auto invalid = [&] {
        return ScriptRuntimeError(ScriptMessages::tr("Format '%1' invalid or incompatible with argument").arg(pattern),
                                  QStringLiteral("EConvertError"));
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('%')) {
            out.append(c);
            continue;
        }
        // A '%' at the very end has no type letter and is invalid.
        if (++i >= pattern.size())
            throw invalid();
        if (pattern.at(i) == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            continue;
        }
        // [index ":"] ["-"] [width] ["." precision] type; each number may be "*", the next argument.
        // Widths beyond the longest text and precisions beyond 64 digits are refused.
        auto count = [&](qint64 limit) -> std::optional<qint64> {
            // '*' takes the next argument, which must be an integer, and counts by its magnitude.
            // Any value below -limit becomes limit + 1: negating it cannot overflow, and the limit
            // checks that follow still refuse it. With no '*' and no digit, the result is nullopt.
            if (i < pattern.size() && pattern.at(i) == QLatin1Char('*')) {
                ++i;
                if (next >= args.size() || args[next].type() != ScriptValue::Type::Integer)
                    throw invalid();
                const qint64 value = args[next++].toInt();
                return value < 0 ? (value < -limit ? limit + 1 : -value) : value;
            }
            if (i >= pattern.size() || !pattern.at(i).isDigit())
                return std::nullopt;
            qint64 value = 0;
            // Digits stop being added once the value exceeds limit, so a long run of digits cannot
            // overflow qint64. The value only needs to be above the limit for the later checks to
            // refuse it.
            while (i < pattern.size() && pattern.at(i).isDigit() && value <= limit)
                value = value * 10 + pattern.at(i++).digitValue();
            return value;
        };
        std::optional<qint64> width = count(ScriptValue::kMaxTextLength);
        // A number followed by ':' is an argument index, not a width. It moves next, and the width
        // is read again after the optional '-'. In "%1:s %s" the first specifier takes args[1] and
        // the second takes args[2].
        if (width && i < pattern.size() && pattern.at(i) == QLatin1Char(':')) {
            ++i;
            if (*width >= args.size())
                throw invalid();
            next = qsizetype(*width);
            width = std::nullopt;
        }
        const bool left = i < pattern.size() && pattern.at(i) == QLatin1Char('-');
        if (left)
            ++i;
        if (!width)
            width = count(ScriptValue::kMaxTextLength);
        // Refuses a padding width that would push the output past the maximum text length, before
        // any padding text is built.
        ScriptValue::checkTextLength(out.size() + width.value_or(0));
        int precision = -1;
        if (i < pattern.size() && pattern.at(i) == QLatin1Char('.')) {
            ++i;
            // count(64) may return more than 64, and anything larger is clamped to 65 so that the
            // check below refuses it. A '.' with no digits after it means precision 0.
            precision = int(std::min<qint64>(count(64).value_or(0), 65));
            if (precision > 64)
                throw invalid();
        }
        // Each specifier takes one argument; running out of arguments or pattern is invalid.
        if (i >= pattern.size() || next >= args.size())
            throw invalid();
        const ScriptValue &arg = args[next++];
        QString text;
        // The type letter is matched in either case.
        switch (pattern.at(i).toLower().unicode()) {
        case 'd':
        case 'u': {
            // d and u refuse floats; every other type converts the argument it gets.
            if (arg.type() == ScriptValue::Type::Float)
                throw invalid();
            const qint64 v = arg.toInt();
            // The magnitude is taken in unsigned arithmetic, so the smallest qint64 negates
            // without overflow. Precision is the minimum digit count, padded before the sign is
            // added: "%.4d" of -12 gives "-0012".
            text = QString::number(v < 0 ? 0 - quint64(v) : quint64(v)).rightJustified(std::max(precision, 0), QLatin1Char('0'));
            if (v < 0)
                text.prepend(QLatin1Char('-'));
            break;
        }
        case 'x':
            // Negative values show their two's-complement bits: -1 gives sixteen 'F's.
            text = QString::number(quint64(arg.toInt()), 16).toUpper().rightJustified(std::max(precision, 0), QLatin1Char('0'));
            break;
        case 'f':
            // Without a precision, f writes 2 decimals.
            text = localized(fixed(arg.toFloat(), precision < 0 ? 2 : precision), settings);
            break;
        case 'n':
        case 'm': {
            // For n and m the fixed text is split into sign, whole digits and fraction. Only the
            // whole digits are grouped, and the fraction's leading '.' becomes the decimal
            // separator. With the default settings, 1234567.891 gives "1,234,567.89".
            text = fixed(arg.toFloat(), precision < 0 ? 2 : precision);
            const bool negative = text.startsWith(QLatin1Char('-'));
            const QString body = negative ? text.mid(1) : text;
            const qsizetype point = body.indexOf(QLatin1Char('.'));
            text = (negative ? QStringLiteral("-") : QString())
                 + groupThousands(body.left(point < 0 ? body.size() : point), settings.thousandSeparator)
                 + (point < 0 ? QString() : localized(body.mid(point), settings));
            break;
        }
        case 'e':
            // Precision counts significant digits, so one fewer is written after the point. The
            // default of 14 after the point gives 15 significant digits.
            text = localized(QString::number(arg.toFloat(), 'E', precision < 0 ? 14 : std::max(precision - 1, 0)), settings);
            break;
        case 'g':
            text = floatText(arg.toFloat(), settings);
            break;
        case 's':
            text = arg.toText();
            // For s, a precision cuts the text to that many characters.
            if (precision >= 0)
                text.truncate(precision);
            break;
        default:
            throw invalid();
        }
        // Padding uses spaces, on the right with '-' and on the left otherwise. A longer text is
        // never cut.
        const qsizetype padded = qsizetype(width.value_or(0));
        out.append(left ? text.leftJustified(padded) : text.rightJustified(padded));
    }
    return out;
}

// A first pass splits the pattern at each ';' outside quotes. The quotes stay in each section for
// the second pass to read.
QString ScriptFormatting::formatFloat(const QString &pattern, double value, const Settings &settings)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    sections.append(current);
    QString section = sections.at(0);
    bool useSign = true;
    // A negative value uses the second section if it is present and not empty. That section writes
    // its own sign marks, so no '-' is added: with "0;(0)", -5 gives "(5)".
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        useSign = false;
    }
    // The second pass measures the section. minWhole counts '0's before the point, maxDecimals
    // counts placeholders after it, minDecimals is the position of the last '0' after it, and
    // first and last hold the indexes of the first and last placeholder.
    int minWhole = 0, minDecimals = 0, maxDecimals = 0;
    bool point = false, thousands = false;
    qsizetype first = -1, last = -1;
    QString prefix, suffix;
    quote = QChar();
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (first < 0 ? prefix : suffix).append(c);
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
            // A placeholder clears the suffix. Literal text between two placeholders is dropped,
            // and only the text after the last placeholder stays.
            suffix.clear();
            if (point) {
                ++maxDecimals;
                if (c == QLatin1Char('0'))
                    minDecimals = maxDecimals;
            } else if (c == QLatin1Char('0')) {
                ++minWhole;
            }
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else if (c == QLatin1Char(',')) {
            // A ',' anywhere in the section turns on grouping of the whole digits; its position
            // does not matter.
            thousands = true;
        } else if (first < 0) {
            prefix.append(c);
        } else if (i > last) {
            suffix.append(c);
        }
    }
    // A section without placeholders writes only its literal text, whatever the value.
    if (first < 0)
        return prefix + suffix;
    // The magnitude is rounded to as many decimals as there are placeholders after the point.
    QString digits = fixed(std::fabs(value), maxDecimals);
    // The zero section is chosen by the rounded text, not by the value. With "0.0;;'zero'", 0.04
    // rounds to "0.0" and the call writes "zero".
    if (sections.size() > 2 && !sections.at(2).isEmpty() && !hasNonZeroDigit(digits))
        return formatFloat(sections.at(2), 0, settings);
    // A value that rounds to zero gets no minus sign.
    const bool negative = value < 0 && hasNonZeroDigit(digits);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? digits : digits.left(dot);
    QString fraction = dot < 0 ? QString() : digits.mid(dot + 1);
    // Trailing zeros that only '#' placeholders cover are removed: "0.0#" for 1.5 rounds to "1.50"
    // and writes "1.5".
    while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // Without a required whole digit, a zero whole part disappears: "#.##" for 0.5 gives ".5".
    if (whole == QLatin1String("0") && minWhole == 0)
        whole.clear();
    // The whole part is padded with zeros to the count of required '0's: "000" for 7 gives "007".
    whole = whole.rightJustified(minWhole, QLatin1Char('0'));
    if (thousands)
        whole = groupThousands(whole, settings.thousandSeparator);
    const QString body = fraction.isEmpty() ? whole : whole + settings.decimalSeparator + fraction;
    // The sign goes before the prefix, and only when no negative section was used.
    return (negative && useSign ? QStringLiteral("-") : QString()) + prefix + body + suffix;
}

// Walks the pattern in runs of the same letter, ignoring case, and the length of each run picks
// the form. twelveHour is decided once for the whole pattern, so an "h" written before "am/pm"
// already uses the 12-hour clock.
QString ScriptFormatting::formatDateTime(const QString &pattern, double dateValue)
{
    const QDateTime dt = ScriptValue::dateTimeOf(dateValue);
    const QDate date = dt.date();
    const QTime time = dt.time();
    const QLocale locale;
    const bool twelveHour = pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
                            || pattern.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        const QChar lower = c.toLower();
        qsizetype run = 1;
        // run counts equal letters case-insensitively: "yyyy" is one run of 4.
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == lower)
            ++run;
        // Quoted text is copied without its quotes, up to the matching quote. An unclosed quote
        // takes the rest of the pattern.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = pattern.indexOf(c, i + 1);
            out.append(pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1));
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        // am/pm and a/p are matched before the letter switch, so their 'a', 'm' and 'p' are never
        // read as codes.
        if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out.append(time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
            i += 5;
            continue;
        }
        if (pattern.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            out.append(time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p"));
            i += 3;
            continue;
        }
        switch (lower.unicode()) {
        case 'd':
            // Five or more d's write the whole date as dd/mm/yyyy.
            if (run == 1) out.append(QString::number(date.day()));
            else if (run == 2) out.append(QString::number(date.day()).rightJustified(2, QLatin1Char('0')));
            else if (run == 3) out.append(locale.dayName(date.dayOfWeek(), QLocale::ShortFormat));
            else if (run == 4) out.append(locale.dayName(date.dayOfWeek(), QLocale::LongFormat));
            else out.append(formatDateTime(QStringLiteral("dd/mm/yyyy"), dateValue));
            break;
        case 'm':
            // m or mm right after an hour code is minutes, as in "hh:mm". Three or more m's always
            // give the month name.
            if (afterHour && run <= 2)
                out.append(run == 1 ? QString::number(time.minute()) : QString::number(time.minute()).rightJustified(2, QLatin1Char('0')));
            else if (run == 1) out.append(QString::number(date.month()));
            else if (run == 2) out.append(QString::number(date.month()).rightJustified(2, QLatin1Char('0')));
            else if (run == 3) out.append(locale.monthName(date.month(), QLocale::ShortFormat));
            else out.append(locale.monthName(date.month(), QLocale::LongFormat));
            break;
        case 'y':
            // Two or fewer y's give the year modulo 100, padded to two digits. Longer runs give
            // the full year, padded to four.
            out.append(run <= 2 ? QString::number(date.year() % 100).rightJustified(2, QLatin1Char('0'))
                                : QString::number(date.year()).rightJustified(4, QLatin1Char('0')));
            break;
        case 'h': {
            int hour = time.hour();
            if (twelveHour)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            out.append(run == 1 ? QString::number(hour) : QString::number(hour).rightJustified(2, QLatin1Char('0')));
            break;
        }
        case 'n':
            out.append(run == 1 ? QString::number(time.minute()) : QString::number(time.minute()).rightJustified(2, QLatin1Char('0')));
            break;
        case 's':
            out.append(run == 1 ? QString::number(time.second()) : QString::number(time.second()).rightJustified(2, QLatin1Char('0')));
            break;
        case 'z':
            // z and zz write the milliseconds unpadded, and zzz or more pads them to three digits.
            out.append(run < 3 ? QString::number(time.msec()) : QString::number(time.msec()).rightJustified(3, QLatin1Char('0')));
            break;
        case 'c':
            out.append(formatDateTime(QStringLiteral("dd/mm/yyyy"), dateValue));
            // c leaves out the time when it is exactly midnight.
            if (time.msecsSinceStartOfDay() != 0)
                out.append(QLatin1Char(' ') + formatDateTime(QStringLiteral("hh:nn:ss"), dateValue));
            break;
        case 't':
            out.append(formatDateTime(run == 1 ? QStringLiteral("hh:nn") : QStringLiteral("hh:nn:ss"), dateValue));
            break;
        default:
            // Characters that are not codes, such as '/', ':' and spaces, are copied as they are,
            // the whole run at once.
            out.append(pattern.mid(i, run));
            break;
        }
        // Only letters change afterHour, so separators between an hour and an m keep the minutes
        // meaning.
        if (lower.isLetter())
            afterHour = lower == QLatin1Char('h');
        i += run;
    }
    return out;
}
