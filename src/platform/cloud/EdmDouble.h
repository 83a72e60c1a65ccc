#pragma once

#include <QByteArray>
#include <QStringView>

// Text form of Edm.Double values as the table client reads and writes them.
class EdmDouble {
public:
    // Shortest text that reads back as the same finite value, with a '.' when it has no exponent:
    // 100 -> "100.0", 0.1 -> "0.1", 1e-7 -> "1e-07".
    static QByteArray format(double value);
    // Lenient reading: blanks around, "+1", ".5" and ".0" are accepted; ok is false for anything else.
    static double parse(QStringView text, bool *ok);
};
