/*
 * Gives a variable's starting value: a new array, holding high − low + 1 elements when static and
 * none otherwise, or else its type's default.
 */
#include "ScriptVariable.h"

#include "ScriptArray.h"

ScriptValue ScriptVariable::initialValue() const
{
    if (isArray)
        return ScriptValue(std::make_shared<ScriptArray>(low, isStaticArray ? high - low + 1 : 0, elementType));
    return ScriptValue::defaultOf(type);
}
