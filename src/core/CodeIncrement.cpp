/*
 * Increments text codes by one: a code's decimal digits are read together as one number, which is
 * incremented and written back into the digit positions while other characters keep their places.
 */
#include "CodeIncrement.h"

#include <stdexcept>

namespace {
qlonglong readInteger(const QString &digits)
{
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    // The largest value is refused along with unreadable text, since adding one to it would
    // overflow.
    if (!ok || value == std::numeric_limits<qlonglong>::max())
        throw std::out_of_range(QStringLiteral("'%1' no es un número entero válido").arg(digits).toStdString());
    return value;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
}

QString CodeIncrement::IncrementPaddedNumber(const QString &digits, int width)
{
    if (digits.isEmpty())
        return QString();
    return QString::number(readInteger(digits) + 1).rightJustified(width, QLatin1Char('0'));
}

QString CodeIncrement::IncrementCode(const QString &code)
{
    if (code.isEmpty())
        return QString();
    QString digits;
    bool allDigits = true;
    for (QChar c : code) {
        if (isDigit(c))
            digits += c;
        else
            allDigits = false;
    }
    if (allDigits) {
        // A leading zero keeps the code's width (009 gives 010); without one the number grows
        // freely (99 gives 100).
        if (code.startsWith(QLatin1Char('0')))
            return IncrementPaddedNumber(code, code.size());
        return QString::number(readInteger(code) + 1);
    }
    if (digits.isEmpty())
        return QString();
    const QString next = IncrementPaddedNumber(digits, digits.size());
    int extra = next.size() - digits.size();
    QString result;
    int taken = 0;
    for (QChar c : code) {
        if (!isDigit(c)) {
            result += c;
            continue;
        }
        // The first digit position takes any extra digits: A9B9 has digits 99 and next 100, so
        // extra is 1 and the result is A10B0.
        const int count = 1 + extra;
        result += next.mid(taken, count);
        taken += count;
        extra = 0;
    }
    return result;
}
