#pragma once

#include "ScriptMemory.h"
#include "ScriptValue.h"

struct ScriptType;

// Elements of a script array with its low bound; elements hold values of the element type. A dynamic array
// is shared by reference, a static one (declared with its bounds) is copied when assigned; one that holds
// others is freed without recursion, however deep the nesting. An array made during a run charges the run's
// memory (ScriptMemory) with its elements for as long as it lives.
class ScriptArray {
public:
    ScriptArray(qint64 low, qint64 count, ScriptValue::Type elementType);
    ScriptArray(qint64 low, qint64 count, std::shared_ptr<const ScriptType> element, bool isStatic = false);
    ~ScriptArray();
    ScriptArray(const ScriptArray &) = delete;
    ScriptArray &operator=(const ScriptArray &) = delete;

    bool isStatic() const { return m_static; }
    qint64 low() const { return m_low; }
    // In unsigned arithmetic: bounds near the ends of the 64-bit range do not overflow.
    qint64 high() const { return qint64(quint64(m_low) + quint64(m_items.size()) - 1); }
    qint64 count() const { return qint64(m_items.size()); }
    const std::shared_ptr<const ScriptType> &elementType() const { return m_element; }

    // Raises ScriptRuntimeError when index is out of bounds.
    const ScriptValue &at(qint64 index) const
    {
        const quint64 i = quint64(index) - quint64(m_low);
        if (i >= quint64(m_items.size()))
            outOfBounds(index);
        return m_items[size_t(i)];
    }
    // Setting an element to the array it already holds keeps that array.
    void set(qint64 index, const ScriptValue &value);
    // Raises ScriptRuntimeError beyond the largest array scripts may make.
    void resize(qint64 count);
    void append(const ScriptValue &value);
    const std::vector<ScriptValue> &items() const { return m_items; }
    // A copy whose records and static arrays are copies too (depth: how many records and arrays it is in).
    std::shared_ptr<ScriptArray> clone(int depth = 0) const;

    // Elements one array may hold.
    static constexpr qint64 kMaxCount = 8 * 1024 * 1024;

private:
    ScriptValue fresh() const;
    // Adds an element as it is.
    void push(ScriptValue item);
    static void checkCount(qint64 count);
    // The constructors' work: count elements, charged; what was charged is given back when it fails.
    void create(qint64 count);
    // Gives back all it charged and frees its elements (an array that could not be made, or goes).
    void freeAll() noexcept;
    [[noreturn]] void outOfBounds(qint64 index) const;

    qint64 m_low;
    bool m_static = false;
    ScriptValue::Type m_elementType;
    std::shared_ptr<const ScriptType> m_element;
    std::vector<ScriptValue> m_items;
    ScriptMemory::Charge m_charge;
};
