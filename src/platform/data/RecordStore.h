#pragma once

#include "StoredValue.h"

#include <QVector>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

// The records of a dataset, compact: a fixed number of values per record, eight bytes each, numbers and
// Booleans kept in place, texts (UTF-8 as read from the database, else UTF-16) and bytes copied into a few
// large blocks. Reading many records
// makes few allocations and dropping them frees a few blocks; a large store takes its space in blocks the
// system may back with huge pages, so that millions of values are read with few page faults. A changed value written again takes new
// space; the old space comes back with the store, so views of old values stay valid as long as it lives.
// Short texts read from UTF-8 that a field repeats (a counterparty, an account, a day) are kept once and
// shared, until the field has shown too many different ones to be worth it.
class RecordStore {
public:
    explicit RecordStore(int fieldCount = 0);
    ~RecordStore();
    RecordStore(RecordStore &&other) noexcept;
    RecordStore &operator=(RecordStore &&other) noexcept;
    RecordStore(const RecordStore &) = delete;
    RecordStore &operator=(const RecordStore &) = delete;

    int fieldCount() const { return m_fieldCount; }
    int size() const { return m_size; }
    int append();   // a new record of nulls; its number

    StoredValue value(int record, int field) const;
    qint64 rowId(int record) const { return m_rowIds.empty() ? 0 : m_rowIds[size_t(record)]; }
    void setRowId(int record, qint64 rowId);

    // A variant in stored form; one that no kind of StoredValue holds is kept as it is.
    void set(int record, int field, const QVariant &value);
    void setNull(int record, int field);
    void setInteger(int record, int field, int value);
    void setLargeInt(int record, int field, qlonglong value);
    void setFloat(int record, int field, double value);
    void setBoolean(int record, int field, bool value);
    void setText(int record, int field, QStringView text);
    void setUtf8(int record, int field, QByteArrayView utf8);   // kept as it is, read as QString::fromUtf8 does
    void setBytes(int record, int field, QByteArrayView bytes);

    QVector<QVariant> values(int record) const;
    void setValues(int record, const QVector<QVariant> &values);

private:
    // One value. A double is kept as it is (every NaN as the one positive quiet NaN); any other kind is a
    // negative quiet NaN whose bits 48 to 50 tell the kind and whose low 48 bits hold the value: an int, a
    // Boolean, an integer of 47 bits or the index of a larger one, the index of an Other value, or where a
    // text's or bytes' length is kept, followed by their units (UTF-16 or UTF-8 for a text).
    using Cell = quint64;

    // Records live in pages of a fixed count, so that growing never moves the records already read.
    static constexpr int PageRecords = 1024;
    Cell cell(int record, int field) const
    {
        return m_pages[size_t(record / PageRecords)][size_t(record % PageRecords) * size_t(m_fieldCount) + size_t(field)];
    }
    Cell &cell(int record, int field)
    {
        return m_pages[size_t(record / PageRecords)][size_t(record % PageRecords) * size_t(m_fieldCount) + size_t(field)];
    }
    // Space for bytes (rounded up to an even count) at an address that is a multiple of alignment, which
    // stays where it is until the store is cleared.
    char *allocate(size_t bytes, size_t alignment = 2);
    char *newBlock(size_t bytes);
    // Gives back the end of the last allocation when less of it was used.
    void giveBack(char *allocation, size_t requested, size_t used);
    // The cell of units kept at a block address whose first four bytes are their count.
    Cell unitsCell(quint64 kind, const char *counted);
    const char *countedAddress(Cell cell) const;

    // The texts a field has read from UTF-8, each kept once, by the hash of their UTF-8 bytes.
    struct SharedTexts {
        struct Slot {
            Cell text = 0;   // 0: free
            quint32 hash = 0;
        };
        std::vector<Slot> entries;   // open addressing; a power of two in size
        int count = 0;
        bool closed = false;         // too many different texts: no longer shared
    };
    // The field's shared text of these UTF-8 bytes; 0 when there is none.
    Cell findShared(int field, QByteArrayView utf8, quint32 hash) const;
    // Keeps a text the field has just read for sharing, unless the field has too many already.
    void share(int field, Cell text, quint32 hash);

    int m_fieldCount;
    int m_size = 0;
    std::vector<Cell *> m_pages;   // in the blocks
    std::vector<qint64> m_rowIds;   // empty while every rowid is 0
    struct FreeBlock {
        void operator()(char *block) const;
    };
    std::vector<std::unique_ptr<char, FreeBlock>> m_blocks;
    char *m_free = nullptr;
    size_t m_left = 0;
    size_t m_nextBlock;
    std::deque<QVariant> m_others;            // values of kind Other, by their index
    std::deque<qint64> m_largeInts;           // integers of more than 47 bits, by their index
    std::deque<const char *> m_farAddresses;  // block addresses beyond 48 bits, by their index
    std::vector<SharedTexts> m_shared;        // per field, made when first needed
};
