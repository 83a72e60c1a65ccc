#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Date-time format patterns in the Delphi form, letters in either case: d, dd (day), ddd, dddd (day
// name), m, mm (month), mmm, mmmm (month name), yy, yyyy (year), h, hh (hour), n, nn (minute), s, ss
// (second), z, zzz (millisecond). An m or mm right after an hour means minutes. Text in double or
// single quotes and every other character is literal. Names are the locale's.
class DateTimeFormat {
public:
    static QString format(const QString &pattern, const QDateTime &value, const QLocale &locale = QLocale());
};
