#include "ScriptArray.h"

#include "ScriptRuntimeError.h"

ScriptArray::ScriptArray(qint64 low, qint64 count, ScriptValue::Type elementType)
    : m_low(low), m_elementType(elementType), m_items(size_t(std::max<qint64>(count, 0)), ScriptValue::defaultOf(elementType))
{
}

ScriptValue &ScriptArray::at(qint64 index)
{
    const qint64 i = index - m_low;
    if (i < 0 || i >= count())
        throw ScriptRuntimeError(QStringLiteral("Array index %1 out of bounds (%2..%3)").arg(index).arg(m_low).arg(high()),
                                 QStringLiteral("ERangeError"));
    return m_items[size_t(i)];
}

void ScriptArray::set(qint64 index, const ScriptValue &value)
{
    at(index) = value.convertedTo(m_elementType);
}

void ScriptArray::resize(qint64 count)
{
    m_items.resize(size_t(std::max<qint64>(count, 0)), ScriptValue::defaultOf(m_elementType));
}
