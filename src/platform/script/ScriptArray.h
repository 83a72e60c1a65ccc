#pragma once

#include "ScriptValue.h"

// Elements of a script array with its low bound; elements hold values of the element type.
class ScriptArray {
public:
    ScriptArray(qint64 low, qint64 count, ScriptValue::Type elementType);

    qint64 low() const { return m_low; }
    qint64 high() const { return m_low + qint64(m_items.size()) - 1; }
    qint64 count() const { return qint64(m_items.size()); }

    // Raises ScriptRuntimeError when index is out of bounds.
    ScriptValue &at(qint64 index);
    void set(qint64 index, const ScriptValue &value);
    void resize(qint64 count);
    void append(const ScriptValue &value) { m_items.push_back(value); }
    const std::vector<ScriptValue> &items() const { return m_items; }

private:
    qint64 m_low;
    ScriptValue::Type m_elementType;
    std::vector<ScriptValue> m_items;
};
