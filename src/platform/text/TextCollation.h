#pragma once

#include <QString>

// Texts compared as the user's language orders them, Spanish (the program's) where the system names none:
// "alfa", "Álvarez", "Benítez", "beta", "Zamora"; lower case before upper case.
class TextCollation {
public:
    // Below, equal to or above zero as a sorts before, with or after b.
    static int compare(const QString &a, const QString &b, Qt::CaseSensitivity cs);
};
