#pragma once

#include <QAnyStringView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Text forms of date-time values: the ISO form kept in SQLite, the day-first form shown to users and
// the day count from 1899-12-30 that scripts use. Values are local; no zone conversion happens.
class DateTimeText {
public:
    // "yyyy-MM-dd" when the time of day is 00:00:00.000, else "yyyy-MM-dd hh:mm:ss.zzz".
    static QString toIso(const QDate &date, const QTime &time);
    static QString toIso(const QDateTime &value);
    // Reads "yyyy-MM-dd" optionally followed by ' ' or 'T', "hh:mm[:ss[.fff]]" and 'Z'.
    static bool parseIso(QAnyStringView text, QDate *date, QTime *time);
    // text itself when it already is in the form toIso writes, else that form; a null string when unreadable.
    static QString normalizedIso(const QString &text);
    // Whether text is in the form toIso writes.
    static bool isNormalizedIso(QAnyStringView text);

    // "dd/MM/yyyy" when the time of day is 00:00:00.000, else "dd/MM/yyyy hh:mm:ss".
    static QString toDisplay(const QDate &date, const QTime &time);
    // Reads "dd/MM/yyyy[ hh:mm[:ss[.zzz]]]" and the ISO forms.
    static bool parseDisplay(QStringView text, QDate *date, QTime *time);

    static double toDays(const QDate &date, const QTime &time);
    static QDateTime fromDays(double days);
};
