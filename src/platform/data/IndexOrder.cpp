#include "IndexOrder.h"

#include "DataError.h"
#include "FieldValue.h"
#include "TField.h"
#include "TFields.h"

#include <algorithm>
#include <vector>

namespace {
// A text as it sorts: case folded, accents dropped.
QString sortText(const QString &text)
{
    QString folded = text.toCaseFolded();
    const bool ascii = std::all_of(folded.cbegin(), folded.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return folded;
    QString plain;
    const QString decomposed = folded.normalized(QString::NormalizationForm_D);
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            plain.append(c);
    }
    return plain;
}

// One key's values of every record to sort, in the sorted records' order.
struct KeyColumn {
    std::vector<char> nulls;
    std::vector<double> numbers;
    std::vector<QString> texts;
    bool descending = false;

    int compare(size_t a, size_t b) const
    {
        int c;
        if (nulls[a] || nulls[b])
            c = int(nulls[b]) - int(nulls[a]);
        else if (!numbers.empty())
            c = numbers[a] < numbers[b] ? -1 : (numbers[a] > numbers[b] ? 1 : 0);
        else
            c = texts[a].compare(texts[b]);
        return descending ? -c : c;
    }
};
}

IndexOrder::IndexOrder(const QString &indexFieldNames, const TFields &fields)
{
    for (const QString &part : indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = part.lastIndexOf(QLatin1Char(':'));
        const QString name = (colon < 0 ? part : part.left(colon)).trimmed();
        const QString options = colon < 0 ? QString() : part.mid(colon + 1).trimmed().toUpper();
        if (name.isEmpty())
            continue;
        for (const QChar option : options) {
            if (option != QLatin1Char('A') && option != QLatin1Char('D') && option != QLatin1Char('N'))
                throw DataError(QStringLiteral("Opción de orden '%1' no válida en '%2'").arg(option).arg(part));
        }
        const TField *field = fields.FieldByName(name);
        const TFieldType type = field->DataType();
        m_keys.append({field->Index(), options.contains(QLatin1Char('D')),
                       FieldValue::isNumber(type) || type == TFieldType::ftBoolean});
    }
}

void IndexOrder::sort(QVector<int> &records, const Values &values) const
{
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
            column.texts.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const QVariant &value = values(records.at(qsizetype(i))).at(key.field);
            column.nulls[i] = FieldValue::isNull(value);
            if (column.nulls[i])
                continue;
            if (key.numeric)
                column.numbers[i] = value.toDouble();
            else
                column.texts[i] = sortText(value.toString());
        }
    }
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&columns](size_t a, size_t b) {
        for (const KeyColumn &column : columns) {
            if (const int c = column.compare(a, b))
                return c < 0;
        }
        return false;
    });
    QVector<int> sorted;
    sorted.reserve(records.size());
    for (const size_t i : order)
        sorted.append(records.at(qsizetype(i)));
    records = std::move(sorted);
}
