#include "TStringList.h"

#include "TextCollation.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

QString TStringList::Text() const
{
    QString text;
    for (const QString &line : m_lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TStringList::setText(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    m_lines = text.split(lineBreak);
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    if (m_sorted)
        Sort();
    emit changed();
}

void TStringList::checkIndex(int index) const
{
    if (index < 0 || index >= m_lines.size())
        throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
}

QString TStringList::joined(QChar delimiter) const
{
    const QChar quote = m_quote.isEmpty() ? QLatin1Char('"') : m_quote.at(0);
    QStringList parts;
    for (const QString &line : m_lines) {
        const bool needsQuotes = line.contains(delimiter) || line.contains(quote)
                                 || (!m_strict && std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() <= ' '; }));
        if (needsQuotes) {
            QString doubled = line;
            doubled.replace(quote, QString(2, quote));
            parts << quote + doubled + quote;
        } else {
            parts << line;
        }
    }
    return parts.join(delimiter);
}

void TStringList::split(const QString &text, QChar delimiter)
{
    const QChar quote = m_quote.isEmpty() ? QLatin1Char('"') : m_quote.at(0);
    QStringList lines;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isBlank = [&](QChar c) { return !m_strict && c.unicode() <= ' '; };
    while (i < n) {
        while (i < n && isBlank(text.at(i)))
            ++i;
        if (i >= n)
            break;
        QString item;
        if (text.at(i) == quote) {
            ++i;
            while (i < n) {
                if (text.at(i) == quote) {
                    if (i + 1 < n && text.at(i + 1) == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != delimiter && !isBlank(text.at(i)))
                item += text.at(i++);
        }
        lines << item;
        while (i < n && isBlank(text.at(i)))
            ++i;
        if (i < n && text.at(i) == delimiter) {
            ++i;
            if (i >= n)
                lines << QString();
        }
    }
    m_lines = lines;
    if (m_sorted)
        Sort();
    emit changed();
}

QString TStringList::CommaText() const
{
    return joined(QLatin1Char(','));
}

void TStringList::setCommaText(const QString &text)
{
    split(text, QLatin1Char(','));
}

QString TStringList::DelimitedText() const
{
    return joined(m_delimiter.isEmpty() ? QLatin1Char(',') : m_delimiter.at(0));
}

void TStringList::setDelimitedText(const QString &text)
{
    split(text, m_delimiter.isEmpty() ? QLatin1Char(',') : m_delimiter.at(0));
}

void TStringList::setDelimiter(const QString &delimiter)
{
    m_delimiter = delimiter.left(1);
}

void TStringList::setQuoteChar(const QString &quote)
{
    m_quote = quote.left(1);
}

void TStringList::setNameValueSeparator(const QString &separator)
{
    m_separator = separator.isEmpty() ? QStringLiteral("=") : separator.left(1);
}

void TStringList::setSorted(bool sorted)
{
    m_sorted = sorted;
    if (sorted)
        Sort();
}

void TStringList::setCaseSensitive(bool caseSensitive)
{
    m_caseSensitive = caseSensitive;
    if (m_sorted)
        Sort();
}

QString TStringList::Strings(int index) const
{
    checkIndex(index);
    return m_lines.at(index);
}

void TStringList::setStrings(int index, const QString &line)
{
    checkIndex(index);
    m_lines[index] = line;
    emit changed();
}

QString TStringList::Names(int index) const
{
    const QString line = Strings(index);
    const qsizetype at = line.indexOf(m_separator);
    return at < 0 ? QString() : line.left(at);
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString line = Strings(index);
    const qsizetype at = line.indexOf(m_separator);
    return at < 0 ? QString() : line.mid(at + 1);
}

void TStringList::setValueFromIndex(int index, const QString &value)
{
    const QString line = Strings(index);
    const qsizetype at = line.indexOf(m_separator);
    m_lines[index] = (at < 0 ? QString() : line.left(at)) + m_separator + value;
    emit changed();
}

int TStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const qsizetype at = m_lines.at(i).indexOf(m_separator);
        if (at >= 0 && QStringView(m_lines.at(i)).left(at).compare(name, caseSensitivity()) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Values(const QString &name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? QString() : ValueFromIndex(index);
}

void TStringList::setValues(const QString &name, const QString &value)
{
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    if (index < 0) {
        Add(name + m_separator + value);
        return;
    }
    m_lines[index] = name + m_separator + value;
    emit changed();
}

int TStringList::insertionPoint(const QString &line) const
{
    const auto at = std::lower_bound(m_lines.begin(), m_lines.end(), line,
                                     [this](const QString &a, const QString &b) { return compareLines(a, b) < 0; });
    return int(at - m_lines.begin());
}

int TStringList::Add(const QString &line)
{
    if (!m_sorted) {
        m_lines.append(line);
        emit changed();
        return int(m_lines.size()) - 1;
    }
    const int index = insertionPoint(line);
    if (index < m_lines.size() && compareLines(m_lines.at(index), line) == 0) {
        if (m_duplicates == dupIgnore)
            return index;
        if (m_duplicates == dupError)
            throw std::invalid_argument(QStringLiteral("String list does not allow duplicates").toStdString());
    }
    m_lines.insert(index, line);
    emit changed();
    return index;
}

void TStringList::AddStrings(TStringList *other)
{
    if (!other)
        return;
    const QStringList lines = other->lines();
    for (const QString &line : lines)
        Add(line);
}

void TStringList::Assign(TStringList *other)
{
    m_lines = other ? other->lines() : QStringList();
    if (m_sorted)
        Sort();
    emit changed();
}

void TStringList::Insert(int index, const QString &line)
{
    if (index < 0 || index > m_lines.size())
        throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    m_lines.insert(index, line);
    emit changed();
}

void TStringList::Delete(int index)
{
    checkIndex(index);
    m_lines.removeAt(index);
    emit changed();
}

void TStringList::Clear()
{
    m_lines.clear();
    emit changed();
}

int TStringList::IndexOf(const QString &line) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (compareLines(m_lines.at(i), line) == 0)
            return i;
    }
    return -1;
}

void TStringList::Exchange(int first, int second)
{
    checkIndex(first);
    checkIndex(second);
    m_lines.swapItemsAt(first, second);
    emit changed();
}

void TStringList::Move(int from, int to)
{
    checkIndex(from);
    checkIndex(to);
    m_lines.move(from, to);
    emit changed();
}

void TStringList::Sort()
{
    std::stable_sort(m_lines.begin(), m_lines.end(), [this](const QString &a, const QString &b) { return compareLines(a, b) < 0; });
    emit changed();
}

int TStringList::compareLines(const QString &a, const QString &b) const
{
    return TextCollation::compare(a, b, caseSensitivity());
}
