#include "ScriptRecord.h"

#include "ScriptArray.h"
#include "ScriptMessages.h"
#include "ScriptRuntimeError.h"
#include "ScriptType.h"

ScriptRecord::ScriptRecord(std::shared_ptr<const ScriptRecordType> type)
    : m_type(std::move(type)), m_memory(ScriptMemory::currentShared())
{
    const qint64 bytes = ScriptMemory::kContainerBytes + qint64(m_type->fieldTypes.size()) * ScriptMemory::kElementBytes;
    if (m_memory)
        m_memory->charge(bytes);
    m_charged = bytes;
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
    if (m_memory)
        m_memory->release(m_charged);
    m_charged = 0;
    ScriptValue::dispose(m_fields);
}

void ScriptRecord::store(int index, ScriptValue value)
{
    ScriptValue &field = m_fields[size_t(index)];
    if (m_memory && (value.isText() || field.isText())) {
        const qint64 change = m_memory->elementPayload(value) - m_memory->elementPayload(field);
        m_memory->charge(change);
        m_charged += change;
    }
    field = std::move(value);
}

void ScriptRecord::set(int index, const ScriptValue &value)
{
    if (value.type() == ScriptValue::Type::Array && m_fields[size_t(index)] == value)
        return;   // the array it holds, given back by a var parameter
    const ScriptType &type = *m_type->fieldTypes[size_t(index)];
    ScriptValue converted = value.assignable().convertedTo(type.value);
    if (const qint64 *integer = converted.intPtr(); integer && type.intKind != ScriptIntKind::Int64)
        converted = ScriptValue(ScriptType::wrap(*integer, type.intKind));
    store(index, std::move(converted));
}

std::shared_ptr<ScriptRecord> ScriptRecord::clone(int depth) const
{
    if (depth > kMaxNesting)
        throw ScriptRuntimeError(ScriptMessages::tr("Records nested too deeply"), QStringLiteral("EInvalidOperation"));
    auto copy = std::make_shared<ScriptRecord>(m_type);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const ScriptValue &field = m_fields[i];
        if (const ScriptRecord *record = field.toRecord())
            copy->store(int(i), ScriptValue(record->clone(depth + 1)));
        else if (const ScriptArray *array = field.toArray(); array && array->isStatic())
            copy->store(int(i), ScriptValue(array->clone(depth + 1)));
        else
            copy->store(int(i), field);
    }
    return copy;
}
