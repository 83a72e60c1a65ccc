#pragma once

#include "ScriptDialect.h"
#include "ScriptToken.h"

#include <vector>

// Splits script source into tokens. Pascal: comments // { } (* *), strings '...' with '' and #nn
// character codes joined into one string, $hex numbers. Basic: comments ' and Rem, strings "..." with "",
// &H hex numbers, line ends as Newline tokens, " _" line continuation. Raises ScriptCompileError.
class ScriptLexer {
public:
    ScriptLexer(const QString &source, ScriptDialect dialect);
    std::vector<ScriptToken> tokenize();

private:
    QChar peek(int ahead = 0) const;
    void advance(int count = 1);
    void skipSpaceAndComments();
    ScriptToken start(ScriptToken::Kind kind) const;
    ScriptToken readNumber();
    // The rest of a quoted text whose opening quote was read; a doubled quote stands for one.
    void readQuoted(ScriptToken &token, QChar quote);
    ScriptToken readPascalString();
    ScriptToken readBasicString();
    ScriptToken readIdentifier();
    ScriptToken readSymbol();
    [[noreturn]] void fail(const QString &message) const;

    QString m_source;
    ScriptDialect m_dialect;
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_column = 1;
};
