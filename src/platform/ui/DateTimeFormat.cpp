/*
 * Formats a date-time by walking the pattern once. A quoted stretch is copied, a run of one letter
 * is measured, clamped and replaced with a part of the value, and any other character is copied.
 * afterHour carries whether the last letter run was an hour, so that a following m reads as
 * minutes.
 */
#include "DateTimeFormat.h"

namespace {
QString padded(int number, int width)
{
    return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}
}

QString DateTimeFormat::format(const QString &pattern, const QDateTime &value, const QLocale &locale)
{
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    bool afterHour = false;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == u'"' || c == u'\'') {
            // An unclosed quote runs to the end of the pattern.
            const int end = pattern.indexOf(c, i + 1);
            const int stop = end < 0 ? int(pattern.size()) : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar letter = c.toLower();
        // Runs ignore case: "dD" is a two-letter run.
        int run = 1;
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == letter)
            ++run;
        bool hour = false;
        switch (letter.unicode()) {
        case 'd':
            // Clamping also shortens what is consumed: "ddddd" gives the long day name followed by
            // the day number.
            run = qMin(run, 4);
            out += run == 1   ? QString::number(date.day())
                   : run == 2 ? padded(date.day(), 2)
                   : run == 3 ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                              : locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            break;
        case 'm':
            run = qMin(run, 4);
            if (afterHour && run <= 2)
                out += run == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            else
                out += run == 1   ? QString::number(date.month())
                       : run == 2 ? padded(date.month(), 2)
                       : run == 3 ? locale.monthName(date.month(), QLocale::ShortFormat)
                                  : locale.monthName(date.month(), QLocale::LongFormat);
            break;
        case 'y':
            // One or two letters give the year modulo 100, padded: 2024 → "24"; three or more give
            // four digits.
            out += run <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case 'h':
            run = qMin(run, 2);
            out += run == 1 ? QString::number(time.hour()) : padded(time.hour(), 2);
            hour = true;
            break;
        case 'n':
            run = qMin(run, 2);
            out += run == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            break;
        case 's':
            run = qMin(run, 2);
            out += run == 1 ? QString::number(time.second()) : padded(time.second(), 2);
            break;
        case 'z':
            // A run of two becomes one, so "zz" writes the milliseconds twice unpadded, e.g. 5 ms
            // → "55".
            run = run >= 3 ? 3 : 1;
            out += run == 1 ? QString::number(time.msec()) : padded(time.msec(), 3);
            break;
        default:
            run = 1;
            out += c;
            i += run;
            continue;   // literals keep an hour's hold on a following m
        }
        // Any letter run other than h clears the hold, so in "hh:nn mm" the final mm is the month.
        afterHour = hour;
        i += run;
    }
    return out;
}
