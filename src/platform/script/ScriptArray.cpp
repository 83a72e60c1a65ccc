#include "ScriptArray.h"

#include "ScriptMessages.h"
#include "ScriptRecord.h"
#include "ScriptRuntimeError.h"
#include "ScriptType.h"

#include <atomic>

namespace {
std::atomic<qint64> g_elements{0};
}

void ScriptArray::account(qint64 change, qint64 newCount)
{
    if (newCount > kMaxCount)
        throw ScriptRuntimeError(ScriptMessages::tr("Array too large (more than %1 elements)").arg(kMaxCount), QStringLiteral("EOutOfMemory"));
    if (change > 0 && g_elements.fetch_add(change, std::memory_order_relaxed) + change > kMaxTotal) {
        g_elements.fetch_sub(change, std::memory_order_relaxed);
        throw ScriptRuntimeError(ScriptMessages::tr("Arrays too large (more than %1 elements in all)").arg(kMaxTotal),
                                 QStringLiteral("EOutOfMemory"));
    }
    if (change < 0)
        g_elements.fetch_sub(-change, std::memory_order_relaxed);
}

ScriptArray::ScriptArray(qint64 low, qint64 count, ScriptValue::Type elementType)
    : m_low(low), m_elementType(elementType)
{
    count = std::max<qint64>(count, 0);
    account(count, count);
    m_items.resize(size_t(count), ScriptValue::defaultOf(elementType));
}

ScriptArray::ScriptArray(qint64 low, qint64 count, std::shared_ptr<const ScriptType> element, bool isStatic)
    : m_low(low), m_static(isStatic), m_elementType(element ? element->value : ScriptValue::Type::Empty), m_element(std::move(element))
{
    resize(count);
}

ScriptArray::~ScriptArray()
{
    account(-count(), 0);
    ScriptValue::dispose(m_items);
}

ScriptValue ScriptArray::fresh() const
{
    return m_element ? m_element->initialValue() : ScriptValue::defaultOf(m_elementType);
}

void ScriptArray::outOfBounds(qint64 index) const
{
    throw ScriptRuntimeError(ScriptMessages::tr("Array index %1 out of bounds (%2..%3)").arg(index).arg(m_low).arg(high()),
                             QStringLiteral("ERangeError"));
}

void ScriptArray::set(qint64 index, const ScriptValue &value)
{
    ScriptValue &slot = at(index);
    if (value.type() == ScriptValue::Type::Array && slot == value)
        return;   // the array it holds, given back by a var parameter
    ScriptValue converted = value.assignable().convertedTo(m_elementType);
    if (m_element && m_element->intKind != ScriptIntKind::Int64)
        if (const qint64 *integer = converted.intPtr())
            converted = ScriptValue(ScriptType::wrap(*integer, m_element->intKind));
    slot = std::move(converted);
}

void ScriptArray::resize(qint64 count)
{
    count = std::max<qint64>(count, 0);
    account(count - this->count(), count);
    if (!m_element || !m_element->needsFreshValue()) {
        m_items.resize(size_t(count), fresh());
        return;
    }
    if (count < this->count()) {
        std::vector<ScriptValue> dropped(std::make_move_iterator(m_items.begin() + count), std::make_move_iterator(m_items.end()));
        m_items.resize(size_t(count));
        ScriptValue::dispose(dropped);
        return;
    }
    m_items.reserve(size_t(count));
    while (this->count() < count)
        m_items.push_back(fresh());
}

void ScriptArray::append(const ScriptValue &value)
{
    account(1, count() + 1);
    m_items.push_back(value.assignable());
}

std::shared_ptr<ScriptArray> ScriptArray::clone(int depth) const
{
    if (depth > ScriptRecord::kMaxNesting)
        throw ScriptRuntimeError(ScriptMessages::tr("Records nested too deeply"), QStringLiteral("EInvalidOperation"));
    auto copy = std::make_shared<ScriptArray>(m_low, 0, m_element, m_static);
    copy->m_elementType = m_elementType;
    copy->m_items.reserve(m_items.size());
    try {
        for (const ScriptValue &item : m_items) {
            if (const ScriptRecord *record = item.toRecord())
                copy->m_items.push_back(ScriptValue(record->clone(depth + 1)));
            else if (const ScriptArray *array = item.toArray(); array && array->isStatic())
                copy->m_items.push_back(ScriptValue(array->clone(depth + 1)));
            else
                copy->m_items.push_back(item);
        }
        account(copy->count(), copy->count());
    } catch (...) {
        ScriptValue::dispose(copy->m_items);
        throw;
    }
    return copy;
}
