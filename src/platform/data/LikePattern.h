#pragma once

#include <QString>

// Text for a LIKE pattern written with ESCAPE '\'.
class LikePattern {
public:
    // The text with its \, % and _ escaped, so that the pattern matches them as they are.
    static QString literal(const QString &text);
    // The pattern that finds the text anywhere, its \, % and _ taken as they are.
    static QString containing(const QString &text);
};
