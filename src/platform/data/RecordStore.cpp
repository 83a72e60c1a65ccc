#include "RecordStore.h"

#include <QStringDecoder>

#include <bit>
#include <cstring>
#include <limits>

namespace {
constexpr size_t FirstBlock = 1024;
constexpr size_t LargestBlock = 256 * 1024;
// A value larger than this gets a block of its own.
constexpr size_t SharedLimit = LargestBlock / 4;
// Empty texts and bytes point here, so that they read as empty rather than null.
constexpr char16_t Empty[1] = {0};

bool fitsCell(qsizetype size)
{
    return size_t(size) <= std::numeric_limits<quint32>::max();
}

// Whether two values are the same in kind and content (floats to the bit).
bool sameValue(const StoredValue &a, const StoredValue &b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case StoredValue::Kind::Null:
        return true;
    case StoredValue::Kind::Integer:
    case StoredValue::Kind::LargeInt:
    case StoredValue::Kind::Boolean:
        return a.toLongLong() == b.toLongLong();
    case StoredValue::Kind::Float:
        return std::bit_cast<quint64>(a.toDouble()) == std::bit_cast<quint64>(b.toDouble());
    case StoredValue::Kind::Text:
        return a.textView() == b.textView();
    case StoredValue::Kind::Bytes:
        return a.bytesView() == b.bytesView();
    case StoredValue::Kind::Other:
        break;
    }
    return false;
}
}

RecordStore::RecordStore(int fieldCount) : m_fieldCount(fieldCount), m_nextBlock(FirstBlock) {}

RecordStore::~RecordStore() = default;

RecordStore::RecordStore(RecordStore &&other) noexcept
    : m_fieldCount(other.m_fieldCount), m_size(std::exchange(other.m_size, 0)), m_pages(std::move(other.m_pages)), m_rowIds(std::move(other.m_rowIds)),
      m_blocks(std::move(other.m_blocks)), m_free(std::exchange(other.m_free, nullptr)),
      m_left(std::exchange(other.m_left, 0)), m_nextBlock(std::exchange(other.m_nextBlock, FirstBlock)),
      m_others(std::move(other.m_others))
{
}

RecordStore &RecordStore::operator=(RecordStore &&other) noexcept
{
    if (this != &other) {
        m_fieldCount = other.m_fieldCount;
        m_size = std::exchange(other.m_size, 0);
        m_pages = std::move(other.m_pages);
        m_rowIds = std::move(other.m_rowIds);
        m_blocks = std::move(other.m_blocks);
        m_free = std::exchange(other.m_free, nullptr);
        m_left = std::exchange(other.m_left, 0);
        m_nextBlock = std::exchange(other.m_nextBlock, FirstBlock);
        m_others = std::move(other.m_others);
    }
    return *this;
}

int RecordStore::append()
{
    if (m_size % PageRecords == 0)
        m_pages.push_back(std::make_unique_for_overwrite<Cell[]>(size_t(PageRecords) * size_t(m_fieldCount)));
    const int record = m_size++;
    for (int field = 0; field < m_fieldCount; ++field)
        cell(record, field).kind = StoredValue::Kind::Null;
    m_rowIds.push_back(0);
    return record;
}

StoredValue RecordStore::value(int record, int field) const
{
    const Cell &stored = cell(record, field);
    StoredValue value;
    value.m_kind = stored.kind;
    switch (stored.kind) {
    case StoredValue::Kind::Text:
        value.m_text = stored.text;
        value.m_size = stored.size;
        break;
    case StoredValue::Kind::Bytes:
        value.m_bytes = stored.bytes;
        value.m_size = stored.size;
        break;
    case StoredValue::Kind::Other:
        value.m_other = &m_others[size_t(stored.integer)];
        break;
    default:
        value.m_integer = stored.integer;
        break;
    }
    return value;
}

void RecordStore::set(int record, int field, const QVariant &value)
{
    const StoredValue view(value);
    // Writing a record back (a post, a cancelled edit) leaves its unchanged values where they are.
    if (sameValue(this->value(record, field), view))
        return;
    switch (view.kind()) {
    case StoredValue::Kind::Null:
        setNull(record, field);
        return;
    case StoredValue::Kind::Integer:
        setInteger(record, field, int(view.toLongLong()));
        return;
    case StoredValue::Kind::LargeInt:
        setLargeInt(record, field, view.toLongLong());
        return;
    case StoredValue::Kind::Float:
        setFloat(record, field, view.toDouble());
        return;
    case StoredValue::Kind::Boolean:
        setBoolean(record, field, view.toBool());
        return;
    case StoredValue::Kind::Text:
        if (fitsCell(view.textView().size())) {
            setText(record, field, view.textView());
            return;
        }
        break;
    case StoredValue::Kind::Bytes:
        if (fitsCell(view.bytesView().size())) {
            setBytes(record, field, view.bytesView());
            return;
        }
        break;
    case StoredValue::Kind::Other:
        break;
    }
    Cell &target = cell(record, field);
    target.kind = StoredValue::Kind::Other;
    target.integer = qint64(m_others.size());
    m_others.push_back(value);
}

void RecordStore::setNull(int record, int field)
{
    cell(record, field).kind = StoredValue::Kind::Null;
}

void RecordStore::setInteger(int record, int field, int value)
{
    Cell &target = cell(record, field);
    target.kind = StoredValue::Kind::Integer;
    target.integer = value;
}

void RecordStore::setLargeInt(int record, int field, qlonglong value)
{
    Cell &target = cell(record, field);
    target.kind = StoredValue::Kind::LargeInt;
    target.integer = value;
}

void RecordStore::setFloat(int record, int field, double value)
{
    Cell &target = cell(record, field);
    target.kind = StoredValue::Kind::Float;
    target.number = value;
}

void RecordStore::setBoolean(int record, int field, bool value)
{
    Cell &target = cell(record, field);
    target.kind = StoredValue::Kind::Boolean;
    target.integer = value ? 1 : 0;
}

void RecordStore::setText(int record, int field, QStringView text)
{
    Cell &target = cell(record, field);
    target.kind = StoredValue::Kind::Text;
    target.size = quint32(text.size());
    if (text.isEmpty()) {
        target.text = Empty;
        return;
    }
    const size_t bytes = size_t(text.size()) * sizeof(char16_t);
    char *space = allocate(bytes);
    std::memcpy(space, text.utf16(), bytes);
    target.text = reinterpret_cast<const char16_t *>(space);
}

void RecordStore::setUtf8(int record, int field, QByteArrayView utf8)
{
    Cell &target = cell(record, field);
    target.kind = StoredValue::Kind::Text;
    target.size = 0;
    target.text = Empty;
    if (utf8.isEmpty())
        return;
    // A text takes at most as many UTF-16 units as it has bytes.
    const size_t requested = size_t(utf8.size()) * sizeof(char16_t);
    char *space = allocate(requested);
    auto *out = reinterpret_cast<char16_t *>(space);
    const auto *in = reinterpret_cast<const unsigned char *>(utf8.data());
    qsizetype i = 0;
    for (; i < utf8.size() && in[i] < 0x80; ++i)
        out[i] = in[i];
    qsizetype units = i;
    if (i < utf8.size()) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QChar *end = decoder.appendToBuffer(reinterpret_cast<QChar *>(out), utf8);
        units = end - reinterpret_cast<const QChar *>(out);
    }
    giveBack(space, requested, size_t(units) * sizeof(char16_t));
    if (!fitsCell(units)) {
        set(record, field, QVariant(QString(reinterpret_cast<const QChar *>(out), units)));
        return;
    }
    target.size = quint32(units);
    target.text = units > 0 ? out : Empty;
}

void RecordStore::setBytes(int record, int field, QByteArrayView bytes)
{
    Cell &target = cell(record, field);
    target.kind = StoredValue::Kind::Bytes;
    target.size = quint32(bytes.size());
    if (bytes.isEmpty()) {
        target.bytes = reinterpret_cast<const char *>(Empty);
        return;
    }
    char *space = allocate(size_t(bytes.size()));
    std::memcpy(space, bytes.data(), size_t(bytes.size()));
    target.bytes = space;
}

QVector<QVariant> RecordStore::values(int record) const
{
    QVector<QVariant> result;
    result.reserve(m_fieldCount);
    for (int field = 0; field < m_fieldCount; ++field)
        result.append(value(record, field).toVariant());
    return result;
}

void RecordStore::setValues(int record, const QVector<QVariant> &values)
{
    for (int field = 0; field < m_fieldCount; ++field)
        set(record, field, field < values.size() ? values.at(field) : QVariant());
}

char *RecordStore::allocate(size_t bytes)
{
    bytes = (bytes + 1) & ~size_t(1);
    if (bytes > SharedLimit) {
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(bytes));
        return m_blocks.back().get();
    }
    if (bytes > m_left) {
        const size_t size = qMax(m_nextBlock, bytes);
        m_nextBlock = qMin(m_nextBlock * 2, LargestBlock);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_free = m_blocks.back().get();
        m_left = size;
    }
    char *space = m_free;
    m_free += bytes;
    m_left -= bytes;
    return space;
}

void RecordStore::giveBack(char *allocation, size_t requested, size_t used)
{
    requested = (requested + 1) & ~size_t(1);
    used = (used + 1) & ~size_t(1);
    if (allocation + requested == m_free) {
        m_free -= requested - used;
        m_left += requested - used;
    }
}
