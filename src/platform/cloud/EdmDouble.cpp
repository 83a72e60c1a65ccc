/*
 * Converts doubles to and from their Edm.Double text with std::to_chars and std::from_chars, which
 * do not depend on the locale.
 */
#include "EdmDouble.h"

#include <charconv>

QByteArray EdmDouble::format(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QByteArray text(buffer, result.ptr - buffer);
    if (!text.contains('.') && !text.contains('e'))
        text += ".0";
    return text;
}

double EdmDouble::parse(QStringView text, bool *ok)
{
    QByteArray latin = text.trimmed().toLatin1();
    // from_chars takes no leading '+', so it is dropped first.
    if (latin.startsWith('+'))
        latin.remove(0, 1);
    double value = 0;
    const char *end = latin.constData() + latin.size();
    // ok needs the whole trimmed text to be read, so "1.5x" or an empty text give false.
    const auto result = std::from_chars(latin.constData(), end, value);
    *ok = !latin.isEmpty() && result.ec == std::errc() && result.ptr == end;
    return value;
}
