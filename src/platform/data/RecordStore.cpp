/*
 * Keeps records as rows of 64-bit cells in pages of 1024 records. Each cell is either a double as
 * it is or a NaN carrying a kind code and a 48-bit payload. Texts and bytes are copied into
 * bump-allocated blocks that are freed only with the store, so the views that value returns stay
 * valid while the store lives. Payloads too wide for 48 bits go to side deques and are reached by
 * index. set dispatches to the typed setters. setUtf8 first looks in a per-field hash table of
 * short texts so that a repeated value shares one copy.
 */
#include "RecordStore.h"

#include <QAnyStringView>
#include <QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <new>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace {
// Size of the first shared block; each later one doubles up to LargestBlock: 1024, 2048, ...
// reaching 2 MiB after 11 doublings.
constexpr size_t FirstBlock = 1024;
// Blocks of this size (a huge page on common systems) are aligned to it and offered to the system for huge pages.
constexpr size_t LargestBlock = 2 * 1024 * 1024;
// A value larger than this gets a block of its own.
constexpr size_t SharedLimit = LargestBlock / 4;
// Texts up to this many UTF-8 bytes are shared within a field, until it has shown this many different ones.
constexpr qsizetype SharedBytes = 64;
constexpr int SharedTextsPerField = 4096;

// The cell layout (see Cell): a negative quiet NaN with the kind in bits 48 to 50.
constexpr quint64 Boxed = 0xFFF8'0000'0000'0000ULL;
constexpr int KindShift = 48;
// Three bits of kind allow exactly the eight codes of Code; the payload is the low 48 bits.
constexpr quint64 KindMask = quint64(7) << KindShift;
constexpr quint64 PayloadMask = (quint64(1) << KindShift) - 1;
constexpr quint64 Indirect = quint64(1) << 47;   // the payload is an index, not the value or the address
// The sign bit is clear, so this NaN never matches Boxed and reads back as a double.
constexpr quint64 CanonicalNaN = 0x7FF8'0000'0000'0000ULL;
enum Code : quint64 { Utf8Code, NullCode, IntegerCode, BooleanCode, LargeIntCode, TextCode, BytesCode, OtherCode };

// The payload must already fit in 48 bits; callers mask it. setInteger(-1) passes quint32(-1),
// whose high bits are clear.
constexpr quint64 box(quint64 code, quint64 payload)
{
    return Boxed | (code << KindShift) | payload;
}
constexpr quint64 NullCell = box(NullCode, 0);

// No double has these bits: every NaN is kept as the positive one.
bool isBoxed(quint64 cell)
{
    // Boxed includes the sign bit and the quiet bit, so -infinity (quiet bit clear) and positive
    // NaNs stay doubles.
    return (cell & Boxed) == Boxed;
}

quint64 codeOf(quint64 cell)
{
    return (cell & KindMask) >> KindShift;
}

// Empty texts and bytes: a count of 0, so that they read as empty rather than null.
alignas(4) constexpr char EmptyCounted[8] = {};

// Lengths are kept in four bytes; anything longer is stored through set as an Other value.
bool fitsCell(qsizetype size)
{
    return size_t(size) <= std::numeric_limits<quint32>::max();
}

// memcpy avoids an unaligned read: blocks hand out even addresses, which need not be multiples of
// four.
quint32 countAt(const char *counted)
{
    quint32 count = 0;
    std::memcpy(&count, counted, sizeof count);
    return count;
}

// Whether two values are the same in kind and content (floats to the bit).
bool sameValue(const StoredValue &a, const StoredValue &b)
{
    // Other values never compare equal, so set always stores them anew.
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
        // Bitwise, so 0.0 and -0.0 count as different and are rewritten.
        return std::bit_cast<quint64>(a.toDouble()) == std::bit_cast<quint64>(b.toDouble());
    case StoredValue::Kind::Text:
        // QAnyStringView compares a stored UTF-8 text with a UTF-16 one by content, so writing
        // back an unchanged QString keeps the UTF-8 cell and any sharing it has.
        return QAnyStringView::equal(a.textView(), b.textView());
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

// The moved-from store is left empty but usable: no records, no blocks, block sizes restarting
// from FirstBlock; its field count is kept.
RecordStore::RecordStore(RecordStore &&other) noexcept
    : m_fieldCount(other.m_fieldCount), m_size(std::exchange(other.m_size, 0)), m_pages(std::move(other.m_pages)), m_rowIds(std::move(other.m_rowIds)),
      m_blocks(std::move(other.m_blocks)), m_free(std::exchange(other.m_free, nullptr)),
      m_left(std::exchange(other.m_left, 0)), m_nextBlock(std::exchange(other.m_nextBlock, FirstBlock)),
      m_others(std::move(other.m_others)), m_largeInts(std::move(other.m_largeInts)),
      m_farAddresses(std::move(other.m_farAddresses)), m_shared(std::move(other.m_shared))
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
        m_largeInts = std::move(other.m_largeInts);
        m_farAddresses = std::move(other.m_farAddresses);
        m_shared = std::move(other.m_shared);
    }
    return *this;
}

int RecordStore::append()
{
    // A page holds 1024 records of this field count: 10 fields need 1024 × 10 × 8 = 81,920 bytes
    // from the shared blocks, while 100 fields need 819,200 bytes, above SharedLimit (524,288), so
    // they get a block of their own.
    if (m_size % PageRecords == 0)
        m_pages.push_back(reinterpret_cast<Cell *>(allocate(size_t(PageRecords) * size_t(m_fieldCount) * sizeof(Cell), alignof(Cell))));
    const int record = m_size++;
    for (int field = 0; field < m_fieldCount; ++field)
        cell(record, field) = NullCell;
    // Once any rowid is nonzero, m_rowIds keeps one entry for each record.
    if (!m_rowIds.empty())
        m_rowIds.push_back(0);
    return record;
}

void RecordStore::setRowId(int record, qint64 rowId)
{
    // Rowids take no space until a nonzero one arrives; then every earlier record gets 0.
    if (m_rowIds.empty()) {
        if (rowId == 0)
            return;
        m_rowIds.resize(size_t(m_size), 0);
    }
    m_rowIds[size_t(record)] = rowId;
}

RecordStore::Cell RecordStore::unitsCell(quint64 kind, const char *counted)
{
    // Bit 47 marks an index, so only addresses below it fit in place; any other address is kept in
    // m_farAddresses and the payload holds its index.
    const auto address = quint64(reinterpret_cast<quintptr>(counted));
    if (address < Indirect)
        return box(kind, address);
    m_farAddresses.push_back(counted);
    return box(kind, Indirect | quint64(m_farAddresses.size() - 1));
}

const char *RecordStore::countedAddress(Cell cell) const
{
    const quint64 payload = cell & PayloadMask;
    if (payload & Indirect)
        return m_farAddresses[size_t(payload & ~Indirect)];
    return reinterpret_cast<const char *>(quintptr(payload));
}

StoredValue RecordStore::value(int record, int field) const
{
    const Cell stored = cell(record, field);
    StoredValue value;
    // A cell without the boxed bits is a double.
    if (!isBoxed(stored)) {
        value.m_kind = StoredValue::Kind::Float;
        value.m_float = std::bit_cast<double>(stored);
        return value;
    }
    const quint64 payload = stored & PayloadMask;
    switch (codeOf(stored)) {
    case Utf8Code: {
        const char *counted = countedAddress(stored);
        value.m_kind = StoredValue::Kind::Text;
        value.m_utf8 = true;
        value.m_bytes = counted + sizeof(quint32);
        value.m_size = countAt(counted);
        break;
    }
    case NullCode:
        break;
    case IntegerCode:
        value.m_kind = StoredValue::Kind::Integer;
        // The int was stored as its 32 unsigned bits; casting them to qint32 restores the sign:
        // 0xFFFFFFFF reads as -1.
        value.m_integer = qint32(quint32(payload));
        break;
    case BooleanCode:
        value.m_kind = StoredValue::Kind::Boolean;
        value.m_integer = qint64(payload);
        break;
    case LargeIntCode:
        value.m_kind = StoredValue::Kind::LargeInt;
        // An integer of 47 bits in place, its sign in bit 46.
        value.m_integer = payload & Indirect ? m_largeInts[size_t(payload & ~Indirect)] : qint64(payload << 17) >> 17;
        break;
    case TextCode: {
        const char *counted = countedAddress(stored);
        value.m_kind = StoredValue::Kind::Text;
        // TextCode holds UTF-16 units; Utf8Code, above, gives the same Text kind with its bytes
        // and m_utf8 set.
        value.m_text = reinterpret_cast<const char16_t *>(counted + sizeof(quint32));
        value.m_size = countAt(counted);
        break;
    }
    case BytesCode: {
        const char *counted = countedAddress(stored);
        value.m_kind = StoredValue::Kind::Bytes;
        value.m_bytes = counted + sizeof(quint32);
        value.m_size = countAt(counted);
        break;
    }
    case OtherCode:
        value.m_kind = StoredValue::Kind::Other;
        // A deque keeps its elements in place when pushed to, so this pointer stays valid as more
        // Other values arrive.
        value.m_other = &m_others[size_t(payload)];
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
        // A text whose length does not fit the four-byte count goes to the end of the switch and
        // is kept as Other.
        if (fitsCell(view.utf16View().size())) {
            setText(record, field, view.utf16View());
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
    // The variant is kept whole; the cell holds its index in m_others.
    m_others.push_back(value);
    cell(record, field) = box(OtherCode, quint64(m_others.size() - 1));
}

void RecordStore::setNull(int record, int field)
{
    cell(record, field) = NullCell;
}

void RecordStore::setInteger(int record, int field, int value)
{
    cell(record, field) = box(IntegerCode, quint32(value));
}

void RecordStore::setLargeInt(int record, int field, qlonglong value)
{
    // 47 bits in two's complement hold −2^46 up to 2^46 − 1; 2^46 itself goes to m_largeInts.
    // Masking with Indirect − 1 keeps bit 47 clear for values kept in place.
    constexpr qint64 limit = qint64(1) << 46;
    if (value >= -limit && value < limit) {
        cell(record, field) = box(LargeIntCode, quint64(value) & (Indirect - 1));
        return;
    }
    m_largeInts.push_back(value);
    cell(record, field) = box(LargeIntCode, Indirect | quint64(m_largeInts.size() - 1));
}

void RecordStore::setFloat(int record, int field, double value)
{
    // Every NaN becomes the positive one, or a negative NaN would have the boxed bits and read
    // back as some other kind.
    cell(record, field) = std::isnan(value) ? CanonicalNaN : std::bit_cast<quint64>(value);
}

void RecordStore::setBoolean(int record, int field, bool value)
{
    cell(record, field) = box(BooleanCode, value ? 1 : 0);
}

void RecordStore::setText(int record, int field, QStringView text)
{
    // Empty texts point at the static EmptyCounted and take no block space.
    if (text.isEmpty()) {
        cell(record, field) = unitsCell(TextCode, EmptyCounted);
        return;
    }
    const auto count = quint32(text.size());
    // A four-byte count followed by two bytes per unit: "abc" takes 4 + 6 = 10 bytes, and the
    // default alignment of 2 suits char16_t.
    char *space = allocate(sizeof count + size_t(count) * sizeof(char16_t));
    std::memcpy(space, &count, sizeof count);
    std::memcpy(space + sizeof count, text.utf16(), size_t(count) * sizeof(char16_t));
    cell(record, field) = unitsCell(TextCode, space);
}

RecordStore::Cell RecordStore::findShared(int field, QByteArrayView utf8, quint32 hash) const
{
    // Every text cell has the boxed bits set, so 0 is never a real cell and means none.
    if (size_t(field) >= m_shared.size() || m_shared[size_t(field)].entries.empty())
        return 0;
    const std::vector<SharedTexts::Slot> &entries = m_shared[size_t(field)].entries;
    const size_t mask = entries.size() - 1;
    // Linear probing stops at the first free slot; share keeps the table at most half full, so a
    // free slot always exists.
    for (size_t i = hash & mask; entries[i].text; i = (i + 1) & mask) {
        if (entries[i].hash != hash)
            continue;
        const char *counted = countedAddress(entries[i].text);
        if (QByteArrayView(counted + sizeof(quint32), countAt(counted)) == utf8)
            return entries[i].text;
    }
    return 0;
}

void RecordStore::share(int field, Cell text, quint32 hash)
{
    if (m_shared.empty())
        m_shared.resize(size_t(m_fieldCount));
    SharedTexts &shared = m_shared[size_t(field)];
    // After 4096 different texts the table is dropped and the field closed; cells already pointing
    // at shared texts keep working, since the texts stay in the blocks.
    if (shared.count >= SharedTextsPerField) {
        shared = SharedTexts();
        shared.closed = true;
        return;
    }
    // The table grows when one more entry would fill more than half of it: 16 slots at first, then
    // double, e.g. a ninth entry in 16 slots (9 × 2 = 18 > 16) makes 32.
    if (size_t(shared.count + 1) * 2 > shared.entries.size()) {
        std::vector<SharedTexts::Slot> entries(std::max<size_t>(16, shared.entries.size() * 2));
        const size_t mask = entries.size() - 1;
        // Each slot is placed again by its stored hash under the new, larger mask.
        for (const SharedTexts::Slot &slot : shared.entries) {
            if (!slot.text)
                continue;
            size_t i = slot.hash & mask;
            while (entries[i].text)
                i = (i + 1) & mask;
            entries[i] = slot;
        }
        shared.entries = std::move(entries);
    }
    const size_t mask = shared.entries.size() - 1;
    size_t i = hash & mask;
    while (shared.entries[i].text)
        i = (i + 1) & mask;
    shared.entries[i] = {text, hash};
    ++shared.count;
}

void RecordStore::setUtf8(int record, int field, QByteArrayView utf8)
{
    if (utf8.isEmpty()) {
        cell(record, field) = unitsCell(Utf8Code, EmptyCounted);
        return;
    }
    // Too long for a four-byte count: the text is converted and handed to set, which chooses its
    // kind.
    if (!fitsCell(utf8.size())) {
        set(record, field, QVariant(QString::fromUtf8(utf8)));
        return;
    }
    // Only texts of at most 64 bytes are shared, and none once the field is closed.
    const bool shareable = utf8.size() <= SharedBytes && !(size_t(field) < m_shared.size() && m_shared[size_t(field)].closed);
    // The hash is computed once and used both to look the text up and to enter it.
    const quint32 hash = shareable ? quint32(qHash(utf8)) : 0;
    if (shareable) {
        if (const Cell shared = findShared(field, utf8, hash)) {
            cell(record, field) = shared;
            return;
        }
    }
    const auto count = quint32(utf8.size());
    char *space = allocate(sizeof count + size_t(count));
    std::memcpy(space, &count, sizeof count);
    std::memcpy(space + sizeof count, utf8.data(), size_t(count));
    const Cell text = unitsCell(Utf8Code, space);
    cell(record, field) = text;
    if (shareable)
        share(field, text, hash);
}

void RecordStore::setBytes(int record, int field, QByteArrayView bytes)
{
    if (bytes.isEmpty()) {
        cell(record, field) = unitsCell(BytesCode, EmptyCounted);
        return;
    }
    const auto count = quint32(bytes.size());
    char *space = allocate(sizeof count + size_t(count));
    std::memcpy(space, &count, sizeof count);
    std::memcpy(space + sizeof count, bytes.data(), size_t(count));
    cell(record, field) = unitsCell(BytesCode, space);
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
    // A field past the end of values is given a default QVariant.
    for (int field = 0; field < m_fieldCount; ++field)
        set(record, field, field < values.size() ? values.at(field) : QVariant());
}

void RecordStore::FreeBlock::operator()(char *block) const
{
    std::free(block);
}

char *RecordStore::newBlock(size_t bytes)
{
    // Requests of LargestBlock or more are rounded up to whole multiples of it: 3,000,000 bytes
    // become 4 MiB.
    const bool huge = bytes >= LargestBlock;
    if (huge)
        bytes = (bytes + LargestBlock - 1) / LargestBlock * LargestBlock;
    const size_t alignment = huge ? LargestBlock : alignof(std::max_align_t);
    // aligned_alloc needs a size that is a multiple of the alignment, hence the rounding.
    char *block = static_cast<char *>(std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment));
    if (!block)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // A hint only, made where the platform defines MADV_HUGEPAGE.
    if (huge)
        madvise(block, bytes, MADV_HUGEPAGE);
#endif
    // m_blocks owns the block and frees it with std::free when the store is destroyed.
    m_blocks.emplace_back(block);
    return block;
}

char *RecordStore::allocate(size_t bytes, size_t alignment)
{
    // Sizes are rounded up to even (5 becomes 6), so the next allocation starts at an even
    // address.
    bytes = (bytes + 1) & ~size_t(1);
    // A large value gets a block of its own; the current block keeps its free space for later
    // values.
    if (bytes > SharedLimit)
        return newBlock(bytes);
    // While m_free is null the padding is 0; otherwise it is the bytes needed to reach the next
    // multiple of alignment.
    const size_t padding = (alignment - reinterpret_cast<quintptr>(m_free) % alignment) % alignment;
    if (bytes + padding > m_left) {
        // The new block holds at least this request; what is left of the old block stays unused.
        const size_t size = qMax(m_nextBlock, bytes);
        m_nextBlock = qMin(m_nextBlock * 2, LargestBlock);
        m_free = newBlock(size);
        m_left = size;
    } else {
        m_free += padding;
        m_left -= padding;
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
    // Space is returned only when this allocation is the latest one from the current block;
    // otherwise nothing changes.
    if (allocation + requested == m_free) {
        m_free -= requested - used;
        m_left += requested - used;
    }
}
