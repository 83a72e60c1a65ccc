/*
 * Converts an HTML mail body to plain text in one forward scan, without building a tree. Runs of
 * text are entity-decoded and passed to PlainWriter. Tags are looked up by name in three lists to
 * produce blank lines, line breaks, list dashes and tabs between cells. The content of hidden
 * elements is skipped until their closing tag. A nesting count of pre elements turns off
 * whitespace collapsing. A link whose shown text differs from its address gets the address
 * appended in angle brackets. finished() tidies spaces and blank lines at the end.
 */
#include "HtmlPlainText.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace {
// Tags that are surrounded by a blank line.
const QStringList ParagraphTags = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "ul", "ol", "dl", "table", "pre", "hr"};
// Tags that only start a new line.
const QStringList LineTags = {"div", "tr", "li", "dt", "dd", "section", "article", "header", "footer", "address",
                              "caption", "form", "center", "nav", "aside", "main", "figure", "figcaption"};
// Tags whose content never reaches the output.
const QStringList HiddenTags = {"head", "script", "style", "title", "template"};

QString entity(const QString &name)
{
    static const QHash<QString, QChar> named = {
        {"amp", u'&'},      {"lt", u'<'},       {"gt", u'>'},       {"quot", u'"'},     {"apos", u'\''},
        {"nbsp", u' '},     {"aacute", u'á'},   {"eacute", u'é'},   {"iacute", u'í'},   {"oacute", u'ó'},
        {"uacute", u'ú'},   {"Aacute", u'Á'},   {"Eacute", u'É'},   {"Iacute", u'Í'},   {"Oacute", u'Ó'},
        {"Uacute", u'Ú'},   {"ntilde", u'ñ'},   {"Ntilde", u'Ñ'},   {"uuml", u'ü'},     {"Uuml", u'Ü'},
        {"iexcl", u'¡'},    {"iquest", u'¿'},   {"ordf", u'ª'},     {"ordm", u'º'},     {"euro", u'€'},
        {"copy", u'©'},     {"reg", u'®'},      {"laquo", u'«'},    {"raquo", u'»'},    {"middot", u'·'},
        {"hellip", u'…'},   {"ndash", u'–'},    {"mdash", u'—'},    {"lsquo", u'‘'},    {"rsquo", u'’'},
        {"ldquo", u'“'},    {"rdquo", u'”'},    {"bull", u'•'},     {"deg", u'°'}};
    // Numeric references: "#65" and "#x41" both give "A". Zero, surrogates, values above 0x10FFFF,
    // and text that is not a number give an empty string, so the caller keeps the reference as
    // written.
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
        const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t character = code;
            return QString::fromUcs4(&character, 1);
        }
        return QString();
    }
    const auto found = named.constFind(name);
    // Names are matched case-sensitively, and an unknown name gives an empty string.
    return found == named.constEnd() ? QString() : QString(*found);
}

// The text being written, with the blanks and line ends that the blocks ask for.
class PlainWriter {
public:
    // Preformatted text is copied as is, except for CR. Elsewhere a run of whitespace becomes one
    // pending space, written only before the next visible character and never at a line start: "
    // a \n b" gives "a b".
    void text(const QString &characters, bool preformatted)
    {
        for (const QChar c : characters) {
            if (preformatted) {
                if (c != QLatin1Char('\r'))
                    m_out += c;
                m_blank = false;
            } else if (c.isSpace()) {
                m_blank = true;
            } else {
                if (m_blank && !atLineStart())
                    m_out += QLatin1Char(' ');
                m_blank = false;
                m_out += c;
            }
        }
    }
    // Trailing spaces are removed before the break, so no line ends with a space.
    void lineBreak()
    {
        trimLineEnd();
        m_out += QLatin1Char('\n');
        m_blank = false;
    }
    // A new line, unless one has just begun.
    void newLine()
    {
        if (!atLineStart())
            lineBreak();
        m_blank = false;
    }
    // A blank line, unless there is one already or nothing has been written.
    void paragraph()
    {
        newLine();
        // After "x" this gives "x\n\n". A second call sees "\n\n" and adds nothing, and on empty
        // output nothing is added.
        if (!m_out.isEmpty() && !m_out.endsWith(QLatin1String("\n\n")))
            m_out += QLatin1Char('\n');
    }
    // Clears the pending blank, so a space seen before the dash or tab is dropped.
    void raw(const QString &characters)
    {
        m_out += characters;
        m_blank = false;
    }
    // Trailing spaces are ignored, so a line holding only spaces still counts as a line start.
    // Tabs are not ignored.
    bool atLineStart() const
    {
        qsizetype end = m_out.size();
        while (end > 0 && m_out.at(end - 1) == QLatin1Char(' '))
            --end;
        return end == 0 || m_out.at(end - 1) == QLatin1Char('\n');
    }
    qsizetype size() const { return m_out.size(); }
    QString since(qsizetype position) const { return m_out.mid(position); }

    // Rewrites m_out in place, so it is meant to be called once, at the end. Three or more
    // newlines collapse to one blank line, and newlines at either end are removed.
    QString finished()
    {
        trimLineEnd();
        static const QRegularExpression spacesAtLineEnd(QStringLiteral(" +\n"));
        static const QRegularExpression blankLines(QStringLiteral("\n{3,}"));
        QString result = m_out.replace(spacesAtLineEnd, QStringLiteral("\n")).replace(blankLines, QStringLiteral("\n\n"));
        while (result.startsWith(QLatin1Char('\n')))
            result.remove(0, 1);
        while (result.endsWith(QLatin1Char('\n')))
            result.chop(1);
        return result;
    }

private:
    void trimLineEnd()
    {
        while (m_out.endsWith(QLatin1Char(' ')))
            m_out.chop(1);
    }

    QString m_out;
    bool m_blank = false;
};

// The end of the tag that starts at `from` ("<"): its ">" outside quoted attribute values, or -1.
qsizetype tagEnd(const QString &html, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from + 1; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('>')) {
            return i;
        }
    }
    return -1;
}

QString decoded(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An entity counts only when its ';' lies within 10 characters of the '&'. Otherwise the
        // '&' is copied, so "AT&T" stays as written.
        const qsizetype end = text.at(i) == QLatin1Char('&') ? text.indexOf(QLatin1Char(';'), i) : -1;
        const QString character = end > i && end - i <= 10 ? entity(text.mid(i + 1, end - i - 1)) : QString();
        if (character.isEmpty()) {
            out += text.at(i);
            continue;
        }
        out += character;
        // The scan continues after the ';' and the result is not decoded again: "&amp;lt;" gives
        // "&lt;".
        i = end;
    }
    return out;
}

QString attribute(const QString &tag, const QString &name)
{
    // A whitespace character must come before the name, so "data-alt" does not match "alt".
    // Double-quoted, single-quoted and unquoted values are accepted.
    const QRegularExpression pattern(QStringLiteral("\\s%1\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))").arg(name),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch())
        return QString();
    for (int group = 2; group <= 4; ++group) {
        if (match.capturedStart(group) >= 0)
            return decoded(match.captured(group)).trimmed();
    }
    return QString();
}

struct OpenLink {
    QString address;
    // Output position at the moment the link opened. The text written since then is what the link
    // shows.
    qsizetype textStart;
};
}

QString HtmlPlainText::from(const QString &html)
{
    PlainWriter out;
    QList<OpenLink> links;
    QString hiddenUntil;   // the closing tag that ends hidden content
    int preformatted = 0;
    qsizetype i = 0;
    while (i < html.size()) {
        // Text up to the next '<' is dropped while inside hidden content.
        if (html.at(i) != QLatin1Char('<')) {
            const qsizetype next = html.indexOf(QLatin1Char('<'), i);
            const qsizetype end = next < 0 ? html.size() : next;
            if (hiddenUntil.isEmpty())
                out.text(decoded(html.mid(i, end - i)), preformatted > 0);
            i = end;
            continue;
        }
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            // A comment without an end consumes the rest of the input.
            i = end < 0 ? html.size() : end + 3;
            continue;
        }
        const qsizetype end = tagEnd(html, i);
        // An unterminated '<' is treated as text: "5 < 6" comes out unchanged.
        if (end < 0) {
            if (hiddenUntil.isEmpty())
                out.text(decoded(html.mid(i)), preformatted > 0);
            break;
        }
        const QString tag = html.mid(i, end - i + 1);
        i = end + 1;
        static const QRegularExpression nameOf(QStringLiteral("^<\\s*(/?)\\s*([A-Za-z][A-Za-z0-9]*)"));
        const QRegularExpressionMatch match = nameOf.match(tag);
        // Markup that does not start with a letter, such as <!DOCTYPE html>, is dropped without
        // effect.
        if (!match.hasMatch())
            continue;
        const bool closing = !match.captured(1).isEmpty();
        const QString name = match.captured(2).toLower();
        if (!hiddenUntil.isEmpty()) {
            // Only a closing tag with the same name ends hidden content. Nested tags of that name
            // are not counted.
            if (closing && name == hiddenUntil)
                hiddenUntil.clear();
            continue;
        }
        if (HiddenTags.contains(name)) {
            // A self-closed hidden tag such as <script/> hides nothing.
            if (!closing && !tag.endsWith(QLatin1String("/>")))
                hiddenUntil = name;
        } else if (name == QLatin1String("br")) {
            out.lineBreak();
        } else if (ParagraphTags.contains(name)) {
            out.paragraph();
            if (name == QLatin1String("pre"))
                preformatted = qMax(0, preformatted + (closing ? -1 : 1));
        } else if (LineTags.contains(name)) {
            out.newLine();
            if (name == QLatin1String("li") && !closing)
                out.raw(QStringLiteral("- "));
        } else if ((name == QLatin1String("td") || name == QLatin1String("th")) && !closing) {
            // The first cell of a row gets no tab, because tr has already started a new line.
            if (!out.atLineStart())
                out.raw(QStringLiteral("\t"));
        } else if (name == QLatin1String("img") && !closing) {
            out.text(attribute(tag, QStringLiteral("alt")), false);
        } else if (name == QLatin1String("a")) {
            if (!closing) {
                // Open links form a stack, so nested anchors close in order. A closing tag with
                // nothing open is ignored.
                links.append({attribute(tag, QStringLiteral("href")), out.size()});
            } else if (!links.isEmpty()) {
                const OpenLink link = links.takeLast();
                const QString shown = out.since(link.textStart).trimmed();
                QString address = link.address;
                const bool inPage = address.isEmpty() || address.startsWith(QLatin1Char('#'))
                                    || address.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive);
                // When the text shown equals the mailto address without its prefix, nothing is
                // appended.
                if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) && shown == address.mid(7))
                    address = shown;
                // The address is appended as written, prefix included: <a
                // href="page.html">here</a> gives "here <page.html>". Empty, "#" and javascript:
                // links never get an address.
                if (!inPage && shown != address)
                    out.text(QStringLiteral(" <%1>").arg(link.address), false);
            }
        }
    }
    return out.finished();
}
