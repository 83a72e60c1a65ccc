/*
 * Orders a list of record numbers by the keys of an index field list. The constructor reads parts
 * like "Name:D", separated by ';', into keys that each hold a field index, a direction and whether
 * the field compares as a number. sort first pulls each key's values for every record into a
 * column: doubles for numeric keys, and case-folded text without accents for the rest. It then
 * stable-sorts record positions by comparing columns in key order and rewrites the list. Folding
 * once per record keeps each comparison a plain lookup.
 */
#include "IndexOrder.h"

#include "DataError.h"
#include "FieldValue.h"
#include "RecordStore.h"
#include "TField.h"
#include "TFields.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
// Appends a text as it sorts: case folded, accents dropped.
void appendSortText(QStringView text, std::u16string &out);

// A text kept in UTF-8: plain ASCII is folded where it is, anything else as UTF-16.
void appendSortText(QByteArrayView utf8, std::u16string &out)
{
    // Any byte of 0x80 or above means non-ASCII text, which takes the full folding path.
    if (!std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; })) {
        appendSortText(QStringView(QString::fromUtf8(utf8)), out);
        return;
    }
    for (const char c : utf8)
        out += c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : char16_t(c);
}

void appendSortText(QStringView text, std::u16string &out)
{
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            out += u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
        }
        return;
    }
    // Case folding comes first; when it leaves only ASCII, no decomposition is needed.
    const QString folded = text.toString().toCaseFolded();
    if (std::all_of(folded.cbegin(), folded.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        out.append(reinterpret_cast<const char16_t *>(folded.constData()), size_t(folded.size()));
        return;
    }
    // Decomposing splits an accented letter into base and mark, and dropping non-spacing marks
    // keeps the base: "Á" folds to "á", decomposes to "a" plus an acute, and is stored as "a".
    for (const QChar c : folded.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.unicode();
    }
}

// One key's values of every record to sort, in the sorted records' order; texts one after another.
struct KeyColumn {
    std::vector<char> nulls;
    std::vector<double> numbers;
    std::u16string texts;
    std::vector<size_t> starts;   // of each record's text in texts, and the end
    bool descending = false;

    QStringView text(size_t i) const { return QStringView(texts.data() + starts[i], qsizetype(starts[i + 1] - starts[i])); }

    int compare(size_t a, size_t b) const
    {
        int c;
        // A null sorts first: nulls[b] - nulls[a] is -1 when only a is null, and two nulls tie.
        // Descending negates this, so nulls go last.
        if (nulls[a] || nulls[b])
            c = int(nulls[b]) - int(nulls[a]);
        else if (!numbers.empty())
            c = numbers[a] < numbers[b] ? -1 : (numbers[a] > numbers[b] ? 1 : 0);
        else
            c = text(a).compare(text(b));
        return descending ? -c : c;
    }
};
}

IndexOrder::IndexOrder(const QString &indexFieldNames, const TFields &fields)
{
    // Parts with no name, such as an empty ";;" part or ":D", are skipped.
    for (const QString &part : indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = part.lastIndexOf(QLatin1Char(':'));
        const QString name = (colon < 0 ? part : part.left(colon)).trimmed();
        // Options come after the last colon, in any case; D makes the key descending.
        const QString options = colon < 0 ? QString() : part.mid(colon + 1).trimmed().toUpper();
        if (name.isEmpty())
            continue;
        for (const QChar option : options) {
            if (option != QLatin1Char('A') && option != QLatin1Char('D') && option != QLatin1Char('N'))
                throw DataError(QStringLiteral("Opción de orden '%1' no válida en '%2'").arg(option).arg(part));
        }
        const TField *field = fields.FieldByName(name);
        const TFieldType type = field->DataType();
        // Numeric keys cover number kinds and Boolean, all compared as doubles.
        m_keys.append({field->Index(), options.contains(QLatin1Char('D')),
                       FieldValue::isNumber(type) || type == TFieldType::ftBoolean});
    }
}

void IndexOrder::sort(QVector<int> &records, const RecordStore &store) const
{
    // Without keys or with fewer than two records there is nothing to order.
    if (m_keys.isEmpty() || records.size() < 2)
        return;
    const size_t count = size_t(records.size());
    std::vector<KeyColumn> columns(size_t(m_keys.size()));
    for (qsizetype k = 0; k < m_keys.size(); ++k) {
        const Key &key = m_keys.at(k);
        KeyColumn &column = columns[size_t(k)];
        column.descending = key.descending;
        column.nulls.resize(count);
        if (key.numeric)
            column.numbers.resize(count);
        else
            column.starts.reserve(count + 1);
        for (size_t i = 0; i < count; ++i) {
            const StoredValue value = store.value(records.at(qsizetype(i)), key.field);
            column.nulls[i] = value.isNull();
            if (key.numeric) {
                // A null's number is never compared, since compare checks nulls first.
                column.numbers[i] = value.isNull() ? 0 : value.toDouble();
                continue;
            }
            // Every record gets a start, even a null one with empty text, so starts has count + 1
            // entries once the end is pushed.
            column.starts.push_back(column.texts.size());
            if (value.isUtf8())
                appendSortText(value.utf8View(), column.texts);
            else if (value.isText())
                appendSortText(value.utf16View(), column.texts);
            else if (!value.isNull())
                appendSortText(value.toString(), column.texts);
        }
        if (!key.numeric)
            column.starts.push_back(column.texts.size());
    }
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    // A stable sort keeps records that tie on every key in their incoming order.
    std::stable_sort(order.begin(), order.end(), [&columns](size_t a, size_t b) {
        for (const KeyColumn &column : columns) {
            if (const int c = column.compare(a, b))
                return c < 0;
        }
        return false;
    });
    QVector<int> sorted;
    sorted.reserve(records.size());
    // order holds positions in the input list; they are mapped back to record numbers here.
    for (const size_t i : order)
        sorted.append(records.at(qsizetype(i)));
    records = std::move(sorted);
}
