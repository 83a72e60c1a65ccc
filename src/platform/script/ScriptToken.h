#pragma once

#include <QString>

// One lexical token. Identifiers and keywords are both Identifier; key holds the lower-case spelling.
// Symbol tokens keep their characters in text (":=", "<>", "..").
struct ScriptToken {
    enum class Kind { Identifier, Integer, Float, String, Symbol, Newline, End };

    Kind kind = Kind::End;
    QString text;
    QString key;
    qint64 integer = 0;
    double number = 0;
    int line = 1;
    int column = 1;
    bool spaceBefore = false;   // blanks or a comment came before the token on its line

    bool is(const char *symbolOrKeyword) const
    {
        return (kind == Kind::Symbol && text == QLatin1String(symbolOrKeyword))
            || (kind == Kind::Identifier && key == QLatin1String(symbolOrKeyword));
    }
};
