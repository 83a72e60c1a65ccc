/*
 * Parses a table service JSON answer in one forward pass over its bytes, without building a
 * document tree. readRows walks the top object to its "value" array, and readEntity turns each
 * entity there into a CloudRow. Types come from "@odata.type" annotations applied once an entity
 * is read, or are derived for bare numbers. Column names and type words are interned in caches
 * that live as long as the reader. Malformed input ends in fail, which throws CloudError with the
 * byte offset reached.
 */
#include "EntityJsonReader.h"

#include "CloudError.h"
#include "EdmDouble.h"
#include "TableProperty.h"

#include <QVarLengthArray>

namespace {

const QString &booleanType()
{
    static const QString type = QStringLiteral("Edm.Boolean");
    return type;
}

const QString &dateTimeType()
{
    static const QString type = QStringLiteral("Edm.DateTime");
    return type;
}

const QString &doubleType()
{
    static const QString type = QStringLiteral("Edm.Double");
    return type;
}

const QString &int32Type()
{
    static const QString type = QStringLiteral("Edm.Int32");
    return type;
}

// The three system properties get fixed slots 0 to 2 at the front of a row. Every other name gets
// -1 and goes after them, in the order read.
int keySlot(QByteArrayView raw)
{
    const QLatin1String name(raw.data(), raw.size());
    if (name == TableProperty::PartitionKey)
        return 0;
    if (name == TableProperty::RowKey)
        return 1;
    if (name == TableProperty::Timestamp)
        return 2;
    return -1;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

EntityJsonReader::EntityJsonReader(QByteArrayView json)
    : m_begin(json.data()), m_pos(json.data()), m_end(json.data() + json.size())
{
}

QList<CloudRow> EntityJsonReader::readRows()
{
    QList<CloudRow> rows;
    expect('{');
    if (consume('}'))
        return rows;
    do {
        const QByteArrayView key = readRawString();
        expect(':');
        // Other top-level members are skipped whole, and each "value" array found adds its
        // entities.
        if (key != "value") {
            skipValue();
            continue;
        }
        expect('[');
        if (consume(']'))
            continue;
        do {
            rows.emplaceBack();
            readEntity(rows.last());
        } while (consume(','));
        expect(']');
    } while (consume(','));
    expect('}');
    return rows;
}

void EntityJsonReader::readEntity(CloudRow &row)
{
    static const QString trueText = QStringLiteral("true");
    static const QString falseText = QStringLiteral("false");

    expect('{');
    QList<CloudColumn> &columns = row.columns;
    // Reserving as many columns as the previous entity had avoids growing the list again when
    // entities share a shape.
    columns.reserve(qMax<qsizetype>(m_lastColumnCount, 3));
    columns.resize(3);   // slots of PartitionKey, RowKey and Timestamp
    // A slot never filled is removed at the end, so a row starts only with the keys its entity
    // had.
    bool slotUsed[3] = {false, false, false};
    QVarLengthArray<QPair<QString, QString>, 16> annotations;
    QVarLengthArray<qsizetype, 16> numberColumns;

    if (!consume('}')) {
        do {
            const QByteArrayView key = readRawString();
            expect(':');
            skipSpace();
            // Members named odata.… are metadata, not columns.
            if (key.startsWith("odata.")) {
                skipValue();
                continue;
            }
            const qsizetype at = key.indexOf('@');
            if (at >= 0) {
                if (key.sliced(at + 1) == "odata.type" && m_pos < m_end && *m_pos == '"') {
                    QString name = intern(key.first(at), m_annotatedNames);
                    annotations.append({std::move(name), intern(readRawString(), m_types)});
                } else {
                    skipValue();
                }
                continue;
            }

            CloudColumn column;
            bool isNumber = false;
            const char c = m_pos < m_end ? *m_pos : '\0';
            if (c == '"') {
                column.value = decodeString(readRawString());
            } else if (c == 't') {
                skipLiteral("true");
                column.value = trueText;
                column.type = booleanType();
            } else if (c == 'f') {
                skipLiteral("false");
                column.value = falseText;
                column.type = booleanType();
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                column.value = QString::fromLatin1(readNumber());
                isNumber = true;
            } else {
                skipValue();   // null, objects and arrays carry no column
                continue;
            }
            column.name = intern(key, m_names);

            qsizetype index = keySlot(key);
            // A repeated system property overwrites its slot; any other repeated name is appended
            // again.
            if (index >= 0) {
                columns[index] = std::move(column);
                slotUsed[index] = true;
            } else {
                index = columns.size();
                columns.append(std::move(column));
            }
            // Only unquoted numbers are checked below; quoted values keep their text whatever type
            // they carry.
            if (isNumber)
                numberColumns.append(index);
        } while (consume(','));
        expect('}');
    }

    for (const auto &annotation : annotations) {
        // The first column of that name gets the type, and an annotation without a matching
        // property is ignored.
        const int index = row.indexOf(annotation.first);
        if (index >= 0)
            columns[index].type = annotation.second;
    }
    if (slotUsed[2] && columns[2].type.isEmpty())
        columns[2].type = dateTimeType();   // not every service annotates Timestamp
    for (const qsizetype index : numberColumns) {
        CloudColumn &column = columns[index];
        if (!column.type.isEmpty() && column.type != doubleType())
            continue;   // e.g. Edm.Int32 keeps its text
        // E.g. 42 becomes Edm.Int32 "42". 2147483648 does not fit an int and 1.50 has a point, so
        // both become Edm.Double, written "2147483648.0" and "1.5".
        if (column.type.isEmpty()) {
            // The service writes doubles with a point or an exponent; a bare integer is an Int32.
            bool isInt32 = false;
            const int value = column.value.toInt(&isInt32);
            if (isInt32) {
                column.type = int32Type();
                column.value = QString::number(value);
                continue;
            }
        }
        bool ok = false;
        // A run that is not a number, such as "1-2", which readNumber accepts, fails the whole
        // answer.
        const double value = EdmDouble::parse(column.value, &ok);
        if (!ok)
            fail();
        column.type = doubleType();
        column.value = QString::fromLatin1(EdmDouble::format(value));
    }
    // Removing from the last slot down keeps the lower slot indices valid while it removes.
    for (int slot = 2; slot >= 0; --slot) {
        if (!slotUsed[slot])
            columns.removeAt(slot);
    }
    m_lastColumnCount = columns.size();
}

QByteArrayView EntityJsonReader::readRawString()
{
    expect('"');
    const char *start = m_pos;
    // An escaped character is stepped over so an escaped quote does not end the string. The bytes
    // are returned still escaped.
    while (m_pos < m_end && *m_pos != '"') {
        if (*m_pos == '\\')
            ++m_pos;
        ++m_pos;
    }
    // Reaching the end without a closing quote, also after a trailing backslash, is malformed.
    if (m_pos >= m_end)
        fail();
    const QByteArrayView raw(start, m_pos - start);
    ++m_pos;
    return raw;
}

QByteArrayView EntityJsonReader::readNumber()
{
    const char *start = m_pos;
    // Any run of number characters is taken here; whether it is a valid number is decided by the
    // caller.
    while (m_pos < m_end && ((*m_pos >= '0' && *m_pos <= '9') || *m_pos == '-' || *m_pos == '+' || *m_pos == '.'
                             || *m_pos == 'e' || *m_pos == 'E'))
        ++m_pos;
    return QByteArrayView(start, m_pos - start);
}

QString EntityJsonReader::decodeString(QByteArrayView raw) const
{
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw);
    QString text;
    text.reserve(raw.size());
    const char *p = raw.data();
    const char *end = p + raw.size();
    while (p < end) {
        const char *run = p;
        while (p < end && *p != '\\')
            ++p;
        text += QString::fromUtf8(run, p - run);
        if (p == end)
            break;
        ++p;   // the backslash; readRawString made sure a character follows
        switch (*p++) {
        case 'b': text += QLatin1Char('\b'); break;
        case 'f': text += QLatin1Char('\f'); break;
        case 'n': text += QLatin1Char('\n'); break;
        case 'r': text += QLatin1Char('\r'); break;
        case 't': text += QLatin1Char('\t'); break;
        case 'u': {
            if (end - p < 4)
                fail();
            int code = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexDigit(p[i]);
                if (digit < 0)
                    fail();
                code = code * 16 + digit;
            }
            p += 4;
            text += QChar(char16_t(code));   // surrogate pairs come as two escapes
            break;
        }
        default: text += QLatin1Char(p[-1]); break;   // \" \\ \/
        }
    }
    return text;
}

QString EntityJsonReader::intern(QByteArrayView raw, Interned &cache)
{
    // hint is the entry after the one returned last. When entities list their properties in the
    // same order, the next name matches there without a hash lookup.
    qsizetype i = cache.hint < cache.entries.size() ? cache.hint : 0;
    if (i >= cache.entries.size() || cache.entries.at(i).raw != raw) {
        // The bytes stay where they are: the key only looks them up.
        i = cache.index.value(QByteArray::fromRawData(raw.data(), raw.size()), -1);
        if (i < 0) {
            i = cache.entries.size();
            // A new spelling is decoded once and stored, and the index key is the stored copy
            // rather than the parser's bytes.
            cache.entries.append({raw.toByteArray(), decodeString(raw)});
            cache.index.insert(cache.entries.last().raw, i);
        }
    }
    // E.g. after PartitionKey at entry 0 the hint is 1, so a following RowKey at entry 1 is
    // matched directly.
    cache.hint = i + 1;
    return cache.entries.at(i).text;
}

void EntityJsonReader::skipValue(int depth)
{
    skipSpace();
    // kMaxDepth bounds the recursion for nested objects and arrays, and deeper input fails.
    if (m_pos >= m_end || depth > kMaxDepth)
        fail();
    switch (*m_pos) {
    case '"':
        readRawString();
        return;
    case '{':
    case '[': {
        const char close = *m_pos == '{' ? '}' : ']';
        ++m_pos;
        if (consume(close))
            return;
        do {
            if (close == '}') {
                readRawString();
                expect(':');
            }
            skipValue(depth + 1);
        } while (consume(','));
        expect(close);
        return;
    }
    case 't': skipLiteral("true"); return;
    case 'f': skipLiteral("false"); return;
    case 'n': skipLiteral("null"); return;
    default:
        // Anything else must start a number; an empty run means an unexpected character.
        if (readNumber().isEmpty())
            fail();
    }
}

void EntityJsonReader::skipLiteral(QByteArrayView literal)
{
    // Only the prefix is checked, so text right after the literal is left for whatever expects the
    // next token to reject.
    if (QByteArrayView(m_pos, m_end - m_pos).startsWith(literal))
        m_pos += literal.size();
    else
        fail();
}

void EntityJsonReader::skipSpace()
{
    while (m_pos < m_end && (*m_pos == ' ' || *m_pos == '\n' || *m_pos == '\r' || *m_pos == '\t'))
        ++m_pos;
}

void EntityJsonReader::expect(char c)
{
    if (!consume(c))
        fail();
}

bool EntityJsonReader::consume(char c)
{
    skipSpace();
    if (m_pos < m_end && *m_pos == c) {
        ++m_pos;
        return true;
    }
    return false;
}

void EntityJsonReader::fail() const
{
    // The offset is where parsing stopped, counted from the start of the JSON.
    throw CloudError(
        QStringLiteral("Respuesta no válida del almacenamiento en la nube (JSON incorrecto en el byte %1)")
            .arg(m_pos - m_begin));
}
