/*
 * A record's fields start at each field type's initial value. The run's memory is charged for the
 * container and one element per field from the start. Later field payloads are charged through
 * store, by the change only. set converts and wraps a value to the field's type before storing it,
 * and clone copies field by field while counting nesting depth.
 */
#include "ScriptRecord.h"

#include "ScriptMessages.h"
#include "ScriptRuntimeError.h"
#include "ScriptType.h"

ScriptRecord::ScriptRecord(std::shared_ptr<const ScriptRecordType> type)
    : m_type(std::move(type))
{
    // For example, three fields charge kContainerBytes + 3 * kElementBytes.
    m_charge.add(ScriptMemory::kContainerBytes + qint64(m_type->fieldTypes.size()) * ScriptMemory::kElementBytes);
    try {
        m_fields.reserve(m_type->fieldTypes.size());
        for (const auto &fieldType : m_type->fieldTypes)
            m_fields.push_back(fieldType->initialValue());
    } catch (...) {
        freeAll();
        throw;
    }
}

ScriptRecord::~ScriptRecord()
{
    freeAll();
}

void ScriptRecord::freeAll() noexcept
{
    m_charge.releaseAll();
    ScriptValue::dispose(m_fields);
}

void ScriptRecord::store(int index, ScriptValue value)
{
    ScriptValue &field = m_fields[size_t(index)];
    // Only the difference is charged, and it may be negative when a smaller payload replaces a
    // larger one. A zero change adds nothing.
    if (const qint64 change = m_charge.payload(value) - m_charge.payload(field))
        m_charge.add(change);
    field = std::move(value);
}

void ScriptRecord::set(int index, const ScriptValue &value)
{
    if (value.type() == ScriptValue::Type::Array && m_fields[size_t(index)] == value)
        return;   // the array it holds, given back by a var parameter
    const ScriptType &type = *m_type->fieldTypes[size_t(index)];
    ScriptValue converted = value.assignable().convertedTo(type.value);
    // Integers are wrapped into the field's narrower integer kind; Int64 fields keep the value
    // unchanged.
    if (const qint64 *integer = converted.intPtr(); integer && type.intKind != ScriptIntKind::Int64)
        converted = ScriptValue(ScriptType::wrap(*integer, type.intKind));
    store(index, std::move(converted));
}

std::shared_ptr<ScriptRecord> ScriptRecord::clone(int depth) const
{
    // Each nested copy passes depth + 1 down through copied(), so more than 256 levels of records
    // raise an error instead of recursing on.
    if (depth > kMaxNesting)
        throw ScriptRuntimeError(ScriptMessages::tr("Records nested too deeply"), QStringLiteral("EInvalidOperation"));
    auto copy = std::make_shared<ScriptRecord>(m_type);
    for (size_t i = 0; i < m_fields.size(); ++i)
        copy->store(int(i), m_fields[i].copied(depth + 1));
    return copy;
}
