#pragma once

#include "StoredValue.h"

#include <QVector>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

// The records of a dataset, compact: a fixed number of values per record, numbers and Booleans kept in
// place, texts (in UTF-16) and bytes copied into a few large blocks. Reading many records makes few
// allocations and dropping them frees a few blocks. A changed value written again takes new space; the old
// space comes back with the store, so views of old values stay valid as long as it lives.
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
    qint64 rowId(int record) const { return m_rowIds[size_t(record)]; }
    void setRowId(int record, qint64 rowId) { m_rowIds[size_t(record)] = rowId; }

    // A variant in stored form; one that no kind of StoredValue holds is kept as it is.
    void set(int record, int field, const QVariant &value);
    void setNull(int record, int field);
    void setInteger(int record, int field, int value);
    void setLargeInt(int record, int field, qlonglong value);
    void setFloat(int record, int field, double value);
    void setBoolean(int record, int field, bool value);
    void setText(int record, int field, QStringView text);
    void setUtf8(int record, int field, QByteArrayView utf8);   // decoded as QString::fromUtf8 does
    void setBytes(int record, int field, QByteArrayView bytes);

    QVector<QVariant> values(int record) const;
    void setValues(int record, const QVector<QVariant> &values);

private:
    struct Cell {
        union {
            qint64 integer;
            double number;
            const char16_t *text;
            const char *bytes;
        };
        quint32 size;   // UTF-16 units of a text, bytes of bytes
        StoredValue::Kind kind;
    };
    static_assert(sizeof(Cell) == 16);

    // Records live in pages of a fixed count, so that growing never moves the records already read.
    static constexpr int PageRecords = 1024;
    const Cell &cell(int record, int field) const
    {
        return m_pages[size_t(record / PageRecords)][size_t(record % PageRecords) * size_t(m_fieldCount) + size_t(field)];
    }
    Cell &cell(int record, int field) { return const_cast<Cell &>(std::as_const(*this).cell(record, field)); }
    // Space for bytes (rounded up to an even count) that stays where it is until the store is cleared.
    char *allocate(size_t bytes);
    // Gives back the end of the last allocation when less of it was used.
    void giveBack(char *allocation, size_t requested, size_t used);

    int m_fieldCount;
    int m_size = 0;
    std::vector<std::unique_ptr<Cell[]>> m_pages;
    std::vector<qint64> m_rowIds;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_free = nullptr;
    size_t m_left = 0;
    size_t m_nextBlock;
    std::deque<QVariant> m_others;   // values of kind Other, by the index in their cell
};
