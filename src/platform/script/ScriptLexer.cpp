/*
 * Splits a script's source into tokens for the Pascal or the Basic dialect. tokenize() loops: it
 * skips blanks and comments, then picks a reader by the next character and the dialect. Each
 * reader calls start() before consuming anything, so a token carries the line and column of its
 * first character. All reading goes through peek() and advance(), and advance() keeps m_line and
 * m_column in step with m_pos. fail() therefore reports the position reached so far, not the
 * token's start.
 */
#include "ScriptLexer.h"

#include "ScriptCompileError.h"
#include "ScriptMessages.h"

ScriptLexer::ScriptLexer(const QString &source, ScriptDialect dialect) : m_source(source), m_dialect(dialect) {}

QChar ScriptLexer::peek(int ahead) const
{
    const qsizetype i = m_pos + ahead;
    // A null QChar stands for the end of the source, and every loop here stops on isNull().
    return i < m_source.size() ? m_source.at(i) : QChar();
}

void ScriptLexer::advance(int count)
{
    // Stops at the end of the source even when count reaches past it. A newline starts the next
    // line at column 1; '\r' only moves the column.
    for (int i = 0; i < count && m_pos < m_source.size(); ++i) {
        if (m_source.at(m_pos) == QLatin1Char('\n')) {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
        ++m_pos;
    }
}

void ScriptLexer::fail(const QString &message) const
{
    // Thrown at the current position. Errors about unterminated text use the saved start position
    // instead.
    throw ScriptCompileError(message, m_line, m_column);
}

ScriptToken ScriptLexer::start(ScriptToken::Kind kind) const
{
    ScriptToken token;
    token.kind = kind;
    token.line = m_line;
    token.column = m_column;
    return token;
}

std::vector<ScriptToken> ScriptLexer::tokenize()
{
    std::vector<ScriptToken> tokens;
    for (;;) {
        // spaced is true when blanks or a comment were skipped just before this token. A line end
        // is not skipped here, so a token at the very start of the next line gets spaceBefore
        // false.
        const qsizetype before = m_pos;
        skipSpaceAndComments();
        const bool spaced = m_pos > before;
        const size_t first = tokens.size();
        const QChar c = peek();
        // The End token carries the position just past the last character.
        if (c.isNull()) {
            tokens.push_back(start(ScriptToken::Kind::End));
            return tokens;
        }
        // Line ends are left to this point by skipSpaceAndComments so that Basic can keep them as
        // statement separators. Pascal consumes them and pushes nothing.
        if (c == QLatin1Char('\n')) {
            if (m_dialect == ScriptDialect::Basic)
                tokens.push_back(start(ScriptToken::Kind::Newline));
            advance();
        } else if (c.isDigit() || (c == QLatin1Char('.') && peek(1).isDigit() && m_dialect == ScriptDialect::Basic)
                   || (c == QLatin1Char('$') && m_dialect == ScriptDialect::Pascal)
                   || (c == QLatin1Char('&') && peek(1).toLower() == QLatin1Char('h') && m_dialect == ScriptDialect::Basic)) {
            // A number starts with a digit, a '.5'-style fraction in Basic, '$' for hex in Pascal,
            // or '&H'/'&h' for hex in Basic.
            tokens.push_back(readNumber());
        } else if (m_dialect == ScriptDialect::Pascal && (c == QLatin1Char('\'') || c == QLatin1Char('#'))) {
            tokens.push_back(readPascalString());
        } else if (m_dialect == ScriptDialect::Basic && c == QLatin1Char('"')) {
            tokens.push_back(readBasicString());
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            ScriptToken token = readIdentifier();
            // key is lower-case, so Rem, REM and rem all start a comment. The line end stays
            // unread, so Basic still gets its Newline token. continue skips the spaceBefore step
            // because nothing was pushed.
            if (m_dialect == ScriptDialect::Basic && token.key == QLatin1String("rem")) {
                while (!peek().isNull() && peek() != QLatin1Char('\n'))
                    advance();
                continue;
            }
            tokens.push_back(std::move(token));
        } else {
            tokens.push_back(readSymbol());
        }
        // The guard covers a Pascal line end, which pushes no token.
        if (tokens.size() > first)
            tokens[first].spaceBefore = spaced;
    }
}

void ScriptLexer::skipSpaceAndComments()
{
    for (;;) {
        const QChar c = peek();
        // '\r' is dropped so that a CRLF line end gives one newline. U+FEFF, a byte order mark, is
        // treated as a blank.
        if (c == QLatin1Char('\r') || c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0xFEFF)) {
            advance();
        } else if (m_dialect == ScriptDialect::Pascal && c == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
            while (!peek().isNull() && peek() != QLatin1Char('\n'))
                advance();
        } else if (m_dialect == ScriptDialect::Pascal && c == QLatin1Char('{')) {
            // The opening position is kept so that an unterminated comment is reported where it
            // began. Brace comments do not nest: the first '}' ends them.
            const int line = m_line, column = m_column;
            while (!peek().isNull() && peek() != QLatin1Char('}'))
                advance();
            if (peek().isNull())
                throw ScriptCompileError(ScriptMessages::tr("Unterminated comment"), line, column);
            advance();
        } else if (m_dialect == ScriptDialect::Pascal && c == QLatin1Char('(') && peek(1) == QLatin1Char('*')) {
            const int line = m_line, column = m_column;
            advance(2);
            while (!peek().isNull() && !(peek() == QLatin1Char('*') && peek(1) == QLatin1Char(')')))
                advance();
            if (peek().isNull())
                throw ScriptCompileError(ScriptMessages::tr("Unterminated comment"), line, column);
            advance(2);
        } else if (m_dialect == ScriptDialect::Basic && c == QLatin1Char('\'')) {
            while (!peek().isNull() && peek() != QLatin1Char('\n'))
                advance();
        } else if (m_dialect == ScriptDialect::Basic && c == QLatin1Char('_')
                   && (m_pos == 0 || m_source.at(m_pos - 1).isSpace())) {
            int i = 1;
            while (peek(i) == QLatin1Char(' ') || peek(i) == QLatin1Char('\t') || peek(i) == QLatin1Char('\r'))
                ++i;
            // Anything else after the underscore leaves it unread, and it is then lexed as an
            // identifier.
            if (peek(i) != QLatin1Char('\n') && !peek(i).isNull())
                return;
            advance(i + 1);
        } else {
            return;
        }
    }
}

ScriptToken ScriptLexer::readNumber()
{
    // The token starts as Integer and becomes Float on a fraction, an exponent or an overflowing
    // decimal.
    ScriptToken token = start(ScriptToken::Kind::Integer);
    const qsizetype begin = m_pos;
    int base = 10;
    if (peek() == QLatin1Char('$')) {
        base = 16;
        advance();
    } else if (peek() == QLatin1Char('&')) {
        base = 16;
        // Skips both '&' and the 'H' that tokenize() checked.
        advance(2);
    }
    const qsizetype digitsBegin = m_pos;
    if (base == 16) {
        while (isxdigit(peek().toLatin1()) && peek().unicode() < 128)
            advance();
    } else {
        while (peek().isDigit())
            advance();
        // The point counts only when a digit follows. Pascal's "1..5" therefore lexes as 1, "..",
        // 5.
        if (peek() == QLatin1Char('.') && peek(1).isDigit()) {
            token.kind = ScriptToken::Kind::Float;
            advance();
            while (peek().isDigit())
                advance();
        }
        // An exponent needs a digit, or a sign and then a digit. In "1e" the 'e' stays unread and
        // the check below rejects it.
        if ((peek() == QLatin1Char('e') || peek() == QLatin1Char('E'))
            && (peek(1).isDigit() || ((peek(1) == QLatin1Char('+') || peek(1) == QLatin1Char('-')) && peek(2).isDigit()))) {
            token.kind = ScriptToken::Kind::Float;
            advance(2);
            while (peek().isDigit())
                advance();
        }
    }
    // text keeps the '$' or '&H' prefix; digits leaves it out and is what gets converted.
    token.text = m_source.mid(begin, m_pos - begin);
    const QString digits = m_source.mid(digitsBegin, m_pos - digitsBegin);
    // A prefix with no digits, such as "$" alone, is rejected.
    if (digits.isEmpty())
        fail(ScriptMessages::tr("Invalid number"));
    // A letter or underscore right after the digits, as in "12abc", is an error rather than two
    // tokens.
    if (peek().isLetter() || peek() == QLatin1Char('_'))
        fail(ScriptMessages::tr("Invalid number"));
    bool ok = false;
    if (token.kind == ScriptToken::Kind::Integer) {
        token.integer = digits.toLongLong(&ok, base);
        // Hex beyond the signed range is read unsigned and reinterpreted, so $FFFFFFFFFFFFFFFF
        // becomes -1.
        if (!ok && base == 16)
            token.integer = qint64(digits.toULongLong(&ok, 16));
        // A decimal too large for qint64 falls back to Float: 9223372036854775808 becomes about
        // 9.223e18.
        if (!ok) {
            token.kind = ScriptToken::Kind::Float;
            token.number = digits.toDouble(&ok);
        }
    } else {
        token.number = digits.toDouble(&ok);
    }
    if (!ok)
        fail(ScriptMessages::tr("Invalid number"));
    return token;
}

void ScriptLexer::readQuoted(ScriptToken &token, QChar quote)
{
    for (;;) {
        const QChar c = peek();
        // A string cannot run past its line end.
        if (c.isNull() || c == QLatin1Char('\n'))
            throw ScriptCompileError(ScriptMessages::tr("Unterminated string"), token.line, token.column);
        advance();
        // A doubled quote appends one quote and continues: 'it''s' reads as it's. A single quote
        // not followed by another ends the text.
        if (c == quote) {
            if (peek() != quote)
                return;
            advance();
        }
        token.text.append(c);
    }
}

ScriptToken ScriptLexer::readPascalString()
{
    ScriptToken token = start(ScriptToken::Kind::String);
    // Quoted parts and #codes directly adjacent join into one String, so 'a'#13#10'b' is one
    // token. Any space between them ends the token.
    for (;;) {
        if (peek() == QLatin1Char('\'')) {
            advance();
            readQuoted(token, QLatin1Char('\''));
        } else if (peek() == QLatin1Char('#')) {
            advance();
            // #$41 is hex, #65 decimal. Both give "A".
            const bool hex = peek() == QLatin1Char('$');
            if (hex)
                advance();
            const qsizetype begin = m_pos;
            while (hex ? (peek().unicode() < 128 && isxdigit(peek().toLatin1())) : peek().isDigit())
                advance();
            bool ok = false;
            const uint code = m_source.mid(begin, m_pos - begin).toUInt(&ok, hex ? 16 : 10);
            // An empty code, as in a bare '#', fails conversion. A code above 0xFFFF does not fit
            // one UTF-16 unit.
            if (!ok || code > 0xFFFF)
                fail(ScriptMessages::tr("Invalid character code"));
            token.text.append(QChar(char16_t(code)));
        } else {
            return token;
        }
    }
}

ScriptToken ScriptLexer::readBasicString()
{
    ScriptToken token = start(ScriptToken::Kind::String);
    // Skips the opening double quote that tokenize() saw.
    advance();
    readQuoted(token, QLatin1Char('"'));
    return token;
}

ScriptToken ScriptLexer::readIdentifier()
{
    ScriptToken token = start(ScriptToken::Kind::Identifier);
    const qsizetype begin = m_pos;
    // isLetterOrNumber also accepts non-ASCII letters and digits.
    while (peek().isLetterOrNumber() || peek() == QLatin1Char('_'))
        advance();
    token.text = m_source.mid(begin, m_pos - begin);
    // key is the case-folded form that the Rem check and, presumably, name lookups compare
    // against.
    token.key = token.text.toLower();
    // Basic's string suffix: Left$ is Left.
    if (m_dialect == ScriptDialect::Basic && peek() == QLatin1Char('$'))
        advance();
    return token;
}

ScriptToken ScriptLexer::readSymbol()
{
    ScriptToken token = start(ScriptToken::Kind::Symbol);
    static const char *const pascalPairs[] = {":=", "<>", "<=", ">=", ".."};
    static const char *const basicPairs[] = {"<>", "<=", ">="};
    // Two-character operators are tried first, so "<=" is one symbol and not '<' followed by '='.
    const QString two = m_source.mid(m_pos, 2);
    if (m_dialect == ScriptDialect::Pascal) {
        for (const char *pair : pascalPairs)
            if (two == QLatin1String(pair))
                token.text = two;
    } else {
        for (const char *pair : basicPairs)
            if (two == QLatin1String(pair))
                token.text = two;
    }
    if (token.text.isEmpty()) {
        const QChar c = peek();
        const QLatin1String allowed = m_dialect == ScriptDialect::Pascal ? QLatin1String("+-*/=<>()[],;:.^@")
                                                                          : QLatin1String("+-*/\\&^=<>(),:.;[]");
        // Any character outside the dialect's list stops compilation, naming the character.
        if (!allowed.contains(c))
            fail(ScriptMessages::tr("Unexpected character '%1'").arg(c));
        token.text = QString(c);
    }
    // Moves past one or two characters, matching what was matched.
    advance(int(token.text.size()));
    return token;
}
