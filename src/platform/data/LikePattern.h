#pragma once

#include <QRegularExpression>
#include <QString>

// Text for a LIKE pattern written with ESCAPE '\', and what a LIKE pattern matches.
class LikePattern {
public:
    // The text with its \, % and _ escaped, so that the pattern matches them as they are.
    static QString literal(const QString &text);
    // The pattern that finds the text anywhere, its \, % and _ taken as they are.
    static QString containing(const QString &text);
    // An expression that matches whole texts as pattern does: "%" any run of characters, "_" any one, letters
    // without regard to case; after escape (when not null) a character stands for itself.
    static QRegularExpression matcher(const QString &pattern, QChar escape = QChar());
};
