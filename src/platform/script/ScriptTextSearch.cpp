/*
 * Finds a part in a text, either case-sensitively or by folding case, searching forwards from a
 * start (indexOf) or backwards (lastIndexOf). The part is folded once in the constructor and the
 * text unit by unit as it is read, so positions in the folded forms are positions in the original.
 * Parts up to kShortPart units go to QString's own search. Longer parts get a border table and are
 * matched in one pass over the text.
 */
#include "ScriptTextSearch.h"

namespace {

// The unit at i of text folded, as part of the character it belongs to.
char16_t foldedAt(const QString &text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    // A unit of a surrogate pair is folded as its whole code point, and the matching half of the
    // result is taken.
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
        return QChar::highSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(c, text.at(i + 1).unicode())));
    if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode()))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(text.at(i - 1).unicode(), c)));
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

QString folded(const QString &text)
{
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = QChar(foldedAt(text, i));
    return result;
}

} // namespace

ScriptTextSearch::ScriptTextSearch(const QString &text, const QString &part, Qt::CaseSensitivity cs)
    : m_text(text), m_part(cs == Qt::CaseSensitive ? part : folded(part)), m_cs(cs)
{
    if (m_part.size() <= kShortPart)
        return;
    m_borders.resize(size_t(m_part.size()));
    int border = 0;
    // m_borders[i] is the length of the longest proper prefix of m_part that also ends at i: for
    // "abab" the table is 0, 0, 1, 2.
    for (qsizetype i = 1; i < m_part.size(); ++i) {
        while (border > 0 && m_part.at(i) != m_part.at(border))
            border = m_borders[size_t(border - 1)];
        if (m_part.at(i) == m_part.at(border))
            ++border;
        m_borders[size_t(i)] = border;
    }
}

char16_t ScriptTextSearch::unitAt(qsizetype i) const
{
    return m_cs == Qt::CaseSensitive ? m_text.at(i).unicode() : foldedAt(m_text, i);
}

qsizetype ScriptTextSearch::advance(qsizetype matched, qsizetype i) const
{
    const char16_t c = unitAt(i);
    // On a mismatch the search falls back to shorter borders instead of rescanning the text.
    while (matched > 0 && m_part.at(matched).unicode() != c)
        matched = m_borders[size_t(matched - 1)];
    return m_part.at(matched).unicode() == c ? matched + 1 : 0;
}

qsizetype ScriptTextSearch::indexOf(qsizetype from) const
{
    if (from < 0 || from > m_text.size())
        return -1;
    if (m_borders.empty())
        return m_text.indexOf(m_part, from, m_cs);
    const qsizetype length = m_part.size();
    qsizetype matched = 0;
    for (qsizetype i = from; i < m_text.size(); ++i) {
        matched = advance(matched, i);
        if (matched == length)
            return i + 1 - length;
    }
    return -1;
}

qsizetype ScriptTextSearch::lastIndexOf(qsizetype from) const
{
    const qsizetype length = m_part.size();
    // A match must start at or before from and fit inside the text.
    from = qMin(from, m_text.size() - length);
    if (from < 0)
        return -1;
    if (m_borders.empty())
        return m_text.lastIndexOf(m_part, from, m_cs);
    qsizetype last = -1;
    qsizetype matched = 0;
    for (qsizetype i = 0; i < from + length; ++i) {
        matched = advance(matched, i);
        if (matched == length) {
            last = i + 1 - length;
            // After a full match the search resumes from its border, so overlapping matches are
            // found too.
            matched = m_borders[size_t(length - 1)];
        }
    }
    return last;
}
