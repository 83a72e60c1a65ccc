/*
 * Turns a report template into a program for the script engine and a table of literal HTML texts.
 * splitPieces cuts the text at its tags into literal, code, declaration and echo pieces, each with
 * its template line; it drops comment tags and lines that hold only a non-echo tag. compile writes
 * the declarations first, then a begin...end. block in which literals become __Text calls by
 * index, echoes become Echo or EchoRaw calls, and code is copied. The first and last tokens of
 * neighbouring pieces decide where a ";" is inserted. ProgramWriter records the template line of
 * every program line so that errors point into the template.
 */
#include "THtTemplateCompiler.h"

#include "THtReportError.h"

#include <QHash>

#include <algorithm>

namespace {
// Echo comes from <%= %>, EchoRaw from <%== %>, Declaration from <%! %> and Code from a plain <%
// %>.
enum class Kind { Literal, Code, Declaration, Echo, EchoRaw };

struct Piece {
    Kind kind;
    QString text;
    // The 1-based template line on which the piece's text starts.
    int line;
};

// First and last token of a code fragment (identifiers in lower case, strings as "'", other characters
// one by one), skipping comments; whether it ends inside a "//" comment.
struct Tokens {
    QString first;
    QString last;
    bool endsInLineComment = false;
    bool isEmpty() const { return first.isEmpty(); }
};

bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Comments in { } and (* *) are skipped, and an unterminated one runs to the end. A // comment
// with no newline after it ends the scan and sets endsInLineComment. A quoted string, with '' as
// an escaped quote, counts as the single token "'". For example, "if x > 0 then" gives first "if"
// and last "then"; "Echo(a) // note" gives last ")" with endsInLineComment set.
Tokens scanTokens(QStringView code)
{
    Tokens tokens;
    const qsizetype n = code.size();
    const auto note = [&](const QString &token) {
        if (tokens.first.isEmpty())
            tokens.first = token;
        tokens.last = token;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = code[i];
        const QChar next = i + 1 < n ? code[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('{')) {
            const qsizetype end = code.indexOf(QLatin1Char('}'), i);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('(') && next == QLatin1Char('*')) {
            const qsizetype end = code.indexOf(u"*)", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            const qsizetype end = code.indexOf(QLatin1Char('\n'), i);
            if (end < 0) {
                tokens.endsInLineComment = true;
                break;
            }
            i = end + 1;
        } else if (c == QLatin1Char('\'')) {
            for (++i; i < n; ++i) {
                if (code[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && code[i + 1] == QLatin1Char('\''))
                        ++i;
                    else
                        break;
                }
            }
            // Steps past the closing quote, or past the end when the string is unterminated.
            ++i;
            note(QStringLiteral("'"));
        } else if (isIdentifierStart(c)) {
            qsizetype end = i;
            while (end < n && isIdentifierChar(code[end]))
                ++end;
            note(code.mid(i, end - i).toString().toLower());
            i = end;
        } else {
            // Any other character is a token of its own, so ":=" gives ":" and then "=".
            note(QString(c));
            ++i;
        }
    }
    return tokens;
}

// After these a statement follows without a separator.
bool opensStatement(const QString &token)
{
    // ";" and ":" are listed so that code which already ends in a separator or a case label gets
    // no extra ";".
    static const QStringList openers = {QStringLiteral("begin"), QStringLiteral("then"),    QStringLiteral("do"),
                                        QStringLiteral("else"),  QStringLiteral("repeat"),  QStringLiteral("try"),
                                        QStringLiteral("except"), QStringLiteral("finally"), QStringLiteral("of"),
                                        QStringLiteral("otherwise"), QStringLiteral(";"),    QStringLiteral(":")};
    return openers.contains(token);
}

// After these exactly one statement follows; HTML written there must stay a statement of its own.
bool guardsOneStatement(const QString &token)
{
    // begin, repeat and try are not guards, because the block they open may hold any number of
    // statements.
    static const QStringList guards = {QStringLiteral("then"), QStringLiteral("do"), QStringLiteral("else"),
                                       QStringLiteral(":"), QStringLiteral("otherwise")};
    return guards.contains(token);
}

// The end of a Pascal string that starts at from (just after its opening quote); -1 when unterminated.
qsizetype stringEnd(const QString &text, qsizetype from)
{
    // In 'it''s' the doubled quote is skipped, so the position found is that of the final quote.
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\'')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\''))
                ++i;
            else
                return i;
        }
    }
    return -1;
}

// The position of the "%>" that closes a tag whose content starts at from; quotes are honoured.
qsizetype closingMark(const QString &text, qsizetype from)
{
    // A "%>" inside a quoted string, as in <%= 'a%>b' %>, does not close the tag.
    for (qsizetype i = from; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char('\'')) {
            const qsizetype end = stringEnd(text, i + 1);
            if (end < 0)
                break;
            i = end;
        } else if (text[i] == QLatin1Char('%') && text[i + 1] == QLatin1Char('>')) {
            return i;
        }
    }
    // An unbalanced quote must not hide the mark: fall back to the plain search.
    return text.indexOf(u"%>", from);
}

bool isBlank(QStringView text)
{
    // Only spaces, tabs and carriage returns count as blank; an empty view is blank.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r'); });
}

class Lines {
public:
    explicit Lines(const QString &text)
    {
        // The start offset of every line: 0, then the offset just after each newline.
        m_starts << 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('\n'))
                m_starts << i + 1;
        }
    }
    int lineAt(qsizetype position) const
    {
        return int(std::upper_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin());
    }
    qsizetype startOf(qsizetype position) const { return m_starts.at(lineAt(position) - 1); }

private:
    QVector<qsizetype> m_starts;
};

QList<Piece> splitPieces(const QString &text)
{
    const Lines lines(text);
    QList<Piece> pieces;
    QString literal;
    qsizetype literalStart = 0;
    // Emits the gathered literal with the line of its first character and starts a new one; an
    // empty literal emits nothing.
    const auto flushLiteral = [&] {
        if (!literal.isEmpty())
            pieces.append({Kind::Literal, literal, lines.lineAt(literalStart)});
        literal.clear();
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u"<%", i);
        if (open < 0) {
            literal += QStringView(text).mid(i);
            break;
        }
        // literalStart is set only while the literal is empty, so a literal built from several
        // stretches keeps the line of its first stretch.
        if (literal.isEmpty())
            literalStart = i;
        literal += QStringView(text).mid(i, open - i);
        // "<%%" writes a literal "<%" and scanning resumes after those three characters.
        if (text.mid(open + 2, 1) == QLatin1String("%")) {
            literal += QStringLiteral("<%");
            i = open + 3;
            continue;
        }
        Kind kind = Kind::Code;
        qsizetype contentStart = open + 2;
        qsizetype close = -1;
        qsizetype closeLength = 2;
        bool comment = false;
        // "<%--" runs to the first "--%>", with no regard for quotes, and leaves no piece.
        if (text.mid(open + 2, 2) == QLatin1String("--")) {
            comment = true;
            close = text.indexOf(u"--%>", open + 4);
            closeLength = 4;
        } else {
            // "==" is tested before "=", since otherwise "<%==" would read as an escaped echo of
            // "=...".
            if (text.mid(open + 2, 2) == QLatin1String("==")) {
                kind = Kind::EchoRaw;
                contentStart += 2;
            } else if (text.mid(open + 2, 1) == QLatin1String("=")) {
                kind = Kind::Echo;
                contentStart += 1;
            } else if (text.mid(open + 2, 1) == QLatin1String("!")) {
                kind = Kind::Declaration;
                contentStart += 1;
            }
            close = closingMark(text, contentStart);
        }
        const int openLine = lines.lineAt(open);
        // An unclosed tag is a Parse error at the line of the tag's opening, carrying that line's
        // trimmed text.
        if (close < 0) {
            const qsizetype lineStart = lines.startOf(open);
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), open);
            throw THtReportError(THtReportError::Parse,
                                 QStringLiteral("La etiqueta \"<%\" no está cerrada con \"%>\""), openLine,
                                 text.mid(lineStart, lineEnd < 0 ? -1 : lineEnd - lineStart).trimmed());
        }
        qsizetype next = close + closeLength;
        // A line that holds only this tag leaves nothing in the output.
        if (kind != Kind::Echo && kind != Kind::EchoRaw) {
            const qsizetype lineStart = lines.startOf(open);
            qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), next);
            if (lineEnd < 0)
                lineEnd = text.size();
            // Both sides of the tag on its line must be blank. The indentation is then chopped
            // from the literal and the newline after the tag is skipped, so "  <% end; %>\n"
            // contributes no text. Echo tags keep their line because they write output.
            if (isBlank(QStringView(text).mid(lineStart, open - lineStart)) && isBlank(QStringView(text).mid(next, lineEnd - next))) {
                literal.chop(open - lineStart);
                // qMin keeps next within the text when the tag sits on the last line.
                next = qMin(lineEnd + 1, text.size());
            }
        }
        flushLiteral();
        if (!comment)
            pieces.append({kind, text.mid(contentStart, close - contentStart), lines.lineAt(contentStart)});
        i = next;
        literalStart = next;
    }
    flushLiteral();
    return pieces;
}

// call followed by the piece's expression and the closing parenthesis.
QString echoCall(const Piece &piece, const QString &call)
{
    // Trailing semicolons are dropped so that the expression fits inside the call: <%= x; %> gives
    // Echo(x).
    QString expression = piece.text.trimmed();
    while (expression.endsWith(QLatin1Char(';')))
        expression.chop(1);
    const bool lineComment = scanTokens(expression).endsInLineComment;
    // When the expression ends in a // comment, the closing parenthesis goes on a new line so the
    // comment does not swallow it.
    return call + expression + (lineComment ? QStringLiteral("\n)") : QStringLiteral(")"));
}

class ProgramWriter {
public:
    void write(const QString &code, int line)
    {
        // Adds one entry per program line holding its template line, counting up for each newline
        // inside the code; lines()[k] is the template line of program line k+1.
        m_lines.append(line);
        for (const QChar c : code) {
            if (c == QLatin1Char('\n'))
                m_lines.append(++line);
        }
        m_text += code;
        m_text += QLatin1Char('\n');
    }
    QString text() const { return m_text; }
    const QVector<int> &lines() const { return m_lines; }

private:
    QString m_text;
    QVector<int> m_lines;
};
}

int THtCompiledTemplate::templateLine(int programLine) const
{
    // A program line outside the table gives 0, meaning unknown.
    return programLine >= 1 && programLine <= lines.size() ? lines.at(programLine - 1) : 0;
}

QString THtCompiledTemplate::templateText(int line) const
{
    return line >= 1 && line <= templateLines.size() ? templateLines.at(line - 1).trimmed() : QString();
}

THtCompiledTemplate THtTemplateCompiler::compile(const QString &text)
{
    THtCompiledTemplate result;
    QString normalized = text;
    // CRLF becomes LF before splitting, so the template lines and the piece offsets agree.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.templateLines = normalized.split(QLatin1Char('\n'));
    const QList<Piece> pieces = splitPieces(normalized);

    ProgramWriter program;
    // Declarations are written before begin, in template order, outside the main block.
    for (const Piece &piece : pieces) {
        if (piece.kind == Kind::Declaration)
            program.write(piece.text, piece.line);
    }
    const int lastLine = int(result.templateLines.size());
    program.write(QStringLiteral("begin"), pieces.isEmpty() ? 1 : pieces.first().line);
    QHash<QString, int> literalIndex;
    Tokens previous;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece &piece = pieces.at(i);
        int line = piece.line;
        QString code;
        Tokens tokens;
        switch (piece.kind) {
        case Kind::Declaration:
            continue;
        case Kind::Literal: {
            // Equal literal texts share one index, so a repeated stretch of HTML is stored only
            // once.
            auto found = literalIndex.constFind(piece.text);
            if (found == literalIndex.constEnd()) {
                found = literalIndex.insert(piece.text, int(result.literals.size()));
                result.literals << piece.text;
            }
            // HTML followed by an expression is written by one call, unless a guard makes the HTML alone
            // conditional.
            const Piece *next = i + 1 < pieces.size() ? &pieces.at(i + 1) : nullptr;
            // After "if ok then", the text "<b><%= x %>" stays __Text(n) followed by ;Echo(x), so
            // only the HTML falls under the if, as the template wrote it.
            if (next && (next->kind == Kind::Echo || next->kind == Kind::EchoRaw) && !guardsOneStatement(previous.last)) {
                code = echoCall(*next, next->kind == Kind::Echo ? QStringLiteral("__TextEcho(%1, ").arg(*found)
                                                                : QStringLiteral("__TextEchoRaw(%1, ").arg(*found));
                // Only the expression can fail: its line names the statement.
                line = next->line;
                ++i;
            } else {
                code = QStringLiteral("__Text(%1)").arg(*found);
            }
            // Generated calls end in ")", so the piece that follows them always gets a ";".
            tokens = {QStringLiteral("__text"), QStringLiteral(")")};
            break;
        }
        case Kind::Echo:
        case Kind::EchoRaw:
            code = echoCall(piece, piece.kind == Kind::Echo ? QStringLiteral("Echo(") : QStringLiteral("EchoRaw("));
            tokens = {QStringLiteral("echo"), QStringLiteral(")")};
            break;
        case Kind::Code:
            code = piece.text;
            tokens = scanTokens(code);
            // Code with no tokens, only blanks or comments, writes nothing and leaves previous
            // unchanged.
            if (tokens.isEmpty())
                continue;
            break;
        }
        // A ";" goes before the piece unless it is the first, the previous piece ends in an opener
        // such as then or ";", or the piece starts with else. For example, "<% if a then %>x<%
        // else %>y" gives "if a then", "__Text(0)", "else" and "__Text(1)" with no ";" added.
        const bool separate = !previous.isEmpty() && !opensStatement(previous.last) && tokens.first != QLatin1String("else");
        program.write(separate ? QStringLiteral(";") + code : code, line);
        previous = tokens;
    }
    // "end." gets a ";" before it unless there were no pieces or the last piece already ends in an
    // opener; it takes the template's last line.
    program.write(previous.isEmpty() || opensStatement(previous.last) ? QStringLiteral("end.") : QStringLiteral(";end."),
                  lastLine);
    result.program = program.text();
    result.lines = program.lines();
    return result;
}
