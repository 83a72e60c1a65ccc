/*
 * Builds runtime type descriptors: initialValue gives each call its own new array or record, so no
 * two variables share one.
 */
#include "ScriptType.h"

#include "ScriptArray.h"
#include "ScriptRecord.h"

ScriptValue ScriptType::initialValue() const
{
    switch (value) {
    case ScriptValue::Type::Array:
        return ScriptValue(std::make_shared<ScriptArray>(low, isStatic ? count : 0, element, isStatic));
    case ScriptValue::Type::Record:
        return ScriptValue(std::make_shared<ScriptRecord>(record));
    default:
        return ScriptValue::defaultOf(value);
    }
}

std::shared_ptr<const ScriptType> ScriptType::scalar(ScriptValue::Type value, ScriptIntKind intKind)
{
    auto type = std::make_shared<ScriptType>();
    type->value = value;
    type->intKind = intKind;
    return type;
}

std::shared_ptr<const ScriptType> ScriptType::variant()
{
    // Built once on first use and then shared by every caller; a value kind of Empty is how the
    // runtime marks a variant.
    static const std::shared_ptr<const ScriptType> type = scalar(ScriptValue::Type::Empty);
    return type;
}
