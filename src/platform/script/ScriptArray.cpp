/*
 * Keeps a script array's elements and charges them to the run's memory through m_charge. Each
 * element slot costs kElementBytes plus its value's payload, and the container itself costs
 * kContainerBytes; resize, push and set each adjust the charge by exactly what they add or drop.
 * freeAll gives everything back, both on destruction and when construction fails. Cloning rebuilds
 * the array through push, so a copy is charged like any new array.
 */
#include "ScriptArray.h"

#include "ScriptMessages.h"
#include "ScriptRecord.h"
#include "ScriptRuntimeError.h"
#include "ScriptType.h"

void ScriptArray::checkCount(qint64 count)
{
    if (count > kMaxCount)
        throw ScriptRuntimeError(ScriptMessages::tr("Array too large (more than %1 elements)").arg(kMaxCount), QStringLiteral("EOutOfMemory"));
}

ScriptArray::ScriptArray(qint64 low, qint64 count, ScriptValue::Type elementType)
    : m_low(low), m_elementType(elementType)
{
    create(count);
}

ScriptArray::ScriptArray(qint64 low, qint64 count, std::shared_ptr<const ScriptType> element, bool isStatic)
    : m_low(low), m_static(isStatic), m_elementType(element ? element->value : ScriptValue::Type::Empty), m_element(std::move(element))
{
    create(count);
}

void ScriptArray::create(qint64 count)
{
    try {
        // The container's bytes are charged before any element, so releaseAll in freeAll balances
        // whatever part of resize had succeeded.
        m_charge.add(ScriptMemory::kContainerBytes);
        resize(count);
    } catch (...) {
        // A destructor does not run when a constructor throws, so the charge and any elements
        // already made are given back here before rethrowing.
        freeAll();
        throw;
    }
}

ScriptArray::~ScriptArray()
{
    freeAll();
}

void ScriptArray::freeAll() noexcept
{
    m_charge.releaseAll();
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
    ScriptValue &slot = const_cast<ScriptValue &>(at(index));
    if (value.type() == ScriptValue::Type::Array && slot == value)
        return;   // the array it holds, given back by a var parameter
    // The value is first made assignable and then converted to the plain element type, so a value
    // of another type is stored converted, not as given.
    ScriptValue converted = value.assignable().convertedTo(m_elementType);
    if (m_element && m_element->intKind != ScriptIntKind::Int64)
        if (const qint64 *integer = converted.intPtr())
            converted = ScriptValue(ScriptType::wrap(*integer, m_element->intKind));
    // Only the change in payload is charged, because the slot itself was charged when it was made;
    // replacing a payload of 10 with one of 4 adds -6.
    if (const qint64 change = m_charge.payload(converted) - m_charge.payload(slot))
        m_charge.add(change);
    slot = std::move(converted);
}

void ScriptArray::resize(qint64 count)
{
    count = std::max<qint64>(count, 0);
    checkCount(count);
    const qint64 before = this->count();
    if (count < before) {
        // Dropped elements are moved out before the vector shrinks, so their payloads can still be
        // measured for the refund and they can be freed through ScriptValue::dispose.
        std::vector<ScriptValue> dropped(std::make_move_iterator(m_items.begin() + count), std::make_move_iterator(m_items.end()));
        m_items.resize(size_t(count));
        // Shrinking 5 elements to 2 refunds 3 * kElementBytes plus the payloads of the three
        // dropped values.
        qint64 freed = (before - count) * ScriptMemory::kElementBytes;
        for (const ScriptValue &value : dropped)
            freed += m_charge.payload(value);
        m_charge.add(-freed);
        ScriptValue::dispose(dropped);
        return;
    }
    // The new slots are charged before any element is made, so a charge that throws leaves the
    // array unchanged.
    m_charge.add((count - before) * ScriptMemory::kElementBytes);
    if (!m_element || !m_element->needsFreshValue()) {
        m_items.resize(size_t(count), fresh());
        return;
    }
    // Each new element is an array or record of its own, which charges the memory as it is made.
    m_items.reserve(size_t(count));
    while (this->count() < count)
        m_items.push_back(fresh());
}

void ScriptArray::append(const ScriptValue &value)
{
    push(value.assignable());
}

void ScriptArray::push(ScriptValue item)
{
    checkCount(count() + 1);
    m_charge.add(ScriptMemory::kElementBytes + m_charge.payload(item));
    m_items.push_back(std::move(item));
}

std::shared_ptr<ScriptArray> ScriptArray::clone(int depth) const
{
    if (depth > ScriptRecord::kMaxNesting)
        throw ScriptRuntimeError(ScriptMessages::tr("Records nested too deeply"), QStringLiteral("EInvalidOperation"));
    auto copy = std::make_shared<ScriptArray>(m_low, 0, m_element, m_static);
    // The constructor derives m_elementType from m_element, which gives Empty when m_element is
    // null, so an array built from a plain type would lose its type without this copy.
    copy->m_elementType = m_elementType;
    copy->m_items.reserve(m_items.size());
    for (const ScriptValue &item : m_items)
        copy->push(item.copied(depth + 1));
    return copy;
}
