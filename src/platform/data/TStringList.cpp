/*
 * Keeps a script-visible list of lines and charges the memory they take to the running script's
 * budget before each change. Single-line edits go through insertLine, removeLine and replaceLine,
 * which resize the Holding to the new total first. Bulk loads through setText and split build a
 * fresh list in NewLines. NewLines charges it in 64 KiB steps on top of the current lines, then
 * replaceLines briefly holds old plus new before dropping to the new size. Sorting, searching and
 * joining report their work to RunBudget, with each collation comparison counted as kCompareUnits.
 */
#include "TStringList.h"

#include "TextCollation.h"

#include <algorithm>
#include <stdexcept>

namespace {

// A comparison in the user's language costs about as much work as handling this many characters.
constexpr qint64 kCompareUnits = 256;
// The lines of one bulk change are charged in steps of this many bytes.
constexpr qint64 kChargeStepBytes = 64 * 1024;

// What a line takes in a list: its slot with the list's spare room, and its text.
qint64 lineBytes(const QString &line)
{
    // A 10-character line costs these 32 bytes plus whatever textBytes reports for its text.
    constexpr qint64 kSlotBytes = 32;
    return kSlotBytes + RunBudget::textBytes(line);
}

// The lines of one bulk change, charged to the run as they come, on top of what the list holds until then.
class NewLines {
public:
    // heldBefore is the list's current charge; new lines are charged on top of it because the old
    // lines stay alive until the swap.
    NewLines(RunBudget::Holding &held, qint64 heldBefore) : m_held(held), m_before(heldBefore) {}

    void append(const QString &line)
    {
        RunBudget::trackText(line);
        m_bytes += lineBytes(line);
        // The charge grows only after 64 KiB have accumulated since the last charge. A load
        // smaller than that is charged once, in replaceLines.
        if (m_bytes - m_charged >= kChargeStepBytes) {
            m_held.resize(m_before + m_bytes);
            m_charged = m_bytes;
        }
        m_lines.append(line);
    }
    void reserve(qsizetype count) { m_lines.reserve(count); }
    const QStringList &lines() const { return m_lines; }
    qint64 bytes() const { return m_bytes; }

private:
    RunBudget::Holding &m_held;
    qint64 m_before;
    qint64 m_bytes = 0;
    qint64 m_charged = 0;
    QStringList m_lines;
};

} // namespace

// Counts every line's bytes up front so the whole list is charged once, before it is taken.
TStringList::TStringList(const QStringList &lines, QObject *parent) : QObject(parent)
{
    qint64 bytes = 0;
    for (const QString &line : lines)
        bytes += lineBytes(line);
    replaceLines(lines, bytes);
}

void TStringList::insertLine(qsizetype index, const QString &line)
{
    RunBudget::trackText(line);
    hold(m_bytes + lineBytes(line));
    // The reported work is the number of lines shifted, so appending at the end reports zero.
    RunBudget::reportWork(m_lines.size() - index);
    m_lines.insert(index, line);
}

void TStringList::removeLine(qsizetype index)
{
    // The charge is lowered before the line goes, while the line can still be measured.
    hold(m_bytes - lineBytes(m_lines.at(index)));
    RunBudget::reportWork(m_lines.size() - index);
    m_lines.removeAt(index);
}

void TStringList::replaceLine(qsizetype index, const QString &line)
{
    RunBudget::trackText(line);
    // Charged as the old total minus the old line plus the new line, before the assignment.
    hold(m_bytes - lineBytes(m_lines.at(index)) + lineBytes(line));
    m_lines[index] = line;
}

void TStringList::replaceLines(const QStringList &lines, qint64 bytes)
{
    // Both lists exist during the assignment: replacing 1 MB of lines with 2 MB holds 3 MB, then 2
    // MB.
    hold(m_bytes + bytes);
    m_lines = lines;
    hold(bytes);
}

void TStringList::hold(qint64 bytes)
{
    // m_bytes always mirrors the last amount handed to the Holding.
    m_held.resize(bytes);
    m_bytes = bytes;
}

QString TStringList::Text() const
{
    qsizetype length = 0;
    for (const QString &line : m_lines)
        length += line.size() + 2;
    // Checked before the buffer is reserved, so the size is known to the budget before any
    // allocation.
    RunBudget::checkText(length);
    RunBudget::reportWork(length);
    QString text;
    text.reserve(length);
    for (const QString &line : m_lines)
        text.append(line).append(QLatin1String("\r\n"));
    return text;
}

void TStringList::setText(const QString &text)
{
    // Lines end at CR LF, LF or CR; text after the last line break is a line too.
    const QChar cr(u'\r'), lf(u'\n');
    NewLines made(m_held, m_bytes);
    // Estimated as LF plus CR minus CR LF pairs plus one: "a\r\nb\nc" gives 2 + 1 - 1 + 1 = 3,
    // which is exactly a, b, c.
    made.reserve(text.count(lf) + text.count(cr) - text.count(QLatin1String("\r\n")) + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != cr && text.at(i) != lf)
            continue;
        made.append(text.mid(start, i - start));
        // A CR LF pair is one break, but two CRs are two: "a\r\rb" gives "a", "", "b".
        if (text.at(i) == cr && i + 1 < text.size() && text.at(i + 1) == lf)
            ++i;
        start = i + 1;
    }
    // "a\nb" ends with the line "b", while "a\n" gives just "a" with no empty last line; empty
    // text gives no lines.
    if (start < text.size())
        made.append(text.mid(start));
    RunBudget::reportWork(text.size());
    replaceLines(made.lines(), made.bytes());
    // The lines come in text order, so a sorted list is sorted again after loading.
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
    // An empty QuoteChar still quotes with a double quote.
    const QChar quote = m_quote.isEmpty() ? QLatin1Char('"') : m_quote.at(0);
    QString text;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        if (i > 0)
            text.append(delimiter);
        // A line needs quotes when it holds the delimiter or the quote, or, when not strict, any
        // character up to space. So ["a b","c"] joined by comma gives "\"a b\",c".
        const bool needsQuotes = line.contains(delimiter) || line.contains(quote)
                                 || (!m_strict && std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() <= ' '; }));
        // The check covers the text after this line: its length plus, when quoted, two enclosing
        // quotes and one extra for each doubled quote.
        RunBudget::checkText(text.size() + line.size() + (needsQuotes ? line.count(quote) + 2 : 0));
        RunBudget::reportWork(line.size() + 1);
        if (!needsQuotes) {
            text.append(line);
            continue;
        }
        // Quotes doubled in one pass: QString::replace by a longer text takes quadratic time.
        text.append(quote);
        for (const QChar c : line) {
            if (c == quote)
                text.append(quote);
            text.append(c);
        }
        text.append(quote);
    }
    return text;
}

void TStringList::split(const QString &text, QChar delimiter)
{
    const QChar quote = m_quote.isEmpty() ? QLatin1Char('"') : m_quote.at(0);
    NewLines made(m_held, m_bytes);
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Blanks, meaning every character up to space, separate items only when not strict.
    auto isBlank = [&](QChar c) { return !m_strict && c.unicode() <= ' '; };
    while (i < n) {
        while (i < n && isBlank(text.at(i)))
            ++i;
        if (i >= n)
            break;
        QString item;
        // Inside quotes a doubled quote yields one quote and a single quote closes the item:
        // "\"a\"\"b\",c" gives a"b and c.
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
            // Unquoted items end at the delimiter or, when not strict, at a blank: "a b,c" gives
            // a, b, c.
            while (i < n && text.at(i) != delimiter && !isBlank(text.at(i)))
                item += text.at(i++);
        }
        made.append(item);
        while (i < n && isBlank(text.at(i)))
            ++i;
        // A delimiter right after another gives an empty item, and a trailing one adds an empty
        // last item: "a,,b" gives a, "", b and "a," gives a, "".
        if (i < n && text.at(i) == delimiter) {
            ++i;
            if (i >= n)
                made.append(QString());
        }
    }
    RunBudget::reportWork(n);
    replaceLines(made.lines(), made.bytes());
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
    // Only the first character is kept. An empty delimiter makes DelimitedText fall back to comma.
    m_delimiter = delimiter.left(1);
}

void TStringList::setQuoteChar(const QString &quote)
{
    m_quote = quote.left(1);
}

void TStringList::setNameValueSeparator(const QString &separator)
{
    // An empty separator resets to "=", so name=value lookups always have a separator.
    m_separator = separator.isEmpty() ? QStringLiteral("=") : separator.left(1);
}

void TStringList::setSorted(bool sorted)
{
    m_sorted = sorted;
    // Turning Sorted off keeps the current order; turning it on sorts at once.
    if (sorted)
        Sort();
}

void TStringList::setCaseSensitive(bool caseSensitive)
{
    m_caseSensitive = caseSensitive;
    // The order depends on case sensitivity, so a sorted list is sorted again.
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
    replaceLine(index, line);
    emit changed();
}

QString TStringList::Names(int index) const
{
    const QString line = Strings(index);
    // The first separator splits the line: "a=b=c" has name "a" and value "b=c".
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
    // A line without a separator loses its text: "abc" set to "x" becomes "=x".
    replaceLine(index, (at < 0 ? QString() : line.left(at)) + m_separator + value);
    emit changed();
}

int TStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        RunBudget::reportWork(m_lines.at(i).size() + 1);
        const qsizetype at = m_lines.at(i).indexOf(m_separator);
        // Lines without the separator are skipped; names are compared with plain case rules, not
        // collation.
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
    // An empty value removes an existing line through Delete, which emits changed itself, or does
    // nothing.
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    if (index < 0) {
        Add(name + m_separator + value);
        return;
    }
    replaceLine(index, name + m_separator + value);
    emit changed();
}

int TStringList::insertionPoint(const QString &line) const
{
    // Assumes the lines are sorted; returns the first line not before the new one, so a new line
    // goes before lines equal to it.
    const auto at = std::lower_bound(m_lines.begin(), m_lines.end(), line, [this](const QString &a, const QString &b) {
        RunBudget::reportWork(kCompareUnits);
        return compareLines(a, b) < 0;
    });
    return int(at - m_lines.begin());
}

int TStringList::Add(const QString &line)
{
    if (!m_sorted) {
        insertLine(m_lines.size(), line);
        emit changed();
        return int(m_lines.size()) - 1;
    }
    const int index = insertionPoint(line);
    // Only the line at the insertion point can equal the new line. With dupAccept the code falls
    // through and inserts before it.
    if (index < m_lines.size() && compareLines(m_lines.at(index), line) == 0) {
        if (m_duplicates == dupIgnore)
            return index;
        if (m_duplicates == dupError)
            throw std::invalid_argument(QStringLiteral("String list does not allow duplicates").toStdString());
    }
    insertLine(index, line);
    emit changed();
    return index;
}

void TStringList::AddStrings(TStringList *other)
{
    if (!other)
        return;
    // A copy, so AddStrings(this) walks a snapshot and doubles the list instead of iterating lines
    // that Add keeps changing.
    const QStringList lines = other->lines();
    for (const QString &line : lines)
        Add(line);
}

void TStringList::Assign(TStringList *other)
{
    // Takes the other list's charged bytes rather than measuring again; a null list empties this
    // one.
    replaceLines(other ? other->lines() : QStringList(), other ? other->m_bytes : 0);
    if (m_sorted)
        Sort();
    emit changed();
}

void TStringList::Insert(int index, const QString &line)
{
    // Index may equal Count, which appends at the end.
    if (index < 0 || index > m_lines.size())
        throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    insertLine(index, line);
    emit changed();
}

void TStringList::Delete(int index)
{
    checkIndex(index);
    removeLine(index);
    emit changed();
}

void TStringList::Clear()
{
    replaceLines({}, 0);
    emit changed();
}

int TStringList::IndexOf(const QString &line) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        // A linear search with collation, so a case-insensitive list finds "abc" when asked for
        // "ABC", even when the list is sorted.
        RunBudget::reportWork(kCompareUnits);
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
    // Exchange and Move leave the total bytes the same, so nothing is charged.
    m_lines.move(from, to);
    emit changed();
}

void TStringList::Sort()
{
    // On a copy: a run stopped during the sort leaves the list as it was.
    QStringList sorted = m_lines;
    // A stable sort keeps equal lines in their earlier order.
    std::stable_sort(sorted.begin(), sorted.end(), [this](const QString &a, const QString &b) {
        RunBudget::reportWork(kCompareUnits);
        return compareLines(a, b) < 0;
    });
    m_lines = std::move(sorted);
    // Callers that emit after sorting, such as setText, therefore emit changed twice on a sorted
    // list.
    emit changed();
}

int TStringList::compareLines(const QString &a, const QString &b) const
{
    return TextCollation::compare(a, b, caseSensitivity());
}
