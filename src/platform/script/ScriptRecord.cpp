#include "ScriptRecord.h"

#include "ScriptArray.h"
#include "ScriptMessages.h"
#include "ScriptRuntimeError.h"
#include "ScriptType.h"

ScriptRecord::ScriptRecord(std::shared_ptr<const ScriptRecordType> type) : m_type(std::move(type))
{
    m_fields.reserve(m_type->fieldTypes.size());
    for (const auto &fieldType : m_type->fieldTypes)
        m_fields.push_back(fieldType->initialValue());
}

void ScriptRecord::set(int index, const ScriptValue &value)
{
    if (value.type() == ScriptValue::Type::Array && m_fields[size_t(index)] == value)
        return;   // the array it holds, given back by a var parameter
    const ScriptType &type = *m_type->fieldTypes[size_t(index)];
    ScriptValue converted = value.assignable().convertedTo(type.value);
    if (const qint64 *integer = converted.intPtr(); integer && type.intKind != ScriptIntKind::Int64)
        converted = ScriptValue(ScriptType::wrap(*integer, type.intKind));
    m_fields[size_t(index)] = std::move(converted);
}

std::shared_ptr<ScriptRecord> ScriptRecord::clone(int depth) const
{
    if (depth > kMaxNesting)
        throw ScriptRuntimeError(ScriptMessages::tr("Records nested too deeply"), QStringLiteral("EInvalidOperation"));
    auto copy = std::make_shared<ScriptRecord>(m_type);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const ScriptValue &field = m_fields[i];
        if (const ScriptRecord *record = field.toRecord())
            copy->m_fields[i] = ScriptValue(record->clone(depth + 1));
        else if (const ScriptArray *array = field.toArray(); array && array->isStatic())
            copy->m_fields[i] = ScriptValue(array->clone(depth + 1));
        else
            copy->m_fields[i] = field;
    }
    return copy;
}
